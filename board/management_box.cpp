/*
 * Brings a box down onto its slot, hints at it while it waits and acts on the tap. CheckFalling
 * watches the height until the box reaches its resting place, then Land stops the physics, records
 * the model and shows the guide steps that are due. Update keeps the hint timer, and OnTap hands a
 * moto box to the inventory or opens the money offer before destroying the box. The hand in
 * pointer is shared by Land, Update and both tap paths.
 */
#include "board/management_box.h"

#include <cmath>
#include <cstdio>

#include "board/inventory.h"
#include "core/management_app.h"
#include "core/number_text.h"
#include "platform/physics.h"

namespace motos {

MOTOS_REGISTER(ManagementBox) {
  t.Field("position", &ManagementBox::position)
      .Field("moto_name", &ManagementBox::moto_name)
      .Field("moto_slot", &ManagementBox::moto_slot)
      .Field("next_pointer", &ManagementBox::next_pointer)
      .Field("next_pointer_secs", &ManagementBox::next_pointer_secs);
}

void ManagementBox::Find() {
  if (!managementApp) managementApp = FindManagementApp();
  if (!inventory) inventory = FindInventory();
}

void ManagementBox::Start() { Find(); }

// Exact equality works because landing writes this very value into the element.
bool ManagementBox::Resting() const { return element() && element()->Position() == position; }

Routine ManagementBox::CheckFalling() {
  for (;;) {
    Vec3 p = element()->Position();
    if (p == position) break;
    // Only the height decides: above the slot the box keeps falling, while at or below it any
    // overshoot is snapped back and the next pass leaves the loop.
    if (p.y > position.y) {
      co_await EndOfFrame();
      continue;
    }
    element()->SetPosition(position);
  }
  Land();
  co_await NextFrame();
}

void ManagementBox::Land() {
  Find();
  Element* e = element();
  if (auto* rb = e->Get<Rigidbody>()) {
    // With no speed, no gravity and a kinematic body, physics cannot move the box off its place,
    // which would make Resting false again.
    rb->velocity = {};
    rb->gravity_scale = 0;
    rb->kinematic = true;
  }
  e->SetPosition(position);
  if (auto* c = e->Get<BoxCollider>()) c->SetEnabled(true);
  // Without the app the box still rests on its slot, but landed stays false and no model is
  // recorded.
  if (!managementApp) return;
  // From now on a save holds the model on the slot; a restart shows it as a moto.
  if (IsMotoBox()) managementApp->slot_moto[SlotKey(moto_slot, "Moto")] = moto_name;
  landed = true;
  bool welcomed = managementApp->Guide(GuideStep::kWelcome) == 1;
  if (welcomed && IsMotoBox() && inventory) inventory->SetProgressBar(false);
  if (welcomed && managementApp->Guide(GuideStep::kMerge) == 0)
    if (Element* d = E().FindAmongAll("Panel_Dialogue_Merge")) {
      d->SetActive(true);
      if (d->parent()) d->parent()->SetActive(true);
    }
  if (welcomed && managementApp->Guide(GuideStep::kRun) == 0)
    if (Element* hand = E().Instantiate("Icons/PointerHand")) {
      hand->SetPosition({position.x, position.y - 0.4f, 0});
      // Kept in pointer so that Update adds no second hand and a tap removes this one.
      pointer = hand;
    }
}

void ManagementBox::Update() {
  int whole = static_cast<int>(std::floor(Time().time));
  if (!Resting()) {
    // The wait restarts on each frame of the fall: a box last seen falling at second 42 gets its
    // first hint after second 52.
    next_pointer = whole + 10;
    return;
  }
  if (Time().time > next_pointer) {
    next_pointer = whole + next_pointer_secs;
    if (!pointer) {
      Find();
      if (managementApp) pointer = managementApp->NewPointer("static", position, position);
    }
  }
}

void ManagementBox::OnTap() {
  if (E().CheckTouchOnUI()) return;
  Find();
  if (IsMotoBox()) {
    OpenBoxMoto();
  } else {
    OpenMoneyBox();
    if (SlotRecord* r = Inventory::Slot(moto_slot)) (*r)["box"] = 0;
    // Its hint goes with it: a hand on the empty slot points at nothing.
    if (Element* hand = pointer.Get()) E().Destroy(hand);
    pointer = ElementRef();
  }
  E().Destroy(element());
}

void ManagementBox::OpenBoxMoto() {
  Find();
  if (inventory) inventory->OpenBox(moto_name, moto_slot);
  if (Element* hand = pointer.Get()) E().Destroy(hand);
  pointer = ElementRef();
  // The effect is given this element, so it has to run before OnTap destroys the box.
  if (managementApp) managementApp->ShowParticle("Particle_Moto_Open_Box", element(), 0, 0, 0, "", 0, 0);
}

// Steps up one letter at most: 999 stays as it is, 1500 becomes 1.5 of the next letter, and
// 2500000 becomes 2500 of it. An unknown letter leaves the price unchanged.
ManagementBox::Offer ManagementBox::MoneyBoxOffer(float price, const std::string& letter) {
  Offer o{price, letter};
  if (price < 1000) return o;
  const LetterNames& names = Program().final_letters;
  int i = names.IndexOf(letter);
  // The top letter has no next one: the price is offered as it is.
  if (i < 0 || static_cast<size_t>(i) + 1 >= names.size()) return o;
  char buf[64];
  // Going through text rounds to three decimals, so 1234.56 gives 1.235.
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(price) / 1000.0);
  o.amount = ParseFloat(buf).value_or(price / 1000.f);
  o.letter = names.NameAt(static_cast<size_t>(i) + 1);
  return o;
}

void ManagementBox::OpenMoneyBox() {
  Element* panel = E().FindAmongAll("Panel_MoneyBox");
  if (!panel || !managementApp) return;
  // The price follows the model that ProgressAtMerge last stored here; a model without entries
  // offers 0 with an empty letter.
  const std::string& model = managementApp->money_box;
  Offer o = MoneyBoxOffer(ValueOr(managementApp->moto_price, model + "Price", 0.f),
                          ValueOr(managementApp->moto_letter, model + "Letter", std::string()));
  managementApp->hooks.OfferVideo(panel, {o.amount, o.letter, "money", true});
  if (Element* t = panel->FindChild("Text_Revenue_MoneyBox"))
    if (auto* text = t->Get<Text>()) text->text = FloatToText(o.amount) + " " + o.letter;
  panel->SetActive(true);
}

}  // namespace motos
