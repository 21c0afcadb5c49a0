/*
 * Offers the moto named in last_buyed for another purchase with one tap. Refresh draws its
 * picture, name and discounted price, while CheckPrice, repeated from Update, colours the button
 * and switches it on or off by whether the price can be paid. Press leads to Buy, which checks
 * once more, asks the board for a place and moves the tutorial on. The moto's name is the key to
 * its price and letter in the game manager's maps.
 */
#include "shop/last_buyed.h"

#include <cmath>

#include "board/inventory.h"
#include "core/management_app.h"
#include "platform/backend.h"
#include "platform/notice.h"
#include "services/localization.h"
#include "services/moto_names.h"

namespace motos {

MOTOS_REGISTER(LastBuyed) {
  t.Field("next_update_secs", &LastBuyed::next_update_secs)
      .Field("Image_LastBuyed_Moto", &LastBuyed::Image_LastBuyed_Moto)
      .Field("Text_LastBuyed", &LastBuyed::Text_LastBuyed)
      .Field("panel_dialogue_lastbuyed", &LastBuyed::panel_dialogue_lastbuyed)
      .Field("color_can_pay", &LastBuyed::color_can_pay)
      .Field("color_cannot_pay", &LastBuyed::color_cannot_pay)
      .Field("text_can_pay", &LastBuyed::text_can_pay)
      .Field("text_cannot_pay", &LastBuyed::text_cannot_pay)
      .Field("audioClip_Buy", &LastBuyed::audioClip_Buy)
      .Method("Refresh", &LastBuyed::Refresh)
      .Method("Press", &LastBuyed::Press);
}

ManagementApp* LastBuyed::App() {
  if (!managementApp) managementApp = FindManagementApp();
  return managementApp;
}

bool LastBuyed::ExecuteJob(const std::string& action, JobParams params) {
  ManagementApp* app = App();
  return app && app->ExecuteJob(action, std::move(params));
}

void LastBuyed::OnEnable() {
  App();
  if (!panel_dialogue_lastbuyed) panel_dialogue_lastbuyed = E().FindAmongAll("Panel_Dialogue_LastBuyed");
  Refresh();
  // OnEnable runs at every show, and a second listener would make one tap buy twice.
  if (!bound_) {
    bound_ = true;
    if (auto* b = element()->Get<Button>()) b->AddListener([this] { Press(); });
  }
}

void LastBuyed::Update() {
  if (Time().time > next_update) {
    CheckPrice();
    // With next_update_secs at 2, a check at time 12.7 sets 14, so the next one comes in the first
    // frame after 14.
    next_update = static_cast<int>(std::floor(Time().time)) + next_update_secs;
  }
}

void LastBuyed::Refresh() {
  ManagementApp* app = App();
  // A change made while the button is hidden is not lost, because OnEnable refreshes again.
  if (!app || !element()->ActiveInHierarchy()) return;
  const std::string& m = app->last_buyed;
  if (Element* e = Image_LastBuyed_Moto.Get())
    if (auto* i = e->Get<Image>()) i->sprite = MotoPicture(m);
  if (Element* e = element()->FindChild("Text_LastBuyed_Name"))
    if (auto* t = e->Get<Text>()) {
      t->text = MotoDisplayName(m);
      ShapeForDevice(e);
    }
  if (Element* e = Text_LastBuyed.Get())
    if (auto* t = e->Get<Text>()) {
      auto shown = PriceForDisplay(ValueOr(app->moto_price, m + "Price", 0.f),
                                   ValueOr(app->moto_letter, m + "Letter", std::string()), app->discount_factor,
                                   Program().final_letters);
      if (shown)
        t->text = shown->text;
      else
        Log("price of " + m + " cannot be shown");
    }
}

bool LastBuyed::CheckPrice() {
  ManagementApp* app = App();
  if (!app) return false;
  const std::string& m = app->last_buyed;
  JobParams p;
  p.letter = ValueOr(app->moto_letter, m + "Letter", std::string());
  // The discount scales the number and leaves the letter alone: 2.5 at a factor of 0.8 is checked
  // as 2. Buy has to work out its price in the same way, or it would pass on a sum other than the
  // one checked.
  p.price = ValueOr(app->moto_price, m + "Price", 0.f) * app->discount_factor;
  bool ok = ExecuteJob("CheckPrice", std::move(p));
  if (auto* i = element()->Get<Image>()) i->color = ok ? color_can_pay : color_cannot_pay;
  if (auto* b = element()->Get<Button>()) b->interactable = ok;
  if (Element* e = Text_LastBuyed.Get())
    if (auto* t = e->Get<Text>()) t->color = ok ? text_can_pay : text_cannot_pay;
  return ok;
}

void LastBuyed::Press() { Buy(FindInventory()); }

void LastBuyed::Buy(Inventory* inventory) {
  ManagementApp* app = App();
  // Before the tutorial reaches this button it does nothing at all.
  if (!app || app->Guide(GuideStep::kLastBuyed) != 1) return;
  // The button's state can be as old as the last timed check, so the price is tested again.
  // Without an inventory nothing is bought, but the tutorial step below still runs.
  if (inventory && CheckPrice()) {
    // A copy, unlike the references in Refresh and CheckPrice, so the name holds even if
    // last_buyed changes during the purchase.
    const std::string m = app->last_buyed;
    std::string letter = ValueOr(app->moto_letter, m + "Letter", std::string());
    float price = ValueOr(app->moto_price, m + "Price", 0.f) * app->discount_factor;
    // No box: the moto stands on the slot at once. A full board or waiting
    // boxes buy nothing, and the player is told why.
    if (inventory->Allocate(m, "", letter, price, false, false)) {
      if (Program().settings_sounds == 1) E().audio().Play(audioClip_Buy, false, 1.f);
      CheckPrice();
    } else {
      ShapeForDevice(Notice::Say(Tr("board_full")));
    }
  }
  // Reached whether or not the purchase went through. The step is marked once, even when its
  // dialogue is not showing.
  if (app->Guide(GuideStep::kLastBuyed2) == 0) {
    app->guide[GuideKey(GuideStep::kLastBuyed2)] = 1;
    if (Element* d = panel_dialogue_lastbuyed.Get(); d && d->ActiveInHierarchy()) {
      d->SetActive(false);
      if (d->parent()) d->parent()->SetActive(false);
    }
  }
}

}  // namespace motos
