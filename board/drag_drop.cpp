/*
 * Turns a press, drag and release on a board moto into a change of the board, decided at release
 * by what the moto's collider touches. The same facts live in several places that must change
 * together: the slot records in Inventory::Wide(), the slot-keyed maps of ManagementApp, and
 * slot_occupied on the moto and on its riding copy. A riding moto keeps its slot with a
 * transparent body while a clone runs on the track. Release tries the start line, then taking a
 * rider off, the trash, the end line and last the slots; a drop that fits none goes back to the
 * position noted at press.
 */
#include "board/drag_drop.h"

#include <algorithm>
#include <cmath>

#include "board/moto_look.h"
#include "board/garbage.h"
#include "board/management_moto.h"
#include "board/movement.h"
#include "board/start_line.h"
#include "core/management_app.h"
#include "platform/particles.h"
#include "platform/physics.h"

namespace motos {

MOTOS_REGISTER(DragDrop) { t.Field("position", &DragDrop::position); }

namespace {

// Reads through find, so a missing key counts as 0 and is not added to the record, as operator[]
// would do.
double Get(const SlotRecord& r, const char* key) {
  auto it = r.find(key);
  return it == r.end() ? 0 : it->second;
}

Vec3 SlotCentre(const SlotRecord& r) {
  return {static_cast<float>(Get(r, "slot_x")), static_cast<float>(Get(r, "slot_y")), 0};
}

// An id of 0 stands for an empty slot; a missing or negative value is read the same way.
uint64_t IdOf(const SlotRecord& r) {
  double v = Get(r, "moto_id");
  return v <= 0 ? 0 : static_cast<uint64_t>(v);
}

// The name must match the one Inventory::CreateSlotObject gives, slot_name, an underscore and the
// number counted from 1.
Element* SlotObject(int n) { return E().Find(Inventory::Wide().slot_name + "_" + std::to_string(n)); }

// SwapRunningRecords picks these by index, so their order has to follow the order of its six
// calls.
const char* kRunningKeys[] = {"MotoRunning", "MotoPositionX", "MotoPositionY", "MotoTargetPositionX",
                              "MotoTargetPositionY", "MotoPercentage"};

}  // namespace

bool CollidersTouch(Element* a, Element* b) {
  if (!a || !b) return false;
  return Touching(a->Get<BoxCollider>(), b->Get<BoxCollider>());
}

// Writes zeros instead of erasing the entries. RestoreBoard sends a moto riding only when its
// stored MotoRunning is 1, so a cleared slot comes back with its moto standing.
void ClearRunningRecord(ManagementApp& app, int n) {
  app.slot_moto_running[SlotKey(n, "MotoRunning")] = 0;
  app.slot_moto_position_x[SlotKey(n, "MotoPositionX")] = 0;
  app.slot_moto_position_y[SlotKey(n, "MotoPositionY")] = 0;
  app.slot_moto_target_position_x[SlotKey(n, "MotoTargetPositionX")] = 0;
  app.slot_moto_target_position_y[SlotKey(n, "MotoTargetPositionY")] = 0;
  app.slot_moto_percentage[SlotKey(n, "MotoPercentage")] = 0;
}

// Works when just one of the slots has a rider: operator[] creates the missing entry as zero, and
// the swap moves that zero across. The first reference is held while the second lookup may insert,
// so these maps must keep references valid on insertion, as std::map does.
void SwapRunningRecords(ManagementApp& app, int a, int b) {
  auto swap_in = [&](auto& map, const char* field) {
    auto& x = map[SlotKey(a, field)];
    auto& y = map[SlotKey(b, field)];
    std::swap(x, y);
  };
  swap_in(app.slot_moto_running, kRunningKeys[0]);
  swap_in(app.slot_moto_position_x, kRunningKeys[1]);
  swap_in(app.slot_moto_position_y, kRunningKeys[2]);
  swap_in(app.slot_moto_target_position_x, kRunningKeys[3]);
  swap_in(app.slot_moto_target_position_y, kRunningKeys[4]);
  swap_in(app.slot_moto_percentage, kRunningKeys[5]);
}

// ------------------------------------------------------------ start line --

bool DragDrop::StartLineCheck(Element* start_line) {
  // A missing line or a line without its component counts as no room, which makes StartLineDrop
  // send the moto back.
  auto* sl = start_line ? start_line->Get<StartLine>() : nullptr;
  return sl && sl->Check();
}

void DragDrop::StartLinePut(Element* start_line) {
  if (auto* sl = start_line ? start_line->Get<StartLine>() : nullptr) sl->Put();
}

void DragDrop::StartLineTake(Element* start_line) {
  if (auto* sl = start_line ? start_line->Get<StartLine>() : nullptr) sl->Take();
}

// ------------------------------------------------------------- lifecycle --

void DragDrop::Find() {
  // Fills only the pointers that are still null, so it is cheap to repeat. The handlers call it
  // again because the managers may not have been found yet at Awake.
  if (!managementApp) managementApp = FindManagementApp();
  if (!inventory) inventory = FindInventory();
  if (!management_moto && element()) management_moto = element()->Get<ManagementMoto>();
}

void DragDrop::Awake() { Find(); }

void DragDrop::Start() {
  Find();
  position = element()->Position().xy();
}

BoxCollider* DragDrop::garbage_collider() const {
  // Null covers both no trash found yet and a trash without a collider; callers use it as the test
  // for whether selling is possible.
  Element* g = garbage.Get();
  return g ? g->Get<BoxCollider>() : nullptr;
}

void DragDrop::ReturnToPlace() { element()->SetPosition({position.x, position.y, 0}); }

bool DragDrop::TouchesElement(const char* name) const { return CollidersTouch(element(), E().Find(name)); }

// --------------------------------------------------------------- touches --

void DragDrop::OnPress() {
  if (E().CheckTouchOnUI()) return;
  Find();
  // Noted before the running test below, because a rider's board moto can be dragged too and
  // OnRelease puts it back here.
  position = element()->Position().xy();
  if (!management_moto || management_moto->running || !managementApp) return;
  // Mark the slots whose moto would merge with this one.
  for (int n = 1; n <= ProgramState::max_slots; ++n) {
    // Its own slot holds the same model by definition and would otherwise light up.
    if (n == management_moto->slot_occupied) continue;
    SlotRecord* r = Inventory::Slot(n);
    // A slot with a closed box can already have a model name stored in slot_moto, but there is no
    // moto on it to merge with yet.
    if (!r || (*r)["box"] != 0) continue;
    if (ValueOr(managementApp->slot_moto, SlotKey(n, "Moto"), std::string()) != management_moto->real_name) continue;
    if (Element* h = E().Instantiate("Slots/resaltar_slot")) h->SetPosition(SlotCentre(*r));
  }
}

void DragDrop::OnDrag() {
  if (E().CheckTouchOnUI()) return;
  Vec3 w = E().PointerWorld();
  element()->SetPosition({w.x, w.y, 0});
  // The board moto of a rider follows the finger but cannot be sold, so the lid does not react to
  // it.
  if (management_moto && management_moto->running) return;
  if (BoxCollider* gc = garbage_collider()) {
    if (auto* g = garbage->Get<Garbage>()) {
      if (Touching(element()->Get<BoxCollider>(), gc))
        g->OpenGarbage();
      else
        g->CloseGarbage();
    }
  } else if (Element* g = E().Find("garbage")) {
    // The lookup happens only while no trash collider is known, so the lid starts to react with
    // the next drag event.
    garbage = g;
  }
}

void DragDrop::OnRelease() {
  // The highlights are collected first and destroyed after the walk, so the tree does not change
  // while it is being walked. This comes before any early return, so no highlight outlives the
  // press.
  std::vector<Element*> highlights;
  if (Scene* s = E().scene())
    s->Walk([&](Element* e) {
      if (e->tag == "StickOut") highlights.push_back(e);
    });
  for (Element* h : highlights) E().Destroy(h);
  Find();
  if (E().CheckTouchOnUI() || !management_moto || !managementApp) {
    ReturnToPlace();
    return;
  }
  if (!garbage) garbage = E().Find("garbage");
  Element* start_line = E().Find("start_line");
  bool running = management_moto->running;
  // The order of these tests decides when the moto touches several targets at once. The start line
  // wins, but only after the riding step of the guide and for a moto that is not riding. A riding
  // moto is taken off the track wherever it is dropped, so the branches below only see motos at
  // rest.
  if (managementApp->Guide(GuideStep::kRun) == 1 && !running && CollidersTouch(element(), start_line)) {
    StartLineDrop(start_line);
  } else if (running) {
    TakeOffTrack();
    ReturnToPlace();
  } else if (garbage_collider() && Touching(element()->Get<BoxCollider>(), garbage_collider())) {
    Sell();
  } else if (TouchesElement("end_line")) {
    // Shows where motos are to be dropped.
    Element* arrow = start_line ? start_line->FindChild("start_line_3") : E().FindAmongAll("start_line_3");
    if (arrow) managementApp->NewPointer("dynamic", {position.x, position.y, 0}, arrow->Position());
    managementApp->DelayPointer();
    ReturnToPlace();
  } else {
    SlotDrop();
  }
}

// ---------------------------------------------------------------- riding --

void DragDrop::StartLineDrop(Element* start_line) {
  if (!StartLineCheck(start_line)) {
    ReturnToPlace();
    return;
  }
  // The clone is made while the moto still has its normal material and running is false; RunMotos
  // changes both on the board moto afterwards. The clone carries its own ManagementMoto, which is
  // why TakeSlot and Exchange also update the copy's slot.
  Element* copy = E().Clone(element());
  RunMotos(element(), copy, start_line);
  managementApp->DelayPointer();
  if (copy && managementApp->Guide(GuideStep::kSprint) == 0) SprintTutorial(copy);
  // The board moto goes back to its slot even on success, since only the copy rides.
  ReturnToPlace();
}

void DragDrop::RunMotos(Element* moto, Element* copy, Element* start_line) {
  if (!moto || !copy || !start_line) return;
  Find();
  ManagementMoto* mm = moto->Get<ManagementMoto>();
  if (!mm || !managementApp) return;
  // Any turbo factor other than 1 gives speed 5, a factor of exactly 1 gives 3.
  // InstantiateMotoRunning uses the same pair for restored riders.
  Movement::BeginRiding(copy, false, managementApp->turbo_factor != 1 ? 5.f : 3.f);
  mm->moto_running = copy;
  mm->running = true;
  if (managementApp->turbo_factor > 1)
    if (Element* flame = copy->FindChild("flame")) {
      flame->SetActive(true);
      if (auto* ps = flame->GetInChildren<ParticleSystem>()) ps->Play();
    }
  // From here on the steps mirror StopRiding: a place on the line, the stored running flag and the
  // per-second share are taken here and given back there. A step added to one needs its
  // counterpart in the other.
  StartLinePut(start_line);
  managementApp->slot_moto_running[SlotKey(mm->slot_occupied, "MotoRunning")] = 1;
  LetterValue share = Inventory::PerSecondShare(*managementApp, *mm);
  managementApp->AddMoneyPerSec(share.letter, share.value);
  SetBodyMaterial(moto, "Materials/Transparency");
}

// Needs managementApp to be set. The board moto's material is left as it is: TakeOffTrack restores
// it, while Merge needs no restoring because the moto is about to be destroyed.
void DragDrop::StopRiding(ManagementMoto& mm, int slot) {
  if (Element* copy = mm.moto_running.Get()) E().Destroy(copy);
  mm.running = false;
  mm.moto_running = ElementRef();
  ClearRunningRecord(*managementApp, slot);
  StartLineTake(E().FindAmongAll("start_line"));
  // Computed by the same function as the share RunMotos added, from the moto's own revenue fields.
  LetterValue share = Inventory::PerSecondShare(*managementApp, mm);
  managementApp->RemoveMoneyPerSec(share.letter, share.value);
}

void DragDrop::TakeOffTrack() {
  StopRiding(*management_moto, management_moto->slot_occupied);
  SetBodyMaterial(element(), "Sprites/Default");
  managementApp->DelayPointer();
}

void DragDrop::SprintTutorial(Element* copy) {
  Element* canvas = E().Find("Canvas_DIALOGUE");
  if (!canvas) {
    // The walk cannot be stopped from inside the callback, so this flag turns the remaining visits
    // into no-ops once the sprint panel has been shown.
    bool done = false;
    if (Scene* s = E().scene())
      s->Walk([&](Element* e) {
        if (done) return;
        if (e->name == "Panel_Dialogue_Run") e->SetActive(false);
        if (e->name == "Panel_Dialogue_Sprint") {
          e->SetActive(true);
          if (Element* p = e->parent()) {
            p->SetActive(true);
            managementApp->hooks.GuideViewed(p, "Sprint");
          }
          done = true;
        }
      });
  } else {
    // With the canvas found, showing the sprint panel and hiding every sibling is one pass over
    // its children.
    for (auto& child : canvas->children()) child->SetActive(child->name == "Panel_Dialogue_Sprint");
    managementApp->hooks.GuideViewed(canvas, "Sprint");
  }
  Vec3 at = copy->Position();
  if (Element* hand = managementApp->NewPointer("static", at, at))
    if (auto* mv = copy->Get<Movement>()) mv->pointer_hand = hand;
}

// ------------------------------------------------------------------ sale --

void DragDrop::Sell() {
  // The reference points into this element's component, so everything read from it comes before
  // Destroy. The price goes through AccumulateMoney and is paid with the next pending payment, not
  // at once.
  ManagementMoto& mm = *management_moto;
  if (inventory) inventory->AccumulateMoney(mm.revenue_letter, mm.revenue_amount, IncomeSource::kSale);
  int n = mm.slot_occupied;
  if (SlotRecord* r = Inventory::Slot(n)) {
    // The id has to be read from the record before the next line zeroes it, or the moto would stay
    // in the motos list.
    Inventory::Wide().motos.erase(IdOf(*r));
    (*r)["moto_id"] = 0;
  }
  managementApp->slot_moto[SlotKey(n, "Moto")] = "";
  E().Destroy(element());
  // Runs after the moto has left the motos list, so its progress value no longer counts towards
  // the bar.
  if (inventory) inventory->SetProgressBar(false);
  if (Element* g = garbage.Get())
    if (auto* gb = g->Get<Garbage>()) gb->Swallow();
  managementApp->DelayPointer();
}

// ----------------------------------------------------------- slot drops --

void DragDrop::TakeSlot(int n) {
  // Writes the new slot to the moto, its riding copy, the slot record and the stored model name.
  // The old slot is not cleared here; SlotDrop and Exchange deal with it before calling or
  // returning.
  management_moto->slot_occupied = n;
  if (auto* copy = Inventory::RecordOf(management_moto->moto_running.Get())) copy->slot_occupied = n;
  if (SlotRecord* r = Inventory::Slot(n)) (*r)["moto_id"] = static_cast<double>(element()->id());
  managementApp->slot_moto[SlotKey(n, "Moto")] = management_moto->real_name;
}

void DragDrop::SlotDrop() {
  ManagementMoto& mm = *management_moto;
  // Slots are tried in number order and the first open one touched decides, even if the moto
  // overlaps a later one more. Closed slots are skipped.
  for (int n = 1; n <= static_cast<int>(Inventory::Wide().slots_pos.size()); ++n) {
    SlotRecord& rec = Inventory::Wide().slots_pos[n - 1];
    if (rec["active"] != 1) continue;
    Element* slot_object = SlotObject(n);
    if (!CollidersTouch(element(), slot_object)) continue;
    uint64_t id = IdOf(rec);
    // Touching its own slot, or one taken by a box that has no moto yet, counts as no move.
    if (n == mm.slot_occupied || (id == 0 && rec["box"] != 0)) {
      ReturnToPlace();
      return;
    }
    int old = mm.slot_occupied;
    // A free slot: the old slot is emptied first, then TakeSlot fills the new one. The two differ,
    // because the own slot was ruled out above.
    if (id == 0) {
      if (SlotRecord* o = Inventory::Slot(old)) (*o)["moto_id"] = 0;
      element()->SetPosition(slot_object->Position());
      managementApp->slot_moto[SlotKey(old, "Moto")] = "";
      TakeSlot(n);
      managementApp->DelayPointer();
      return;
    }
    Element* other = Inventory::MotoById(id);
    ManagementMoto* om = Inventory::RecordOf(other);
    if (!om) {
      ReturnToPlace();
      return;
    }
    const auto& list = managementApp->list_motos;
    // An unknown model gives index list.size(), which fails the test below and leads to an
    // exchange. The last model does too: in a list of 10 its index is 9, and 9 + 1 < 10 is false,
    // so two of them change places instead of merging.
    int index = static_cast<int>(std::find(list.begin(), list.end(), mm.real_name) - list.begin());
    if (om->real_name == mm.real_name && index + 1 < static_cast<int>(list.size())) {
      Merge(n, rec, other, index);
      return;
    }
    // Exchange must run before TakeSlot, as it reads the dragged moto's old slot from
    // slot_occupied and the other's id from the target record.
    Exchange(other, slot_object, rec, mm);
    TakeSlot(n);
    managementApp->DelayPointer();
    return;
  }
  ReturnToPlace();
}

void DragDrop::Exchange(Element* other, Element* target_slot_object, SlotRecord& target_record,
                        ManagementMoto& dragged) {
  Find();
  ManagementMoto* om = Inventory::RecordOf(other);
  if (!om || !target_slot_object || !managementApp) return;
  // Example: moto 7 is dragged from slot 2 onto slot 5, where moto 9 stands, so m is 2 and n is 5.
  // Moto 9 moves to slot 2 and record 2 gets id 9. Record 5 still holds 9 when this returns; the
  // TakeSlot(5) that follows writes id 7 and the dragged model's name there.
  int m = dragged.slot_occupied;
  int n = om->slot_occupied;
  if (Element* own = SlotObject(m)) other->SetPosition(own->Position());
  om->slot_occupied = m;
  if (auto* copy = Inventory::RecordOf(om->moto_running.Get())) copy->slot_occupied = m;
  Element* dragged_moto = dragged.element();
  dragged_moto->SetPosition(target_slot_object->Position());
  double dragged_id = static_cast<double>(dragged_moto->id());
  // The dragged moto's record is found by id, not by slot number.
  for (auto& r : Inventory::Wide().slots_pos)
    if (r["moto_id"] == dragged_id) r["moto_id"] = target_record["moto_id"];
  managementApp->slot_moto[SlotKey(m, "Moto")] = om->real_name;
  // The stored rider goes with its moto, so a restart puts it back under the right one.
  SwapRunningRecords(*managementApp, n, m);
}

// ----------------------------------------------------------------- merge --

void DragDrop::Merge(int n, SlotRecord& record, Element* target, int index) {
  ManagementMoto* tm = Inventory::RecordOf(target);
  // Only the target can be riding here, because OnRelease handles a riding dragged moto earlier.
  // Its copy, line place and income share must go now, since MergeMotos destroys the board moto
  // that refers to them.
  if (tm && tm->running) StopRiding(*tm, n);
  StartRoutine(MergeMotos(record, element(), target, index));
  managementApp->DelayPointer();
  if (managementApp->Guide(GuideStep::kMerge) == 0) {
    // Set whether or not the panel is found, so the merge step of the guide ends with the first
    // merge.
    managementApp->guide[GuideKey(GuideStep::kMerge)] = 1;
    if (Element* d = E().Find("Panel_Dialogue_Merge")) {
      d->SetActive(false);
      if (Element* p = d->parent()) {
        p->SetActive(false);
        managementApp->hooks.GuideViewed(p, "Merge");
      }
    }
  }
}

// The merged moto takes the target's slot and the dragged one's slot becomes free. For example,
// two motos of index 2, dragged from slot 3 onto slot 7, leave one of index 3 on slot 7 and
// nothing on slot 3. The reference to the record is used only before the first wait.
Routine DragDrop::MergeMotos(SlotRecord& record, Element* dragged, Element* target, int index) {
  Find();
  ManagementMoto* dm = Inventory::RecordOf(dragged);
  ManagementMoto* tm = Inventory::RecordOf(target);
  if (!dm || !tm || !managementApp || index + 1 >= static_cast<int>(managementApp->list_motos.size())) co_return;
  // Either moto may be gone after a wait, so past that point they are reached through these
  // references and looked up again each time.
  ElementRef dref(dragged), tref(target);
  for (Element* e : {dragged, target})
    if (auto* c = e->Get<BoxCollider>()) c->SetEnabled(false);
  Vec3 centre = SlotCentre(record);
  dragged->SetPosition({centre.x - 0.5f, centre.y, 0});
  target->SetPosition({centre.x + 0.5f, centre.y, 0});
  // The records change at once: a save during the animation already holds the merged model.
  const std::string next = managementApp->list_motos[index + 1];
  int n = tm->slot_occupied, m = dm->slot_occupied;
  Element* merged = Inventory::CreateMoto(next, centre);
  ElementRef mref(merged);
  // Hidden until the two old motos have met; the slot already belongs to it.
  if (merged) merged->SetActive(false);
  record["moto_id"] = merged ? static_cast<double>(merged->id()) : 0;
  if (SlotRecord* own = Inventory::Slot(m)) (*own)["moto_id"] = 0;
  Inventory::Wide().motos.erase(target->id());
  Inventory::Wide().motos.erase(dragged->id());
  if (merged) {
    Inventory::Wide().motos[merged->id()] = merged;
    merged->Get<ManagementMoto>()->slot_occupied = n;
  }
  managementApp->slot_moto[SlotKey(n, "Moto")] = merged ? next : "";
  managementApp->slot_moto[SlotKey(m, "Moto")] = "";
  // The target's picture is copied now, because ProgressAtMerge needs it after the animation, when
  // the target may no longer exist.
  std::string old_picture;
  if (auto* s = target->GetInChildren<SpriteRenderer>(true)) old_picture = s->sprite;

  co_await WaitRealtime(0.25);
  // The motos start 1 unit apart and each moves 0.1 per step, so the gap closes by 0.2 and they
  // meet after about five steps of 0.02 seconds. The test on x also ends the loop when rounding
  // lets them pass each other without being exactly equal.
  for (;;) {
    Element* d = dref.Get();
    Element* t = tref.Get();
    if (!d || !t) break;
    Vec3 dp = d->Position(), tp = t->Position();
    if (Distance(dp, tp) < 1e-5f || dp.x >= tp.x) break;
    co_await WaitRealtime(0.02);
    if ((d = dref.Get())) d->SetPosition(d->Position() + Vec3{0.1f, 0, 0});
    if ((t = tref.Get())) t->SetPosition(t->Position() - Vec3{0.1f, 0, 0});
  }
  // Merges made before the welcome step of the guide is done count neither for the mission nor for
  // the total.
  if (managementApp->Guide(GuideStep::kWelcome) == 1) {
    managementApp->mission_merge += 1;
    managementApp->SetFlagAlert();
    managementApp->merges_done += 1;
  }
  if (Element* nm = mref.Get()) {
    nm->SetActive(true);
    if (auto* rec = nm->Get<ManagementMoto>()) rec->ProgressAtMerge(old_picture);
  }
  managementApp->ShowParticle("Particle_Level", nullptr, 5, 0, 0, "", centre.x, centre.y);
  if (Element* t = tref.Get()) E().Destroy(t);
  if (Element* d = dref.Get()) E().Destroy(d);
  co_await NextFrame();
}

}  // namespace motos
