/*
 * Opens and closes the shop and swaps its two lists. Open chooses the moto list while the panel is
 * still hidden and then shows it; both tab methods go through Select, which activates one list,
 * hides the other and paints the tabs to match. With an animator the panel opens and closes
 * through it, otherwise by being switched on or off.
 */
#include "shop/shop_panel.h"

namespace motos {

MOTOS_REGISTER(ShopPanel) {
  t.Field("moto_view", &ShopPanel::moto_view)
      .Field("equipment_view", &ShopPanel::equipment_view)
      .Field("moto_tab", &ShopPanel::moto_tab)
      .Field("equipment_tab", &ShopPanel::equipment_tab)
      .Field("tab_on", &ShopPanel::tab_on)
      .Field("tab_off", &ShopPanel::tab_off)
      .Method("Open", &ShopPanel::Open)
      .Method("Close", &ShopPanel::Close)
      .Method("ShowMotos", &ShopPanel::ShowMotos)
      .Method("ShowEquipment", &ShopPanel::ShowEquipment);
}

// During its closing animation a panel is still active but no longer "opened", so it counts as
// closed and Open can bring it back.
bool ShopPanel::IsOpen() const {
  Element* e = element();
  auto* a = e->Get<Animator>();
  return e->ActiveInHierarchy() && (!a || a->GetBool("opened"));
}

void ShopPanel::Open() {
  if (IsOpen()) return;
  Element* e = element();
  // A panel caught while closing keeps its tab and layout; only a hidden one starts again on the
  // motos.
  if (!e->active_self()) {
    // Chosen while hidden, so only the moto list hears the opening.
    Select(true);
    FitWideScreen();
  }
  if (auto* a = e->Get<Animator>())
    a->Open();
  else
    e->SetActive(true);
}

void ShopPanel::Close() {
  Element* e = element();
  if (auto* a = e->Get<Animator>())
    a->Close();
  else
    e->SetActive(false);
}

void ShopPanel::ShowMotos() { Select(true); }
void ShopPanel::ShowEquipment() { Select(false); }

void ShopPanel::Select(bool motos) {
  // Hide first, so the list that goes out sees the panel still open (a tab switch).
  Element* in = (motos ? moto_view : equipment_view).Get();
  Element* out = (motos ? equipment_view : moto_view).Get();
  if (out) out->SetActive(false);
  if (in) in->SetActive(true);
  auto paint = [&](const ElementRef& tab, bool on) {
    if (Element* t = tab.Get())
      if (auto* i = t->Get<Image>()) i->sprite = on ? tab_on : tab_off;
  };
  paint(moto_tab, motos);
  paint(equipment_tab, !motos);
}

void ShopPanel::FitWideScreen() {
  if (!wide_fit_.Begin(element())) return;
  struct Move {
    const char* name;
    float up;
  } moves[] = {{"Title_Shop", 10},           {"Button_Shop_Cerrar", 10},        {"Button_Shop_Moto", 30},
               {"Button_Shop_Equipment", 30}, {"ScrollView_Shop_Moto", 30},      {"ScrollView_Shop_Equipment", 30}};
  for (auto& m : moves)
    if (Element* x = element()->FindChild(m.name)) x->MoveLocalY(m.up);
}

}  // namespace motos
