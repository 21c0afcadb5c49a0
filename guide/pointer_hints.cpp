// Pointer hints: hands that show the player what to touch or where to drag,
// and the cycle that every few seconds looks at the board for the most useful
// move to suggest.
#include <cmath>

#include "board/inventory.h"
#include "board/management_moto.h"
#include "board/movement.h"
#include "ui/panel_controls.h"
#include "board/start_line.h"
#include "board/turbo.h"
#include "guide/pointer_hints.h"

#include "core/management_app.h"

namespace motos {

namespace {

// Created hands are world copies of the hand template; everything else is a
// fixed hand of the screen or of a panel, switched on and off but never removed.
bool IsCreatedHand(const Element* hand) { return hand->name.rfind("Pointer", 0) == 0; }

Vec3 SlotPosition(int slot) {
  SlotRecord* r = Inventory::Slot(slot);
  if (!r) return {};
  return {static_cast<float>((*r)["slot_x"]), static_cast<float>((*r)["slot_y"]), 0};
}

}  // namespace

// ------------------------------------------------------------------ hands --

namespace {

Routine FlickerPointer(ElementRef hand) {
  co_await WaitRealtime(2.0);
  Element* h = hand.Get();
  if (!h) co_return;
  if (IsCreatedHand(h))
    E().Destroy(h);
  else
    ShowScreenHand(h, false);
}

Routine SlidePointer(ElementRef hand, Vec3 to) {
  for (;;) {
    Element* h = hand.Get();
    if (!h || h->destroyed()) co_return;
    Vec3 p = h->Position();
    Vec3 d{to.x - p.x, to.y - p.y, to.z - p.z};
    float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length == 0) break;
    float step = 2.0f * static_cast<float>(Time().delta);
    if (length <= step)
      h->SetPosition(to);
    else if (step > 0)
      h->SetPosition({p.x + d.x / length * step, p.y + d.y / length * step, p.z + d.z / length * step});
    co_await NextFrame();
  }
  if (Element* h = hand.Get(); h && IsCreatedHand(h)) E().Destroy(h);
}

}  // namespace

void PointerHints::PointerTo(Element* hand, const std::string& mode, Vec3 from, Vec3 to) {
  if (!hand) return;
  if (IsCreatedHand(hand))
    hand->SetPosition(from);
  else
    ShowScreenHand(hand, true);
  // The routines run on the game manager: they end with its scene.
  if (mode == "static")
    app_.StartRoutine(FlickerPointer(hand));
  else if (mode == "dynamic")
    app_.StartRoutine(SlidePointer(hand, to));
}

Element* PointerHints::NewPointer(const std::string& mode, Vec3 from, Vec3 to) {
  Element* hand = E().Instantiate("Icons/PointerHand");
  if (!hand) {
    Log("no pointer hand template \"Icons/PointerHand\"");
    return nullptr;
  }
  PointerTo(hand, mode, from, to);
  return hand;
}

// ------------------------------------------------------------- hint cycle --

bool PointerHints::PairHint() {
  const auto& motos = Inventory::Wide().motos;
  for (auto a = motos.begin(); a != motos.end(); ++a) {
    ManagementMoto* first = Inventory::RecordOf(a->second.Get());
    if (!first) continue;
    for (auto b = motos.begin(); b != motos.end(); ++b) {
      if (b == a) continue;
      ManagementMoto* second = Inventory::RecordOf(b->second.Get());
      if (!second || second->real_name != first->real_name) continue;
      NewPointer("dynamic", SlotPosition(first->slot_occupied), SlotPosition(second->slot_occupied));
      return true;
    }
  }
  return false;
}

bool PointerHints::RideHint(bool need_run_step) {
  if (need_run_step && app_.Guide(GuideStep::kRun) != 1) return false;
  Element* line = E().Find("start_line");
  auto* start_line = line ? line->Get<StartLine>() : nullptr;
  if (!start_line || !start_line->Check()) return false;
  Element* arrow = line->FindChild("start_line_3");
  if (!arrow) return false;
  for (auto& [id, ref] : Inventory::Wide().motos) {
    ManagementMoto* moto = Inventory::RecordOf(ref.Get());
    if (!moto || moto->running) continue;
    NewPointer("dynamic", SlotPosition(moto->slot_occupied), arrow->Position());
    return true;
  }
  return false;
}

void PointerHints::LaterHints() {
  Inventory* inventory = app_.element()->Get<Inventory>();
  if (!inventory) inventory = FindInventory();
  // With no move left the board shows its own trash guide and hand.
  if (!inventory || inventory->CheckNoPossibleMovement()) return;
  if (Element* shop = E().FindAmongAll("UIPointerHand_Shop")) PointerTo(shop, "static", {}, {});
  if (Turbo::Wide().time_amount <= 0)
    if (Element* turbo = E().FindAmongAll("UIPointerHand_Turbo")) PointerTo(turbo, "static", {}, {});
  for (auto& [id, ref] : Inventory::Wide().motos) {
    ManagementMoto* moto = Inventory::RecordOf(ref.Get());
    Element* copy = moto && moto->running ? moto->moto_running.Get() : nullptr;
    if (!copy) continue;
    auto* ride = copy->Get<Movement>();
    if (!ride) continue;
    // The ride carries the hand along; a sprint tap removes it.
    if (Element* old = ride->pointer_hand.Get()) E().Destroy(old);
    Vec3 at = copy->Position();
    ride->pointer_hand = NewPointer("static", at, at);
    return;
  }
}

}  // namespace motos
