#include "guide/management_guide.h"

#include "board/inventory.h"
#include "core/management_app.h"

namespace motos {

MOTOS_REGISTER(ManagementGuide) {
  GuideControls::Describe(t);
  t.Method("GuideViewed", &ManagementGuide::GuideViewed)
      .Method("GuideHidden", &ManagementGuide::GuideHidden)
      .Method("RewardMoto", &ManagementGuide::RewardMoto)
      .Method("ScheduleOpenStore", &ManagementGuide::ScheduleOpenStore);
}

void ManagementGuide::Find() {
  if (!managementApp) managementApp = FindManagementApp();
  if (!inventory) inventory = FindInventory();
  FindMissing(managementApp);
}

void ManagementGuide::Start() { Find(); }

void ManagementGuide::OnEnable() {
  if (auto* overlay = element()->Get<Image>()) overlay->SetEnabled(true);
  E().clock().time_scale = 0;
  if (Element* level = panel_level.Get()) level->SetActive(false);
}

void ManagementGuide::OnDisable() {
  if (!Engine::Exists()) return;
  E().clock().time_scale = 1;
}

void ManagementGuide::Close() {
  // The pages go with the layer, so the next page shown is the only one.
  for (auto& page : element()->children())
    if (page->name.rfind("Panel_Guide_", 0) == 0) page->SetActive(false);
  element()->SetActive(false);
}

void ManagementGuide::GuideViewed(const std::string& step) {
  Find();
  ManagementApp* app = managementApp;
  if (!app) return;
  guide::MarkStep(*app, step);
  auto hand = [&](const char* name) {
    if (Element* h = E().FindAmongAll(name)) app->PointerTo(h, "static", {}, {});
  };
  auto enable_button = [](Element* control) {
    if (auto* b = control ? control->Get<Button>() : nullptr) b->interactable = true;
  };
  // A page brings its control in whole: shown, and no longer drawn faded, so
  // the player can use it at once.
  auto show = [](Element* control, std::initializer_list<const char*> children) {
    if (!control) return;
    control->SetActive(true);
    guide::Unfade(control, children);
  };
  if (step == "Store") {
    show(button_store.Get(), {"Image_Shop", "Text_Shop"});
    hand("UIPointerHand_Shop");
  } else if (step == "Turbo") {
    show(button_turbo.Get(), {"Image_Turbo", "Text_Turbo"});
    hand("UIPointerHand_Turbo");
  } else if (step == "LastBuyed") {
    show(button_lastbuyed.Get(),
         {"Image_LastBuyed_Background", "Image_LastBuyed_Moto", "Image_LastBuyed", "Text_LastBuyed"});
    hand("UIPointerHand_LastBuyed");
  } else if (step == "Wheels") {
    guide::Unfade(box_wheels.Get(), {"icon", "display_wheels"});
    hand("UIPointerHand_Wheels");
  } else if (step == "Screws") {
    enable_button(box_screws.Get());
    hand("UIPointerHand_Screws");
  } else if (step == "Menu") {
    enable_button(box_level.Get());
    hand("UIPointerHand_Level");
  } else if (step == "Mission") {
    show(button_flag.Get(), {});
    app->SetFlagAlert();
    hand("UIPointerHand_Mission");
  } else if (step == "Roulette") {
    show(button_roulette.Get(), {});
    app->SetRouletteAlert();
    hand("UIPointerHand_Roulette");
  } else if (step == "Garbage") {
    if (Element* trash = button_garbage.Get()) {
      trash->SetActive(true);
      Vec3 at = trash->Position();
      app->NewPointer("static", at, at);
    }
  } else if (step == "Meteorology") {
    if (app->Guide(GuideStep::kMeteorology2) == 0) app->next_insect = 0;
  }
  Close();
}

void ManagementGuide::GuideHidden() {
  if (auto* overlay = element()->Get<Image>()) overlay->SetEnabled(false);
  E().clock().time_scale = 1;
  Close();
}

void ManagementGuide::RewardMoto() {
  Find();
  if (!managementApp || !inventory || managementApp->Guide(GuideStep::kWelcome) != 0) return;
  for (int i = 0; i < 2; ++i) inventory->Allocate("Moto1", "Box5", "", 0, false, false);
}

void ManagementGuide::ScheduleOpenStore() { StartRoutine(OpenStoreLater()); }

Routine ManagementGuide::OpenStoreLater() {
  co_await WaitRealtime(5.0);
  Find();
  if (!managementApp || managementApp->Guide(GuideStep::kStore) != 0) co_return;
  Element* page = E().FindAmongAll("Panel_Guide_Store");
  if (!page) co_return;
  // Shown afresh, so the layer pauses the game again.
  element()->SetActive(false);
  element()->SetActive(true);
  page->SetActive(true);
}

}  // namespace motos
