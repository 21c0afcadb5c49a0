/*
 * Plays a scripted show on the live board and then puts a new game's state back. Start swaps in
 * display values and launches the routines together; after a fixed sleep, all but the first wait
 * for a flag set by the one before, then act through the game's own boxes, merges, rides, insects
 * and weather. block_motoId keeps pairing and riding from using one moto twice, and motos in
 * flight are held by ElementRef and looked up again each frame. StopAnimatedInit comes last: it
 * empties the board, removes the added slots and lines, runs two closing cards that CloseCard can
 * cut short, and removes the component.
 */
#include "guide/animated_init.h"

#include <algorithm>

#include "board/drag_drop.h"
#include "board/inventory.h"
#include "board/management_box.h"
#include "board/management_moto.h"
#include "board/start_line.h"
#include "board/timed_events.h"
#include "core/management_app.h"
#include "core/saved_game.h"
#include "platform/analytics.h"
#include "platform/device.h"
#include "platform/particles.h"

namespace motos {

MOTOS_REGISTER(AnimatedInit) {
  t.Field("slots_amount", &AnimatedInit::slots_amount)
      .Field("lines_amount", &AnimatedInit::lines_amount)
      .Method("CloseCard", &AnimatedInit::CloseCard);
}

namespace {

constexpr float kFlySpeed = 2;   // units a second, to the partner's slot
constexpr float kRideSpeed = 3;  // units a second, to the start line
constexpr int kShowLevel = 50;
constexpr int kShowScrews = 5000;

// Looks keys up with find, so a missing coordinate reads as 0 and the record does not gain an
// entry.
Vec3 SlotCentre(const SlotRecord& r) {
  auto get = [&](const char* k) {
    auto it = r.find(k);
    return it == r.end() ? 0.f : static_cast<float>(it->second);
  };
  return {get("slot_x"), get("slot_y"), 0};
}

// A missing key, zero and a negative number all come back as 0, which stands for no moto. Without
// the test a negative value would turn into a huge unsigned id.
uint64_t MotoIdOn(const SlotRecord& r) {
  auto it = r.find("moto_id");
  return it == r.end() || it->second <= 0 ? 0 : static_cast<uint64_t>(it->second);
}

bool Active(const SlotRecord& r) {
  auto it = r.find("active");
  return it != r.end() && it->second == 1;
}

// One step of at most `max_step` towards `to`; lands exactly on it.
Vec3 StepTowards(Vec3 from, Vec3 to, float max_step) {
  // Landing exactly on the target matters, because FlyAndMerge and RideFromStartLine end their
  // loops on equal positions. With 0.1 to go and a max_step of 0.04, two steps leave 0.02 and the
  // third returns the target itself.
  float d = Distance(from, to);
  if (d <= max_step || d <= 0) return to;
  return from + (to - from) * (max_step / d);
}

AudioSource* SoundOf(Element* e) { return e ? e->Get<AudioSource>() : nullptr; }

DragDrop* DragOf(Element* moto) { return moto ? moto->Get<DragDrop>() : nullptr; }

}  // namespace

// Moto28, Moto35, Moto37 and Moto34 come twice, which gives PairMotos four pairs; Moto32, Moto31,
// Moto42 and Moto39 have no partner and are left for the start line.
const std::vector<std::string>& AnimatedInit::ShowMotos() {
  static const std::vector<std::string> motos{"Moto32", "Moto28", "Moto31", "Moto35", "Moto28", "Moto37",
                                              "Moto37", "Moto42", "Moto35", "Moto39", "Moto34", "Moto34"};
  return motos;
}

// Sends the app's level of the moment: the first event goes out before Start changes it and the
// last after it is back at 0, while those in between carry kShowLevel.
void AnimatedInit::Event(const std::string& name) {
  E().analytics().CustomEvent(name, {{"language", E().device().SystemLanguage()},
                                     {"level", static_cast<long long>(managementApp ? managementApp->level : 0)}});
}

// Ids are narrowed to 32 bits here just as Block narrows them, so both sides of the comparison
// match. Change the two together.
bool AnimatedInit::Blocked(uint64_t id) const {
  return std::find(block_motoId.begin(), block_motoId.end(), static_cast<int32_t>(id)) != block_motoId.end();
}

void AnimatedInit::Block(uint64_t id) { block_motoId.push_back(static_cast<int32_t>(id)); }

void AnimatedInit::MuteMusic(bool mute) {
  if (auto* music = SoundOf(E().FindAmongAll("music"))) music->SetMute(mute);
}

// ------------------------------------------------------------ the master --

void AnimatedInit::Start() {
  managementApp = FindManagementApp();
  inventory = FindInventory();
  startLine = FindStartLine();
  if (!managementApp || !inventory || !startLine) {
    Log("introduction: the scene lacks the game manager, the board or the start line; no show");
    // Gives up before any game value has been overwritten, so there is nothing to put back.
    E().RemoveComponent(this);
    return;
  }
  Event("AnimatedInit");
  Log("introduction: the show begins");
  // These copies must be taken before the display values go in. The level needs none, because the
  // ending sets it to 0.
  screws_before_ = managementApp->screws_save;
  level_progress_before_ = managementApp->level_progress;
  // Display values for the show; the ending puts the new game's back.
  managementApp->level = kShowLevel;
  managementApp->screws_save = kShowScrews;
  managementApp->DisplayLevel();
  managementApp->DisplayScrews(0);
  // The order of these calls does not set the order of the acts. Every sleep counts from here and
  // gives the earliest moment of an act; the flag then holds it back if the act before runs late.
  StartRoutine(InitLinesSlots());
  StartRoutine(CreateBoxes());
  StartRoutine(OpenBoxes());
  StartRoutine(Merging());
  StartRoutine(RunningMotos());
  StartRoutine(CreateInsects());
  StartRoutine(ApplyingTurbo());
  StartRoutine(CreateMeteorology());
  StartRoutine(StopAnimatedInit());
}

// ---------------------------------------------------------- the routines --

Routine AnimatedInit::InitLinesSlots() {
  co_await WaitRealtime(0.1);
  inventory->NewSlot(slots_amount);
  startLine->NewLine(lines_amount);
  // Set only after both calls, so that CreateBoxes finds the added slots in place for its boxes.
  init_linesslots = true;
  Log("InitLinesSlots() end");
}

Routine AnimatedInit::CreateBoxes() {
  co_await WaitRealtime(0.4);
  co_await WaitUntil([this] { return init_linesslots; });
  // slots_amount + 3 boxes: one for every slot of the show's board.
  const auto& motos = ShowMotos();
  // With slots_amount at 9 both sides are 12. The max with 0 is needed because a negative sum cast
  // to size_t would become huge, and min would then choose the whole list.
  const size_t count = std::min(motos.size(), static_cast<size_t>(std::max(0, slots_amount + 3)));
  for (size_t i = 0; i < count; ++i) {
    inventory->Allocate(motos[i], "Box5", "", 0, false, false);
    co_await WaitRealtime(0.3);
  }
  created_boxes = true;
  Log("CreateBoxes() end");
  Event("AnimatedInitCreateBoxes");
}

Routine AnimatedInit::OpenBoxes() {
  // In practice the flag decides the start: twelve boxes 0.3 seconds apart, beginning at 0.4, keep
  // CreateBoxes busy until about the fourth second.
  co_await WaitRealtime(3);
  co_await WaitUntil([this] { return created_boxes; });
  // Counts rounds, not boxes: a round that finds no box just waits its half second, so a missing
  // box cannot hold up the show.
  for (int i = 0; i < slots_amount + 3; ++i) {
    // The first box still standing: removal waits for the end of the frame.
    Element* box = nullptr;
    for (Element* b : E().FindAllNamed("Box5(Clone)"))
      if (!b->destroyed() && b->ActiveInHierarchy()) {
        box = b;
        break;
      }
    if (auto* mb = box ? box->Get<ManagementBox>() : nullptr) {
      // The call runs on a component of the box itself, so the box may be destroyed only
      // afterwards.
      mb->OpenBoxMoto();
      E().Destroy(box);
    }
    co_await WaitRealtime(0.5);
  }
  opened_boxes = true;
  Log("OpenBoxes() end");
  Event("AnimatedInitOpenBoxes");
}

Routine AnimatedInit::Merging() {
  co_await WaitRealtime(8);
  co_await WaitUntil([this] { return opened_boxes; });
  PairMotos();
  // Goes up when the pairs have set off, not when they have merged. RunningMotos allows for this
  // with a wait of its own, and blocked ids keep it away from motos in flight.
  merging_motos = true;
  Log("Merging() end");
  Event("AnimatedInitMergingMotos");
}

// Matches each free moto with the next later slot that holds the same real_name. Both ids are
// blocked at once, so a third moto of that model cannot join a pair already made.
void AnimatedInit::PairMotos() {
  auto& slots = Inventory::Wide().slots_pos;
  // Written as i + 1 < size() because size() - 1 would wrap around on an empty table. The last
  // slot can only be the second of a pair, so the outer loop leaves it out.
  for (size_t i = 0; i + 1 < slots.size(); ++i) {
    if (!Active(slots[i])) continue;
    uint64_t a = MotoIdOn(slots[i]);
    ManagementMoto* ma = Inventory::RecordOf(Inventory::MotoById(a));
    if (!ma || Blocked(a)) continue;
    for (size_t j = i + 1; j < slots.size(); ++j) {
      if (!Active(slots[j])) continue;
      uint64_t b = MotoIdOn(slots[j]);
      ManagementMoto* mb = Inventory::RecordOf(Inventory::MotoById(b));
      if (!mb || Blocked(b) || mb->real_name != ma->real_name) continue;
      Block(a);
      Block(b);
      StartRoutine(FlyAndMerge(Inventory::MotoById(a), Inventory::MotoById(b)));
      break;
    }
  }
}

Routine AnimatedInit::FlyAndMerge(ElementRef first, ElementRef second) {
  for (;;) {
    Element* a = first.Get();
    Element* b = second.Get();
    ManagementMoto* mb = b ? b->Get<ManagementMoto>() : nullptr;
    SlotRecord* record = mb ? Inventory::Slot(mb->slot_occupied) : nullptr;
    // Ends quietly if either moto has gone or the second has no slot record; the ids stay blocked,
    // so the show does not pick them again.
    if (!a || !record) co_return;
    // Read anew every frame from the second moto's current slot, so the flight follows it if it
    // changes slots.
    Vec3 target = SlotCentre(*record);
    // The step comes from unscaled time, so the flight goes on through a pause and its speed does
    // not depend on the frame rate: at 60 frames a second it is about 0.033 units.
    a->SetPosition(StepTowards(a->Position(), target, kFlySpeed * static_cast<float>(Time().unscaled_delta)));
    if (a->Position() == target) break;
    co_await NextFrame();
  }
  Element* a = first.Get();
  Element* b = second.Get();
  ManagementMoto* ma = a ? a->Get<ManagementMoto>() : nullptr;
  ManagementMoto* mb = b ? b->Get<ManagementMoto>() : nullptr;
  DragDrop* drag = DragOf(a);
  if (!ma || !mb || !drag || !managementApp) co_return;
  const auto& list = managementApp->list_motos;
  // The place of the model in list_motos, counted from 0: the third name gives 2.
  int index = static_cast<int>(std::find(list.begin(), list.end(), ma->real_name) - list.begin());
  if (SlotRecord* record = Inventory::Slot(mb->slot_occupied))
    // The merge ends by removing both motos, so it runs on the dragged one's behaviour.
    drag->StartRoutine(drag->MergeMotos(*record, a, b, index));
}

Routine AnimatedInit::RunningMotos() {
  co_await WaitRealtime(10);
  co_await WaitUntil([this] { return merging_motos; });
  // Gives the pairs a head start before motos leave for the line; at kFlySpeed two seconds are 4
  // units of flight.
  co_await WaitRealtime(2);
  for (;;) {
    // Leaves only when no place is free. Motos still on their way have not taken one yet, so more
    // may set off than there are places; RideFromStartLine checks again on arrival.
    if (!startLine->Check()) {
      running_motos = true;
      Log("RunningMotos() end");
      Event("AnimatedInitRunningMotos");
      co_return;
    }
    SendNextMoto();
    co_await WaitRealtime(0.5);
  }
}

bool AnimatedInit::SendNextMoto() {
  auto& slots = Inventory::Wide().slots_pos;
  for (size_t i = 0; i + 1 < slots.size(); ++i) {
    if (!Active(slots[i])) continue;
    uint64_t id = MotoIdOn(slots[i]);
    Element* moto = Inventory::MotoById(id);
    if (!moto || Blocked(id)) continue;
    // Blocked before the ride starts, because the ride lasts many frames and the next call, half a
    // second later, would otherwise pick the same moto.
    Block(id);
    StartRoutine(RideFromStartLine(moto));
    return true;
  }
  return false;
}

Routine AnimatedInit::RideFromStartLine(ElementRef moto) {
  Element* line = startLine->element();
  const Vec3 to{line->Position().x, line->Position().y, 0};
  for (;;) {
    Element* m = moto.Get();
    if (!m) co_return;
    m->SetPosition(StepTowards(m->Position(), to, kRideSpeed * static_cast<float>(Time().unscaled_delta)));
    if (m->Position() == to) break;
    co_await NextFrame();
  }
  Element* m = moto.Get();
  ManagementMoto* mm = m ? m->Get<ManagementMoto>() : nullptr;
  DragDrop* drag = DragOf(m);
  if (!mm || !drag) co_return;
  // Two motos on their way may find one place left: the late one goes home.
  if (startLine->Check()) drag->RunMotos(m, E().Clone(m), line);
  // Reached whether or not a place was free: it is a clone that is handed over for the ride, and
  // the moto itself goes back to the centre of its slot.
  if (SlotRecord* record = Inventory::Slot(mm->slot_occupied)) m->SetPosition(SlotCentre(*record));
}

Routine AnimatedInit::CreateInsects() {
  co_await WaitRealtime(16);
  co_await WaitUntil([this] { return running_motos; });
  co_await WaitRealtime(2);
  ManagementApp* app = managementApp;
  // The same preparation as in ManagementApp::StartTimedEvent, with a fixed insect: without the
  // flag CheckInsects would bring no reward insect, and old ids in the list would keep it waiting.
  app->insect_reward = true;
  app->insects.clear();
  app->StartRoutine(timed_events::CreateInsects(*app, "Avispa"));
  app->StartRoutine(timed_events::CheckInsects(*app, "Avispa"));
  // Lets the swarm grow first: at one insect every half second, about ten can be out by now if
  // insects_amount allows it.
  co_await WaitRealtime(5);
  while (!app->insects.empty()) {
    Element* wasp = nullptr;
    for (Element* w : E().FindAllNamed("Avispa(Clone)"))
      if (!w->destroyed() && w->ActiveInHierarchy()) {
        wasp = w;
        break;
      }
    if (!wasp) {
      // Gone some other way: nothing is left to smash.
      app->insects.clear();
      break;
    }
    app->insect_killed = true;
    app->ShowParticle("Particle_Insects_Death_Small", wasp, 0, 0, 0, "", 0, 0);
    auto& list = app->insects;
    // Destroying the wasp is not enough. This loop and CheckInsects both wait for the list to
    // become empty, so the id has to be taken out as well.
    list.erase(std::remove(list.begin(), list.end(), static_cast<int>(wasp->id())), list.end());
    E().Destroy(wasp);
    co_await WaitRealtime(0.2);
  }
  // CheckInsects looks at the list every half second, so 1.6 seconds leave it time for three looks
  // and for making the reward insect.
  co_await WaitRealtime(1.6);
  // The glowing reward insect that follows a swarm smashed to the last.
  Element* last = nullptr;
  for (Element* w : E().FindAllNamed("Avispa(Clone)"))
    if (!w->destroyed() && w->ActiveInHierarchy()) last = w;
  if (last) {
    app->insect_killed = true;
    app->ShowParticle("Particle_Insects_Death_Big", last, 0, 0, 0, "", 0, 0);
    ElementRef pickup = E().Instantiate("Icons/Turbo2Up");
    if (Element* p = pickup.Get()) p->SetPosition(last->Position());
    // The raw pointer may be stale after the next frame, for instance if the wasp has been removed
    // elsewhere, so both it and the pickup are reached through references from here on.
    ElementRef wasp(last);
    co_await NextFrame();
    if (Element* w = wasp.Get()) E().Destroy(w);
    co_await WaitRealtime(1.5);
    if (Element* p = pickup.Get()) E().Destroy(p);
  }
  create_insects = true;
  Log("CreateInsects() end");
  Event("AnimatedInitCreateInsects");
}

Routine AnimatedInit::ApplyingTurbo() {
  co_await WaitRealtime(23);
  co_await WaitUntil([this] { return create_insects; });
  // Stays at 2 through the snow as well; StopAnimatedInit sets it back to 1.
  managementApp->turbo_factor = 2;
  // The flame and the quick wheels a real turbo gives every rider.
  for (auto& [id, ref] : Inventory::Wide().motos)
    if (auto* mm = Inventory::RecordOf(ref.Get()))
      if (Element* copy = mm->running ? mm->moto_running.Get() : nullptr) {
        if (Element* flame = copy->FindChild("flame")) {
          flame->SetActive(true);
          if (auto* ps = flame->GetInChildren<ParticleSystem>()) ps->Play();
        }
        if (auto* anim = copy->Get<Animator>()) anim->speed = 4;
      }
  // Kept in the member because CreateMeteorology and StopAnimatedInit look for the character and
  // the cards under it. If the stage is missing they skip those parts and the show still reaches
  // its end.
  animated_init = E().FindAmongAll("Animated_Init");
  if (Element* stage = animated_init.Get()) {
    stage->SetActive(true);
    if (auto* voice = SoundOf(stage->FindChild("Animated_Init_Rider"))) {
      voice->Play();
      // The character's tune takes the music's place, and is as quiet when music is off.
      if (Program().settings_music == 1)
        MuteMusic(true);
      else
        voice->SetMute(true);
    }
  } else {
    Log("introduction: no \"Animated_Init\" in the scene; the character is not shown");
  }
  co_await WaitRealtime(5);
  applying_turbo = true;
  Log("ApplyingTurbo() end");
  Event("AnimatedInitApplyingTurbo");
}

Routine AnimatedInit::CreateMeteorology() {
  co_await WaitRealtime(24);
  co_await WaitUntil([this] { return applying_turbo; });
  // Must be set before the routine starts, which reads the name from the app and falls back to
  // rain if it is empty.
  managementApp->meteorology_name = "Snow";
  weather_ = managementApp->StartRoutine(timed_events::CreateMeteorology(*managementApp));
  Element* character = animated_init ? animated_init->FindChild("Animated_Init_Rider") : nullptr;
  if (character) {
    if (auto* anim = character->Get<Animator>()) anim->SetEnabled(false);
    if (auto* voice = SoundOf(character)) voice->Stop();
  }
  // Undoes the mute from ApplyingTurbo under the same condition, so music that the player has
  // switched off is left alone.
  if (Program().settings_music == 1) MuteMusic(false);
  co_await WaitRealtime(1.5);
  if (Element* c = animated_init ? animated_init->FindChild("Animated_Init_Rider") : nullptr)
    if (Element* shiver = c->FindChild("Animated_Init_Brr")) {
      shiver->SetActive(true);
      if (Program().settings_sounds == 1)
        if (auto* sound = SoundOf(shiver)) sound->Play();
    }
  co_await WaitRealtime(3);
  // Stops the weather about 4.5 seconds in, well before its fifteen rounds are over, so its
  // closing lines, which mark a guide step, do not run. The patches and falling snow stay until
  // StopAnimatedInit clears them.
  E().StopRoutine(weather_);
  create_meteorology = true;
  Log("CreateMeteorology() end");
  Event("AnimatedInitCreateMeteorology");
}

// ------------------------------------------------------------ the ending --

void AnimatedInit::CloseCard() {
  // Only the card on screen: a second tap on the welcome's button, in the
  // frame before the next card shows, does not put that one away unread.
  if (card_shown_ > card_closed_) card_closed_ = card_shown_;
}

// Card numbers must rise from one call to the next: the wait ends once card_closed_ reaches the
// card's number, so closing card 1 does not end card 2. The condition is tested after this
// function has returned, which is why card and deadline are captured by value.
WaitAwaiter AnimatedInit::ShowCard(int card, double seconds) {
  card_shown_ = card;
  const double until = E().clock().realtime + seconds;
  return WaitUntil([this, card, until] { return card_closed_ >= card || E().clock().realtime >= until; });
}

void AnimatedInit::ClearBoard() {
  ManagementApp& app = *managementApp;
  for (auto& [id, ref] : Inventory::Wide().motos) {
    Element* moto = ref.Get();
    ManagementMoto* mm = Inventory::RecordOf(moto);
    if (!mm) continue;
    if (Element* copy = mm->moto_running.Get()) E().Destroy(copy);
    const int n = mm->slot_occupied;
    ClearRunningRecord(app, n);
    // Cleared together with moto_id. A slot marked as holding a box, with a model's name but no
    // moto, is what Dialogue::BoxesToOpenFirst takes for a box still to be opened.
    app.slot_moto[SlotKey(n, "Moto")] = "";
    if (SlotRecord* r = Inventory::Slot(n)) (*r)["moto_id"] = 0;
    E().Destroy(moto);
    startLine->Take();
  }
  // Only after the loop, since erasing entries while it walks the table would invalidate its
  // iterator.
  Inventory::Wide().motos.clear();
  // Laps ridden in the show are not the new game's money.
  inventory->money_letters.clear();
}

void AnimatedInit::RemoveShowSlotsAndLines() {
  ManagementApp& app = *managementApp;
  int removed = 0;
  // Goes down from the highest number and counts only active slots: with 1 to 12 active and
  // slots_amount at 9, slots 12 to 4 go and 1 to 3 stay.
  for (int n = ProgramState::max_slots; n >= 1 && removed < slots_amount; --n) {
    SlotRecord* r = Inventory::Slot(n);
    if (!r || !Active(*r)) continue;
    (*r)["active"] = 0;
    (*r)["box"] = 0;
    app.slot_status[SlotKey(n, "Status")] = 0;
    if (Element* slot = E().FindAmongAll(Inventory::Wide().slot_name + "_" + std::to_string(n))) E().Destroy(slot);
    ++removed;
  }
  removed = 0;
  // The same walk for the start line, where a switched-on arrow marks a place in use. total_arrows
  // drops by one for each, and the text is refreshed once at the end.
  for (int n = ProgramState::max_lines; n >= 1 && removed < lines_amount; --n) {
    Element* arrow = E().FindAmongAll("start_line_" + std::to_string(n));
    if (!arrow || !arrow->active_self()) continue;
    arrow->SetActive(false);
    startLine->total_arrows -= 1;
    app.line_status[LineKey(n)] = 0;
    ++removed;
  }
  startLine->UpdateText();
}

Routine AnimatedInit::StopAnimatedInit() {
  co_await WaitRealtime(27);
  co_await WaitUntil([this] { return create_meteorology; });
  ManagementApp& app = *managementApp;
  pinned_ = E().FindAmongAll("Canvas_UI_PINNED");
  if (Element* p = pinned_.Get()) p->SetActive(false);
  Element* closing = animated_init ? animated_init->FindChild("Animated_Init_Closing") : nullptr;
  if (closing) {
    closing->SetActive(true);
    if (Program().settings_sounds == 0)
      for (const char* card : {"Animated_Init_Welcome", "Animated_Init_Ready"})
        if (auto* sound = SoundOf(closing->FindChild(card))) sound->SetMute(true);
  }
  app.turbo_factor = 1;
  // The motos go first, while the slots and start-line places they refer to are still active.
  ClearBoard();
  RemoveShowSlotsAndLines();
  if (Element* weather = E().FindAmongAll("meteorology"))
    for (auto& patch : weather->children()) patch->SetActive(false);
  // The stopped weather routine no longer looks after its particles, so they are removed here by
  // name.
  for (Element* snow : E().FindAllNamed("Particle_Meteorology_Snow(Clone)")) E().Destroy(snow);
  app.meteorology_name = "";

  // The welcome card: its button puts it away early, else it goes by itself.
  co_await ShowCard(1, 4);
  if (Element* c = animated_init ? animated_init->FindChild("Animated_Init_Closing") : nullptr) {
    if (Element* part = c->FindChild("Animated_Init_Welcome")) part->SetActive(false);
    if (Element* part = c->FindChild("Animated_Init_Ready")) part->SetActive(true);
  }
  if (Element* character = animated_init ? animated_init->FindChild("Animated_Init_Rider") : nullptr)
    character->SetActive(false);
  // The counters of a new game.
  FreshMoney(Program());
  app.DisplayMoney();
  app.SetMoneyPerSec();
  // The level starts again from 0, while progress and screws return from the copies made in Start.
  // Each value is set before its Display call, which would otherwise draw the show's numbers.
  app.level = 0;
  app.level_progress = level_progress_before_;
  app.DisplayLevel();
  app.screws_save = screws_before_;
  app.DisplayScrews(0);

  co_await ShowCard(2, 2);
  // With 0 here a late tap in CloseCard changes nothing, as 0 is never above card_closed_.
  card_shown_ = 0;
  if (Element* stage = animated_init.Get()) {
    stage->SetActive(false);
    if (Element* panel = stage->parent()) {
      panel->SetActive(false);
      if (Element* layer = panel->parent()) layer->SetActive(false);
    }
  }
  if (Element* p = pinned_.Get()) p->SetActive(true);
  // The swarm and the weather attach their pointer hands only when this step is 1, so the hands
  // can appear from now on.
  app.guide[GuideKey(GuideStep::kWelcome)] = 1;
  // Two boxes of the same model, so that the player's first motos can be merged with each other.
  for (int i = 0; i < 2; ++i) inventory->Allocate("Moto1", "Box5", "", 0, false, false);
  if (!E().device().InternetReachable())
    if (Element* c = E().FindAmongAll("Panel_Connection")) c->SetActive(true);
  Log("StopAnimatedInit() end");
  Event("AnimatedInitStopAnimatedInit");
  // Kept as the last step, because the members used above belong to the component being removed.
  E().RemoveComponent(this);
}

}  // namespace motos
