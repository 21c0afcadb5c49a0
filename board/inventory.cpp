/*
 * Keeps the board: a table of fifteen slots, the motos on them, the boxes on their way down and
 * the money waiting to be paid. The table and the moto list live in the shared BoardWide, while
 * ManagementApp's slot-keyed maps hold the stored side of the same state, so the two must agree.
 * Update drives the periodic box and the payments, and a routine feeds queued boxes into slots as
 * they become free. Allocate places a moto or a box, OpenBox turns a box into its moto, and
 * RestoreBoard rebuilds the board from the stored maps.
 */
#include "board/inventory.h"

#include <cfenv>
#include <cmath>
#include <set>

#include "board/moto_look.h"
#include "board/drag_drop.h"
#include "board/management_box.h"
#include "board/management_moto.h"
#include "board/movement.h"
#include "core/management_app.h"
#include "core/number_text.h"
#include "platform/physics.h"
#include "platform/scene_file.h"

namespace motos {

MOTOS_REGISTER(Inventory) {
  t.Field("next_money", &Inventory::next_money)
      .Field("next_money_secs", &Inventory::next_money_secs)
      .Field("next_box_secs", &Inventory::next_box_secs)
      .Field("lastBuyed", &Inventory::lastBuyed)
      .Field("progressbar_box", &Inventory::progressbar_box)
      .Field("progressbar", &Inventory::progressbar)
      .Field("progress_moto1", &Inventory::progress_moto1)
      .Field("progress_moto2", &Inventory::progress_moto2)
      .Field("garbage_box", &Inventory::garbage_box)
      .Method("NewSlot", &Inventory::NewSlot);
}

// One object serves every caller, which lets the static functions work on the board without an
// Inventory instance.
BoardWide& Inventory::Wide() { return E().Lasting<BoardWide>(); }

namespace {

int WholeSeconds() { return static_cast<int>(std::floor(Time().time)); }

// Ids are stored as double next to the coordinates, which is exact up to 2^53. Zero, a negative
// value or a missing key means no moto.
uint64_t IdOf(const SlotRecord& r) {
  auto it = r.find("moto_id");
  return it == r.end() || it->second <= 0 ? 0 : static_cast<uint64_t>(it->second);
}

double Get(const SlotRecord& r, const char* key) {
  auto it = r.find(key);
  return it == r.end() ? 0 : it->second;
}

// A box that no longer exists counts as not falling, the same as one that has landed.
bool StillFalling(const ElementRef& ref) {
  Element* e = ref.Get();
  auto* mb = e ? e->Get<ManagementBox>() : nullptr;
  return mb && !mb->landed;
}

// Free means open, without a moto and without a box, so a slot is already taken while its box is
// still in the air.
bool FreeForAllocate(const SlotRecord& r) {
  return IdOf(r) == 0 && Get(r, "active") == 1 && Get(r, "box") == 0;
}

}  // namespace

Inventory* FindInventory() {
  Element* e = E().FindAmongAll("pista2");
  return e ? e->Get<Inventory>() : nullptr;
}

std::string MotoPicture(const std::string& model) { return "motos/" + model; }
std::string MotoSilhouette(const std::string& model) { return "motos/silhouette/" + model; }

// ----------------------------------------------------------- slot table --

void Inventory::BuildSlotTable() {
  static const float xs[3] = {-0.9f, 0.f, 0.9f};
  static const float ys[5] = {1.5f, 0.6f, -0.3f, -1.2f, -2.1f};
  Wide().slots_pos.clear();
  // Rows go from top to bottom and columns from left to right, so slot 1 is at (-0.9, 1.5) and
  // slot 5, index 4, at (0, 0.6). All slots start closed.
  for (float y : ys)
    for (float x : xs)
      Wide().slots_pos.push_back({{"slot_x", x}, {"slot_y", y}, {"active", 0}, {"moto_id", 0}, {"box", 0}});
  Wide().motos.clear();
  Wide().next_box = 15;
  Wide().block_removing = false;
}

void Inventory::ResetBoard() {
  // Rebuilds only when the size is wrong; otherwise the positions stay and just the state of each
  // slot is cleared. The elements themselves are not destroyed here.
  if (Wide().slots_pos.size() != static_cast<size_t>(ProgramState::max_slots)) BuildSlotTable();
  for (auto& r : Wide().slots_pos) r["active"] = r["moto_id"] = r["box"] = 0;
  Wide().motos.clear();
}

// Slot numbers start at 1 and the table at 0. A number outside the table gives null, while an
// empty table is built first.
SlotRecord* Inventory::Slot(int n) {
  if (Wide().slots_pos.empty()) BuildSlotTable();
  if (n < 1 || n > static_cast<int>(Wide().slots_pos.size())) return nullptr;
  return &Wide().slots_pos[n - 1];
}

Element* Inventory::MotoById(uint64_t id) {
  auto it = Wide().motos.find(id);
  return it == Wide().motos.end() ? nullptr : it->second.Get();
}

ManagementMoto* Inventory::RecordOf(Element* moto) { return moto ? moto->Get<ManagementMoto>() : nullptr; }

ManagementApp* Inventory::App() {
  // Prefers the app on its own element and searches for one only if that fails. The result is
  // kept, but a failed search is repeated on the next call.
  if (!managementApp && element()) managementApp = element()->Get<ManagementApp>();
  if (!managementApp) managementApp = FindManagementApp();
  return managementApp;
}

// ------------------------------------------------------------- lifecycle --

void Inventory::Start() {
  if (element()) managementApp = element()->Get<ManagementApp>();
  StartRoutine(BoxQueueRoutine());
  CheckNoPossibleMovement();
}

void Inventory::Update() {
  ManagementApp* app = App();
  double now = Time().time;
  // The periodic box, once the insects step of the tutorial is done.
  if (app && now > Wide().next_box && app->Guide(GuideStep::kInsects) == 1) {
    // The timer moves on even when boxes are queued, so no periodic box is made up for later.
    Wide().next_box = WholeSeconds() + next_box_secs;
    if (box_queue.empty()) {
      // Allocate is called without queueing, so on a full board this box is simply dropped.
      if (E().RandomRange(1, 6) == 1)
        Allocate("MoneyBox", "Box6", "", 0, false, false);
      else
        Allocate(app->free_box, "Box1", "", 0, false, false);
    }
  }
  // Pending money, paid at most every next_money_secs.
  if (now > next_money) {
    // The time moves on even while block_removing holds the payment back; the money stays pending
    // and is tried again one period later.
    next_money += next_money_secs;
    if (!money_letters.empty() && !Wide().block_removing) PayPending();
  }
}

void Inventory::PayPending() {
  ManagementApp* app = App();
  if (!app) return;
  MoneyIncrements pay;
  // The swap empties the pending list before AddMoney runs, so income noted during that call
  // starts a new batch. The app is checked first, so without one nothing is lost.
  pay.swap(money_letters);
  app->AddMoney(pay, false);
  app->ShowParticle("Particle_Money_Display", nullptr, 0, 0, 0, "", 0, 0);
}

void Inventory::PayPendingNow() {
  if (!money_letters.empty() && !Wide().block_removing) PayPending();
}

std::vector<BoxRequest> Inventory::BoxesToSave() {
  // Boxes in the air were started earlier, so they come before the queued ones. Landed boxes are
  // left out because their slot already has them stored.
  std::vector<BoxRequest> out;
  for (const FallingBox& f : falling_)
    if (StillFalling(f.box)) out.push_back(f.request);
  out.insert(out.end(), box_queue.begin(), box_queue.end());
  return out;
}

Routine Inventory::BoxQueueRoutine() {
  for (;;) {
    co_await WaitRealtime(1.5);
    if (box_queue.empty()) continue;
    // Each free slot found takes the front of the queue. With two free slots and three waiting
    // boxes, two drop now and the third waits for a later round.
    for (size_t i = 0; i < Wide().slots_pos.size() && !box_queue.empty(); ++i) {
      if (!FreeForAllocate(Wide().slots_pos[i])) continue;
      BoxRequest next = box_queue.front();
      // Passing priority gets past Allocate's rule that nothing new is placed while the queue
      // holds boxes. The request is removed only after success, so a failed one stays at the
      // front.
      if (Allocate(next.moto_name, next.box_name, "", 0, false, true)) box_queue.pop_front();
    }
  }
}

// -------------------------------------------------------------- placing --

bool Inventory::Allocate(const std::string& model, const std::string& box_name, const std::string& letter,
                         float price, bool queue, bool priority) {
  // Takes the lowest-numbered free slot, for a falling box or, with an empty box name, for the
  // moto itself. True means the request was accepted, which with queue set can also mean that it
  // waits in the queue.
  if (Wide().slots_pos.empty()) BuildSlotTable();
  ManagementApp* app = App();
  for (size_t i = 0; i < Wide().slots_pos.size(); ++i) {
    // Waiting boxes go first: without priority the search ends here and the request is queued or
    // refused, even if a slot is free.
    if (!box_queue.empty() && !priority) break;
    SlotRecord& rec = Wide().slots_pos[i];
    if (!FreeForAllocate(rec)) continue;
    int n = static_cast<int>(i) + 1;
    Log("allocating: Moto " + model + " / Box " + box_name + " / Letter " + letter + " / Price " + FloatToText(price));
    float x = static_cast<float>(rec["slot_x"]), y = static_cast<float>(rec["slot_y"]);
    if (!box_name.empty()) {
      Element* box = E().Instantiate("Boxes/" + box_name);
      auto* mb = box ? box->Get<ManagementBox>() : nullptr;
      if (!mb) {
        Log("box " + box_name + " cannot be made; nothing is placed");
        if (box) E().Destroy(box);
        return false;
      }
      // Reserves the slot at once, so the next call does not pick it while this box is still
      // falling.
      rec["box"] = 1;
      // Starts above the top row, which is at 1.5, in the column of its slot. The fields below are
      // filled before the routine starts, so it does not run with an unset target.
      box->SetPosition({x, 6, 0});
      mb->moto_name = model;
      mb->position = {x, y, 0};
      mb->moto_slot = n;
      mb->StartRoutine(mb->CheckFalling());
      // Until it lands, only this list knows the box: a save keeps it to drop again.
      if (mb->IsMotoBox()) {
        // Landed and vanished boxes are dropped from the list whenever a new one is added, which
        // keeps it short; BoxesToSave filters again for itself.
        std::erase_if(falling_, [](const FallingBox& f) { return !StillFalling(f.box); });
        falling_.push_back({box, {model, box_name}});
      }
    } else {
      if (!InstantiateMoto(model, rec, n)) return false;
      if (app) app->slot_moto[SlotKey(n, "Moto")] = model;
      SetProgressBar(false);
      CheckNoPossibleMovement();
    }
    // A price of 0 marks a free placement. Money is taken only after the placement has succeeded,
    // and a purchase also puts off the next payment and the next periodic box.
    if (price != 0 && app) {
      next_money += next_money_secs;
      Wide().next_box = WholeSeconds() + next_box_secs;
      app->RemoveMoney(letter, price);
      app->IncrementMotoMoney(model, letter);
      app->last_buyed = model;
      if (Element* lb = lastBuyed.Get()) app->hooks.RefreshLastBought(lb);
    }
    return true;
  }
  if (queue) {
    box_queue.push_back({model, box_name});
    return true;
  }
  return false;
}

// Only makes the element; the caller has to enter it in the slot record and the motos list. A
// template without ManagementMoto is refused, so callers may use that component without a check.
Element* Inventory::CreateMoto(const std::string& model, Vec3 at) {
  Element* moto = E().Instantiate("Motos/" + model);
  if (!moto) return nullptr;
  if (!moto->Get<ManagementMoto>()) {
    Log("template Motos/" + model + " has no ManagementMoto; it is not placed");
    E().Destroy(moto);
    return nullptr;
  }
  moto->SetPosition(at);
  if (!moto->Get<DragDrop>()) moto->Add<DragDrop>();
  return moto;
}

Element* Inventory::InstantiateMoto(const std::string& model, SlotRecord& record, int slot) {
  Vec3 at{static_cast<float>(record["slot_x"]), static_cast<float>(record["slot_y"]), 0};
  Element* moto = CreateMoto(model, at);
  if (!moto) return nullptr;
  // Sets the three links between moto and slot: the number on the moto, the id in the record and
  // the entry in the motos list. The stored slot_moto name is left to the caller.
  moto->Get<ManagementMoto>()->slot_occupied = slot;
  record["moto_id"] = static_cast<double>(moto->id());
  record["box"] = 0;
  Wide().motos[moto->id()] = moto;
  return moto;
}

void Inventory::InstantiateMotoRunning(SlotRecord& record) {
  Element* moto = MotoById(IdOf(record));
  ManagementMoto* mm = RecordOf(moto);
  if (!mm) return;
  ManagementApp* app = FindManagementApp();
  // The riding copy, the running flag and the transparent body are set as in RunMotos. This
  // function itself adds no income share and takes no place on the start line.
  float speed = app && app->turbo_factor != 1 ? 5.f : 3.f;
  Element* copy = Movement::StartRiding(moto, true, speed);
  if (!copy) return;
  mm->moto_running = copy;
  mm->running = true;
  SetBodyMaterial(moto, "Materials/Transparency");
}

bool Inventory::IsMotosRunning() {
  for (auto& [id, ref] : Wide().motos)
    if (auto* mm = RecordOf(ref.Get()))
      if (mm->running) return true;
  return false;
}

Element* Inventory::CreateSlotObject(int slot) {
  SlotRecord* rec = Slot(slot);
  if (!rec) return nullptr;
  Element* s = E().Instantiate("Slots/" + Wide().slot_name);
  if (!s) return nullptr;
  // Drops find the slot by this exact name, so it must stay the same as in the drag code.
  s->name = Wide().slot_name + "_" + std::to_string(slot);
  s->SetPosition({static_cast<float>((*rec)["slot_x"]), static_cast<float>((*rec)["slot_y"]), 0});
  s->layer = kIgnoreRaycastLayer;
  return s;
}

void Inventory::NewSlot(int amount) {
  ManagementApp* app = App();
  if (!app) return;
  for (int k = 0; k < amount; ++k) {
    for (int n = 1; n <= ProgramState::max_slots; ++n) {
      std::string key = SlotKey(n, "Status");
      // Opens the lowest-numbered closed slots. With slots 1 and 2 open, NewSlot(2) opens 3 and 4;
      // once all are open, further rounds do nothing. The table must hold max_slots records,
      // because the record is used without a null check.
      if (ValueOr(app->slot_status, key, 0) != 0) continue;
      CreateSlotObject(n);
      (*Slot(n))["active"] = 1;
      app->slot_status[key] = 1;
      break;
    }
  }
}

void Inventory::OpenBox(const std::string& model, int slot) {
  SlotRecord* rec = Slot(slot);
  if (!rec) return;
  InstantiateMoto(model, *rec, slot);
  ManagementApp* app = App();
  // During the welcome step the bar and the stuck hint are left alone.
  if (app && app->Guide(GuideStep::kWelcome) == 1) {
    SetProgressBar(false);
    CheckNoPossibleMovement();
  }
}

void Inventory::RestoreBoard() {
  ManagementApp* app = App();
  if (!app) return;
  if (Wide().slots_pos.empty()) BuildSlotTable();
  // A save cannot have more riders than open lines; a damaged one that does
  // keeps the extra motos on their slots.
  int free_lines = 0;
  // Counts the open lines, as each true comparison adds 1.
  for (int n = 1; n <= ProgramState::max_lines; ++n) free_lines += ValueOr(app->line_status, LineKey(n), 0) == 1;
  for (size_t i = 0; i < Wide().slots_pos.size(); ++i) {
    int n = static_cast<int>(i) + 1;
    if (ValueOr(app->slot_status, SlotKey(n, "Status"), 0) != 1) continue;
    CreateSlotObject(n);
    Wide().slots_pos[i]["active"] = 1;
    std::string model = ValueOr(app->slot_moto, SlotKey(n, "Moto"), std::string());
    if (model.empty()) continue;
    if (!InstantiateMoto(model, Wide().slots_pos[i], n)) continue;
    if (ValueOr(app->slot_moto_running, SlotKey(n, "MotoRunning"), 0) != 1) continue;
    // With two open lines and three stored riders, the two on the lowest slots ride. The third has
    // its stored flag cleared, so it is not tried again at the next start.
    if (free_lines == 0) {
      Log("slot " + std::to_string(n) + ": a rider beyond the open lines stays on its slot");
      app->slot_moto_running[SlotKey(n, "MotoRunning")] = 0;
      continue;
    }
    --free_lines;
    InstantiateMotoRunning(Wide().slots_pos[i]);
  }
}

// ---------------------------------------------------------------- money --

void Inventory::AccumulateMoney(const std::string& letter, float amount, IncomeSource source) {
  NoteIncome(source, letter, amount);
  // Nearest whole second, halves to even.
  int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  double nearest = std::nearbyint(Time().time);
  std::fesetround(saved);
  next_money = static_cast<float>(nearest) + next_money_secs;
  AccumulateIncrement(money_letters, letter, amount);
}

// Used both when a rider starts and when it stops, so the amount added and the amount removed come
// from one formula.
LetterValue Inventory::PerSecondShare(const ManagementApp& app, const ManagementMoto& moto) {
  return app.IncomePerSecond(moto.revenue_persec_amount, moto.revenue_persec_letter);
}

// --------------------------------------------------------- progress bar --

double Inventory::TemplateProgressValue(const std::string& model) {
  // Reads the value from the template data without creating a moto. Every failure gives 0, which
  // SetProgressBar takes as a reason to hide the bar.
  std::string err;
  const Json* t = FindTemplate("Motos/" + model, &err);
  if (!t || !t->contains("components") || !(*t)["components"].is_array()) return 0;
  for (auto& c : (*t)["components"])
    if (c.is_object() && c.value("type", "") == "ManagementMoto" && c.contains("progress_value") &&
        c["progress_value"].is_number())
      return c["progress_value"].get<double>();
  return 0;
}

void Inventory::SetProgressBar(bool update_images) {
  ManagementApp* app = App();
  if (!app) return;
  Element* box = progressbar_box.Get();
  // Once hidden, the bar is not shown again from here; other code has to activate it.
  if (!box || !box->active_self()) return;
  // The goal is the first locked model in catalogue order, and the picture beside it is the model
  // just before. With nothing locked there is no goal and the bar disappears.
  std::string next, before;
  for (size_t i = 0; i < app->list_motos.size(); ++i)
    if (ValueOr(app->moto_status, app->list_motos[i] + "Status", 0) == ToInt(MotoStatus::kLocked)) {
      next = app->list_motos[i];
      before = i > 0 ? app->list_motos[i - 1] : "";
      break;
    }
  if (next.empty()) {
    box->SetActive(false);
    return;
  }
  if (update_images) {
    if (Element* p = progress_moto1.Get())
      if (auto* img = p->Get<Image>()) img->sprite = before.empty() ? "" : MotoPicture(before);
    if (Element* p = progress_moto2.Get())
      if (auto* img = p->Get<Image>()) img->sprite = MotoSilhouette(next);
  }
  double target = TemplateProgressValue(next);
  // Also protects the division below from a zero target.
  if (target == 0) {
    box->SetActive(false);
    return;
  }
  double sum = 0;
  for (auto& [id, ref] : Wide().motos)
    if (auto* mm = RecordOf(ref.Get()))
      if (mm->progress_value != target) sum += mm->progress_value;
  // A landed box still closed counts as the moto it holds: the save already
  // has it on its slot, and the next start shows it there as a moto.
  for (size_t i = 0; i < Wide().slots_pos.size(); ++i) {
    if (Get(Wide().slots_pos[i], "box") != 1 || IdOf(Wide().slots_pos[i]) != 0) continue;
    const std::string inside = ValueOr(app->slot_moto, SlotKey(static_cast<int>(i) + 1, "Moto"), std::string());
    if (inside.empty()) continue;
    double value = TemplateProgressValue(inside);
    if (value != target) sum += value;
  }
  // Example: motos worth 75 in total against a target of 200 give 0.375, a fill of 0.375 and the
  // text 37.5%. The factor of 100 applied twice and divided once keeps two decimals, so a third
  // shows as 33.33.
  double ratio = sum / target;
  Element* bar = progressbar.Get();
  if (!bar) return;
  if (auto* img = bar->Get<Image>()) img->fill_amount = static_cast<float>(std::min(1.0, ratio));
  int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  // The board can hold more than the next model is worth: the fill stops at
  // full, the text goes on ("150%").
  double percent = std::nearbyint(ratio * 100 * 100) / 100;
  std::fesetround(saved);
  if (auto* t = bar->GetInChildren<Text>(true)) t->text = DoubleToText(percent) + "%";
}

// ------------------------------------------------------------ stuck test --

bool Inventory::CheckNoPossibleMovement() {
  // An open slot without a moto, even one with a box, means the player still has a move. Past this
  // loop every open slot holds a moto.
  for (auto& r : Wide().slots_pos)
    if (Get(r, "active") == 1 && IdOf(r) == 0) return false;
  std::set<std::string> seen;
  ManagementMoto* kept = nullptr;
  for (auto& [id, ref] : Wide().motos) {
    ManagementMoto* mm = RecordOf(ref.Get());
    if (!mm) continue;
    // insert reports false for a model already seen, so the first pair of equal models ends the
    // test. What remains is a full board where every model is different.
    if (!seen.insert(mm->real_name).second) return false;
    // Finds the moto with the lowest progress value, the one the hint suggests throwing away.
    if (!kept || mm->progress_value < kept->progress_value) kept = mm;
  }
  if (!E().Find("garbage"))
    if (Element* guide = E().FindAmongAll("Panel_Guide_Garbage")) {
      guide->SetActive(true);
      if (guide->parent()) guide->parent()->SetActive(true);
    }
  if (kept)
    if (SlotRecord* r = Slot(kept->slot_occupied)) {
      Vec3 from{static_cast<float>((*r)["slot_x"]), static_cast<float>((*r)["slot_y"]), 0};
      Element* g = garbage_box.Get();
      // Without a trash element the hand starts and ends on the same slot.
      Vec3 to = g ? g->Position() : from;
      if (ManagementApp* app = App()) app->NewPointer("dynamic", from, to);
    }
  return true;
}

}  // namespace motos
