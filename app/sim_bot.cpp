/*
 * Plays the game on its own by reading the shown element tree and the slot records, then choosing
 * at most one action per look. Step drives it: queued finger events go out first, and once the
 * queue is empty and the wait is over, Think looks at the screen and tries its actions in order of
 * priority until one returns true. UI controls are tapped straight through the engine, while board
 * taps and drags are queued as finger events stamped with frame numbers. Look refreshes what the
 * board actions rely on, so it must run before them in the same Think. Work spread over several
 * looks, such as shopping or typing a wheel amount, is remembered in member flags that the opening
 * action resets.
 */
#include "app/sim_bot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "board/insects.h"
#include "board/inventory.h"
#include "board/management_box.h"
#include "board/management_moto.h"
#include "board/meteorology.h"
#include "board/sprint.h"
#include "board/start_line.h"
#include "core/management_app.h"
#include "platform/controls.h"
#include "platform/scene.h"
#include "shop/equipment_shop.h"
#include "shop/moto_shop.h"
#include "shop/wheels.h"
#include "board/turbo.h"

namespace motos {

// A visit length of -1 with 0 away means play without breaks, and a sprint gap of -1 switches
// sprints off in TapSprint. An unknown style gives a default BotHabits, whose empty style name is
// what Parse tests for.
BotHabits BotHabits::For(const std::string& style) {
  // An active player stays; a casual one comes back within the offline
  // bonus's two hours; an idle one looks in a few times a day.
  // Videos could be watched back to back; no player does, so one in five
  // minutes at most, and a few per stay.
  //        style     on   away think react shop videos gap caps sprint insects weather
  if (style == "active") return {"active", -1, 0, 0.5, 0.35, 20, true, 300, 24, 2, true, true};
  if (style == "casual") return {"casual", 15, 105, 0.8, 0.5, 30, true, 300, 3, 6, true, true};
  if (style == "idle") return {"idle", 4, 236, 1.0, 0.6, 30, false, 0, 0, -1, false, true};
  return {};
}

// Accepts a style name alone or with a plan, and writes *out only on success, so a failed parse
// leaves the caller's habits as they were. "casual:15/105" starts from the casual row and then
// replaces its visit and away minutes with 15 and 105.
bool BotHabits::Parse(const std::string& style, BotHabits* out, std::string* error) {
  size_t colon = style.find(':');
  BotHabits h = For(style.substr(0, colon));
  if (h.style.empty()) {
    *error = "unknown style '" + style.substr(0, colon) + "' (active, casual, idle or all)";
    return false;
  }
  if (colon != std::string::npos) {
    std::string plan = style.substr(colon + 1);
    size_t slash = plan.find('/');
    char* end = nullptr;
    double on = slash == std::string::npos ? -1 : std::strtod(plan.c_str(), &end);
    // The number must end exactly at the slash, so "15x/105" is refused. For "/105" the end does
    // match, but the value read is 0 and on > 0 refuses it.
    bool ok = slash != std::string::npos && end == plan.c_str() + slash && on > 0 && on <= 24 * 60;
    double off = 0;
    if (ok) {
      const char* b = plan.c_str() + slash + 1;
      off = std::strtod(b, &end);
      // Testing *b refuses an empty second half such as "15/", which strtod would otherwise read
      // as 0, a valid break length.
      ok = *b && *end == 0 && off >= 0 && off <= 7 * 24 * 60;
    }
    if (!ok) {
      *error = "a session plan is minutes on/off, as casual:15/105 (got '" + style + "')";
      return false;
    }
    // With no time away there is nothing to divide the play into, so "casual:15/0" drops the 15
    // and becomes -1, the same as the active style.
    h.visit_minutes = off > 0 ? on : -1;
    h.away_minutes = off;
  }
  *out = h;
  return true;
}

const std::vector<std::string>& BotHabits::Styles() {
  static const std::vector<std::string> s{"active", "casual", "idle"};
  return s;
}

namespace {
// MOTOS_SIM_TRACE=1 writes each touch of the bot to stderr.
bool Trace() {
  // The static makes the environment be read once, at the first call; changing the variable later
  // has no effect.
  static bool on = [] {
    const char* t = std::getenv("MOTOS_SIM_TRACE");
    return t && *t && *t != '0';
  }();
  return on;
}

// A base-10 exponent of an amount (-1 for nothing).
}  // namespace

// Works from the top group and the one below it, each group worth a thousand of the next lower
// one; anything smaller is dropped. Top index 2 with groups 12 and 345 gives v = 12.345 and a
// result of 6 + 1.09 = 7.09. Results can be compared directly, and a difference of 1 is a factor
// of ten.
double MoneyLog10(const LetterMoney& m) {
  int top = m.TopIndex();
  if (top < 0) return -1;
  double v = m.GroupAt(top) + (top > 0 ? m.GroupAt(top - 1) / 1000.0 : 0);
  if (v <= 0) return -1;
  return 3.0 * top + std::log10(v);
}

namespace {
// The moto standing on a slot, once it is shown (a merge keeps its result hidden until the animation ends).
ManagementMoto* BoardMoto(SlotRecord& r) {
  Element* m = Inventory::MotoById(static_cast<uint64_t>(r["moto_id"]));
  if (!m || m->destroyed() || !m->ActiveInHierarchy()) return nullptr;
  return Inventory::RecordOf(m);
}

// Null is accepted, so callers can pass a lookup's result straight in. A shown element without a
// Button component counts as live.
bool ButtonLive(const Element* e) {
  if (!e || !e->ActiveInHierarchy()) return false;
  if (auto* b = e->Get<Button>()) return b->interactable;
  return true;
}
}  // namespace

SimBot::SimBot(Engine& engine, BotHabits habits) : e_(engine), habits_(std::move(habits)) {
  equipment_ = LoadEquipmentTable(e_.DataPath("equipment.json"), nullptr);
  wheels_ = LoadWheelsTable(e_.DataPath("wheels.json"), nullptr);
}

// ------------------------------------------------------------- touches --

bool SimBot::TapElement(Element* el) {
  if (!ButtonLive(el)) return false;
  bool pressed = e_.TapElement(el);
  if (pressed) ++taps;
  if (Trace()) std::fprintf(stderr, "%8.2f tap %s%s\n", e_.clock().realtime, el->name.c_str(), pressed ? "" : " (no)");
  return pressed;
}

bool SimBot::TapUi(const std::string& name) { return TapElement(ShownElement(name)); }

bool SimBot::WantsVideo() const {
  return habits_.watches_videos && videos < habits_.videos_per_stay && e_.clock().realtime >= next_video_;
}

// The gap and the count move on only when the tap was taken, so a refused button costs nothing.
// The gap runs from the tap: with 300 seconds, a video started at 100 allows the next one at 400.
bool SimBot::WatchVideo(Element* button) {
  if (!WantsVideo() || !TapElement(button)) return false;
  next_video_ = e_.clock().realtime + habits_.video_gap_secs;
  ++videos;
  return true;
}

// The world point is turned into a screen point here, once, so the finger goes down and up at the
// same place even if the target moves meanwhile. The tap is counted when queued, whether or not it
// hits something.
void SimBot::TapWorld(Vec3 at) {
  long long f = e_.clock().frame;
  Vec2 s = e_.WorldToScreen(at);
  pending_.push_back({f, {InputEvent::FingerDown, 0, s}});
  pending_.push_back({f + 1, {InputEvent::FingerUp, 0, s}});
  ++taps;
  if (Trace()) {
    Element* ui = e_.PickUi(s);
    Element* world = e_.PickWorld({at.x, at.y});
    std::fprintf(stderr, "%8.2f tap %.2f,%.2f (%s)\n", e_.clock().realtime, at.x, at.y,
                 ui ? ("over " + ui->name).c_str() : world ? world->name.c_str() : "nothing");
  }
}

void SimBot::DragWorld(Vec3 from, Vec3 to) {
  long long f = e_.clock().frame;
  Vec2 a = e_.WorldToScreen(from), b = e_.WorldToScreen(to);
  pending_.push_back({f, {InputEvent::FingerDown, 0, a}});
  // Six evenly spaced moves, the last exactly on the target, so that the release in the following
  // frame happens there. A drag from x 0 to x 60 passes 10, 20, 30, 40, 50 and 60. The float
  // divisor matters: integer division would give 0 until the last move.
  for (int i = 1; i <= 6; ++i) pending_.push_back({f + i, {InputEvent::FingerMove, 0, a + (b - a) * (i / 6.f)}});
  pending_.push_back({f + 7, {InputEvent::FingerUp, 0, b}});
  ++drags;
  if (Trace())
    std::fprintf(stderr, "%8.2f drag %.2f,%.2f %.2f,%.2f\n", e_.clock().realtime, from.x, from.y, to.x, to.y);
}

void SimBot::Step() {
  // No new look is taken while a gesture is still queued, nor in the call that empties the queue.
  // This keeps two gestures from mixing and keeps Think from judging a board in the middle of a
  // drag.
  if (!pending_.empty()) {
    while (!pending_.empty() && pending_.front().frame <= e_.clock().frame) {
      e_.PushInput(pending_.front().event);
      pending_.pop_front();
    }
    return;
  }
  double now = e_.clock().realtime;
  if (now < next_look_) return;
  // An action that was carried out is followed up after the reaction time; a look that found
  // nothing to do waits the thinking time instead.
  next_look_ = now + (Think() ? habits_.reaction_secs : habits_.think_secs);
}

// ------------------------------------------------------------- reading --

Element* SimBot::Handle(const std::string& name) {
  const Scene* scene = e_.scene();
  // Cached elements and remembered misses belong to one scene, so a change of scene drops them
  // all.
  if (scene != handles_scene_) {
    handles_.clear();
    handles_scene_ = scene;
  }
  if (!scene) return nullptr;
  Cached& c = handles_[name];
  // A cached element is trusted only while it is alive, in this scene and still has the name asked
  // for; otherwise the lookup falls through to a new search.
  if (Element* el = c.ref.Get(); el && !el->destroyed() && el->scene() == scene && el->name == name) return el;
  // Not there at the last search: only a change of the tree can bring it.
  if (!c.ref.Get() && c.missing_at == Element::TreeVersion()) return nullptr;
  Element* el = e_.FindAmongAll(name);
  c.ref = ElementRef(el);
  // A miss stores the tree version, so asking again for an absent name is cheap until the tree
  // changes. A hit stores the largest value instead, so that once the element is gone the old
  // entry is not taken for a known miss.
  c.missing_at = el ? ~uint64_t{0} : Element::TreeVersion();
  return el;
}

Element* SimBot::ShownElement(const std::string& name) {
  Element* el = Handle(name);
  return el && el->ActiveInHierarchy() ? el : nullptr;
}
bool SimBot::Shown(const std::string& name) { return ShownElement(name) != nullptr; }
bool SimBot::Live(const std::string& name) { return ButtonLive(ShownElement(name)); }

// One walk over the shown part of the tree.
void SimBot::Look() {
  covers_.clear();
  bubbles_.clear();
  resting_box_.assign(ProgramState::max_slots + 1, false);
  pest_ = nullptr;
  sprinter_ = nullptr;
  std::vector<Element*> stack;
  // Roots, and children further down, are pushed in reverse so that they are popped in tree order.
  // That order decides which cover is answered first and which pest or sprinter is picked when
  // there are several.
  for (auto it = e_.scene()->roots().rbegin(); it != e_.scene()->roots().rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    Element* el = stack.back();
    stack.pop_back();
    // Skipping an inactive element also skips everything below it, since its children are never
    // pushed.
    if (!el->active_self()) continue;
    const std::string& n = el->name;
    if (n.rfind("Panel_Guide_", 0) == 0) covers_.push_back(el);
    else if (n.rfind("Panel_Dialogue_", 0) == 0) bubbles_.push_back(el);
    if (!el->destroyed()) {
      for (auto& c : el->components()) {
        // The static_casts below rest on these bits having been tested first.
        const unsigned kind = kinds_.Of(c.get());
        if (kind & LookKinds::Bit<ManagementBox>()) {
          // resting_box_ is indexed by the slot number itself, which is why it holds max_slots + 1
          // entries; the range test keeps a box with no valid slot from writing outside it.
          auto* mb = static_cast<ManagementBox*>(c.get());
          if (mb->moto_slot >= 0 && mb->moto_slot <= ProgramState::max_slots && mb->Resting())
            resting_box_[mb->moto_slot] = true;
        } else if (kind & LookKinds::Bit<Sprint>()) {
          auto* sp = static_cast<Sprint*>(c.get());
          if (!sprinter_ && sp->speed == 0 && sp->enabled()) sprinter_ = el;
        } else if (!pest_ && (((kind & LookKinds::Bit<MovementInsects>()) && habits_.taps_insects) ||
                              ((kind & LookKinds::Bit<ManagementMeteorology>()) && habits_.taps_weather) ||
                              (kind & LookKinds::Bit<TurboUp>()))) {
          // Insects and weather depend on the habits, but a TurboUp is picked for every style. The
          // first match is kept.
          pest_ = el;
        }
      }
    }
    for (auto ch = el->children().rbegin(); ch != el->children().rend(); ++ch) stack.push_back(ch->get());
  }
}

// Slots are numbered from 1. A slot is free when it is active and holds neither a moto nor a box.
int SimBot::FreeSlots() const {
  int n = 0;
  for (int i = 1; i <= ProgramState::max_slots; ++i) {
    SlotRecord* r = Inventory::Slot(i);
    if (r && (*r)["active"] == 1 && (*r)["moto_id"] == 0 && (*r)["box"] == 0) ++n;
  }
  return n;
}

// "Moto12" gives 12. Any other prefix, or no digits after it, gives 0, which Buy and MergeBestPair
// treat as no model.
int SimBot::ModelIndex(const std::string& model) const {
  if (model.rfind("Moto", 0) != 0) return 0;
  return std::atoi(model.c_str() + 4);
}

// Finds the cheapest item not yet owned whose previous level is owned; on equal prices the earlier
// table entry stays. Null means nothing is left to buy or the app is not there.
const Item* SimBot::NextEquipment() const {
  ManagementApp* app = FindManagementApp();
  if (!app) return nullptr;
  const Item* best = nullptr;
  for (size_t i = 0; i < equipment_.size(); ++i) {
    const Item& it = equipment_[i];
    if (ValueOr(app->equipment, EquipmentKey(it.itemName), 0) != 0) continue;
    // Each level is sold once the one before it is owned.
    std::string prev = it.itemName;
    while (!prev.empty() && std::isdigit(static_cast<unsigned char>(prev.back()))) prev.pop_back();
    // The digits at the end of the name are the level: "Part12" splits into "Part" and 12, and
    // needs "Part11" to be owned. A name without digits gives level 0 and needs nothing before it.
    int level = std::atoi(it.itemName.c_str() + prev.size());
    if (level > 1 && ValueOr(app->equipment, EquipmentKey(prev + std::to_string(level - 1)), 0) == 0) continue;
    if (!best || std::atoi(it.itemPrice.c_str()) < std::atoi(best->itemPrice.c_str())) best = &it;
  }
  return best;
}

// -------------------------------------------------------------- choice --

bool SimBot::Think() {
  Scene* s = e_.scene();
  // The actions below use the app without testing it for null, so this check has to stay ahead of
  // them.
  if (!s || s->name() != "GameScene" || !FindInventory() || !FindManagementApp()) return false;
  Look();
  // Adverts and covers play out by themselves.
  if (Shown("Panel_Ad_Interstitial") || Shown("Panel_Ad_Video")) return false;
  // The wheels purchase's cover is always there; only its picture switches on.
  if (Element* cover = ShownElement("Panel_Loading"))
    if (auto* img = cover->Get<Image>(); img && img->enabled()) return false;
  // The introduction's closing cards wait for a tap.
  for (const char* card : {"Button_Intro_Next", "Button_Intro_Start"})
    if (Shown(card)) return TapUi(card);
  if (AnswerCovers()) return true;
  if (Shown("Panel_Shop")) return WorkShop();
  if (Shown("Panel_Turbo")) return WorkTurbo();
  if (Shown("Panel_Wheel")) return WorkWheels();
  if (Shown("Panel_Mission")) return WorkMissions();
  if (Shown("Panel_Roulette")) return WorkRoulette();
  if (Shown("Panel_Fidelity")) return WorkFidelity();
  if (Shown("Panel_Menu")) return TapUi("Button_Menu_Cerrar");
  if (BoardCovered()) return CloseAnyPanel();
  // The first action to return true ends the look, so the order is the priority. Merging comes
  // before riding and buying, and selling a moto is reached only when none of those found anything
  // to do.
  return OpenBoxes() || SmashPests() || MergeBestPair() || Ride() || Buy() || SellForRoom() ||
         OpenRewardPanels() || BuyWheelsForEquipment() || TapSprint();
}

// Celebrations, guide pages, offers and the tutorial's bubbles: read and put away.
bool SimBot::AnswerCovers() {
  // Returns true once one tap was taken, so covers lying on each other are put away over several
  // looks. False lets Think go on to the panels and the board.
  bool done = false;
  // The 12 characters dropped are "Panel_Guide_", so "Panel_Guide_X" leads to "Button_Guide_X_Ok".
  // A cover whose button is not live is passed over and the next one tried.
  for (Element* el : covers_)
    if (!done) done = TapUi("Button_Guide_" + el->name.substr(12) + "_Ok");
  if (done) return true;
  if (Shown("Panel_NewLevel") && TapUi("Button_NewLevel_Cerrar")) return true;
  if (Shown("Panel_NewMoto") && TapUi("Button_NewMoto_Cerrar")) return true;
  if (Shown("Panel_Bonification")) {
    // The screws multiplier once, then the video's, then the money.
    if (TapUi("Button_Bonification_Screws")) return true;
    if (WatchVideo(ShownElement("Button_Bonification_Video"))) return true;
    return TapUi("Button_Bonification_Collect") || TapUi("Button_Bonification_Cerrar");
  }
  if (Shown("Panel_Video")) {
    if (WatchVideo(ShownElement("Button_Video"))) return true;
    return TapUi("Button_Video_Cerrar");
  }
  if (Shown("Panel_MoneyBox")) {
    if (WatchVideo(ShownElement("Button_MoneyBox_Video"))) return true;
    return TapUi("Button_MoneyBox_Cerrar");
  }
  // Tutorial bubbles ask for the action they explain; a player who has read
  // one taps its button (the board stays playable under it either way).
  for (Element* el : bubbles_)
    if (!done) done = TapUi("Button_Dialogue_" + el->name.substr(15) + "_Ok");
  return done;
}

// A screen control over the board's middle: some panel is up.
bool SimBot::BoardCovered() const {
  // Tests one point, the centre of slot 5. Without that slot's record the board counts as
  // uncovered.
  SlotRecord* r = Inventory::Slot(5);
  if (!r) return false;
  return e_.PickUi(e_.WorldToScreen({static_cast<float>((*r)["slot_x"]), static_cast<float>((*r)["slot_y"]), 0})) !=
         nullptr;
}

// A panel the bot has no habit for: its close control, as a player would look for one.
bool SimBot::CloseAnyPanel() {
  Element* close = nullptr;
  e_.scene()->Walk([&](Element* el) {
    if (close || !el->ActiveInHierarchy()) return;
    const std::string& n = el->name;
    if (n.size() > 7 && n.compare(n.size() - 7, 7, "_Cerrar") == 0 && ButtonLive(el)) close = el;
  });
  return close && TapElement(close);
}

// ------------------------------------------------------------ the shop --

bool SimBot::WorkShop() {
  // Called once per look while the shop is open, each time doing one step: a moto while slots are
  // free, then equipment, then closing. shop_done_ and equipment_tab_ carry the progress between
  // calls, and Buy resets both when it opens the shop.
  ManagementApp* app = FindManagementApp();
  if (!shop_done_ && FreeSlots() > 0) {
    if (equipment_tab_ && !TapUi("Button_Shop_Moto")) equipment_tab_ = false;
    // Going back to the moto tab uses up this look; the list is read at the next one.
    if (equipment_tab_) {
      equipment_tab_ = false;
      return true;
    }
    // The best model whose buy button is live: for money, screws or a video.
    Element* best = nullptr;
    int best_n = 0;
    for (int n = 1; n <= 42; ++n) {
      Element* entry = ShownElement("buy_Moto" + std::to_string(n));
      if (!entry) continue;
      Element* button = entry->FindChild("Button_Buy_Moto");
      if (!ButtonLive(button)) continue;
      MotoStatus status = ToMotoStatus(ValueOr(app->moto_status, MotoKey(n, "Status"), 0));
      if (status == MotoStatus::kVideo && !WantsVideo()) continue;
      // A model priced in screws is taken only when three times its price is held, so a price of
      // 10 needs 30 and leaves at least 20 for other uses.
      if (status == MotoStatus::kScrews && app->screws_save < 3 * ValueOr(app->moto_screws, MotoKey(n, "Screws"), 0)) continue;
      if (n > best_n) best = button, best_n = n;
    }
    // A video model has to go through WatchVideo, so that it counts against the limit per stay and
    // starts the gap.
    bool video = best && ValueOr(app->moto_status, MotoKey(best_n, "Status"), 0) == ToInt(MotoStatus::kVideo);
    if (best && (video ? WatchVideo(best) : TapElement(best))) {
      ++purchases;
      return true;
    }
  }
  // From here on motos are left alone for the rest of this visit, even if slots are still free;
  // otherwise the bot would go back to the moto tab instead of finishing with equipment.
  shop_done_ = true;
  // Equipment with the wheels held.
  if (const Item* next = NextEquipment(); next && app->wheels_save >= std::atoi(next->itemPrice.c_str())) {
    if (!equipment_tab_) {
      // Changing the tab takes one look and buying the item the next, which is why the flag is
      // kept between calls.
      equipment_tab_ = TapUi("Button_Shop_Equipment");
      if (equipment_tab_) return true;
    } else if (Element* entry = ShownElement("buy_" + next->itemName); entry && TapElement(entry->FindChild("Button_Buy_Equipment"))) {
      ++purchases;
      return true;
    }
  }
  equipment_tab_ = false;
  return TapUi("Button_Shop_Cerrar");
}

bool SimBot::Buy() {
  ManagementApp* app = FindManagementApp();
  if (FreeSlots() == 0) return false;
  double now = e_.clock().realtime;
  if (now >= next_shop_ && Live("Button_Shop")) {
    // Wheel buying sets next_shop_ to 0 to have the shop opened without waiting out the interval.
    // A full board still holds it back, because Buy returns before this point.
    next_shop_ = now + habits_.shop_every_secs;
    shop_done_ = false;
    equipment_tab_ = false;
    return TapUi("Button_Shop");
  }
  // Between looks through the shop, the last model bought again in one tap.
  if (Live("Button_LastBuyed") && ModelIndex(app->last_buyed) > 0 && TapUi("Button_LastBuyed")) {
    ++purchases;
    return true;
  }
  return false;
}

// ------------------------------------------------------------ the board --

bool SimBot::OpenBoxes() {
  for (int i = 1; i <= ProgramState::max_slots; ++i) {
    SlotRecord& r = *Inventory::Slot(i);
    if (r["active"] != 1 || r["box"] != 1) continue;
    // A box is tapped once it rests on its slot.
    if (!resting_box_[i]) continue;
    TapWorld({static_cast<float>(r["slot_x"]), static_cast<float>(r["slot_y"]), 0});
    return true;
  }
  return false;
}

bool SimBot::SmashPests() {
  if (!pest_) return false;
  TapWorld(pest_->Position());
  return true;
}

// A rider's sprint, while no turbo runs (a turbo outruns it anyway).
bool SimBot::TapSprint() {
  // sprinter_ comes from this look's walk; a negative gap turns sprints off for the style.
  if (habits_.sprint_gap_secs < 0 || !sprinter_) return false;
  ManagementApp* app = FindManagementApp();
  double now = e_.clock().realtime;
  if (now < next_sprint_ || app->turbo_time > 0 || Turbo::Wide().time_amount > 0) return false;
  next_sprint_ = now + habits_.sprint_gap_secs;
  ++sprints;
  TapWorld(sprinter_->Position());
  return true;
}

// Drags one moto onto another of the same model, taking the highest model that has a pair. The
// dragged one must be off the track, but the target may be riding.
bool SimBot::MergeBestPair() {
  ManagementApp* app = FindManagementApp();
  struct OnSlot {
    int slot, model;
    bool running;
  };
  std::vector<OnSlot> board;
  for (int i = 1; i <= ProgramState::max_slots; ++i) {
    SlotRecord& r = *Inventory::Slot(i);
    if (r["active"] != 1 || r["box"] != 0) continue;
    ManagementMoto* mm = BoardMoto(r);
    if (!mm) continue;
    int m = ModelIndex(mm->real_name);
    // Model numbers at or above the size of list_motos are left out, so such motos are never
    // paired.
    if (m <= 0 || m >= static_cast<int>(app->list_motos.size())) continue;
    board.push_back({i, m, mm->running});
  }
  const OnSlot* from = nullptr;
  const OnSlot* to = nullptr;
  for (auto& a : board)
    for (auto& b : board) {
      if (&a == &b || a.model != b.model || a.running) continue;
      // Each pair is met in both orders, so a riding moto can still be the target. With models 3,
      // 3, 5 and a riding 5, the resting 5 is dragged onto the riding one. Among equal models a
      // riding target beats a resting one. The pointers refer into board, so it must not grow
      // after this loop.
      if (!from || a.model > from->model || (a.model == from->model && b.running && !to->running)) from = &a, to = &b;
    }
  if (!from) return false;
  auto centre = [](int slot) {
    SlotRecord& r = *Inventory::Slot(slot);
    return Vec3{static_cast<float>(r["slot_x"]), static_cast<float>(r["slot_y"]), 0};
  };
  DragWorld(centre(from->slot), centre(to->slot));
  return true;
}

bool SimBot::Ride() {
  ManagementApp* app = FindManagementApp();
  StartLine* line = FindStartLine();
  Element* start = ShownElement("start_line");
  if (!line || !start || app->Guide(GuideStep::kRun) != 1) return false;
  // Collects the best moto off the track and the lowest one on it. 1000 stands for no rider found
  // yet and must stay above every model number.
  int best_slot = 0, best_model = 0, low_slot = 0, low_model = 1000;
  for (int i = 1; i <= ProgramState::max_slots; ++i) {
    SlotRecord& r = *Inventory::Slot(i);
    if (r["active"] != 1 || r["box"] != 0) continue;
    ManagementMoto* mm = BoardMoto(r);
    if (!mm) continue;
    int m = ModelIndex(mm->real_name);
    if (mm->running) {
      if (m < low_model) low_model = m, low_slot = i;
    } else if (m > best_model) {
      best_model = m, best_slot = i;
    }
  }
  if (!best_slot) return false;
  auto centre = [](int slot) {
    SlotRecord& r = *Inventory::Slot(slot);
    return Vec3{static_cast<float>(r["slot_x"]), static_cast<float>(r["slot_y"]), 0};
  };
  if (line->running_motos < line->total_arrows) {
    DragWorld(centre(best_slot), start->Position());
    return true;
  }
  // A full line: the slowest rider makes way for a better model.
  if (low_slot && best_model > low_model) {
    DragWorld(centre(low_slot), centre(low_slot) + Vec3{0.2f, 0.2f, 0});
    return true;
  }
  return false;
}

// A full board with nothing to merge: the lowest moto off the track goes to the trash.
bool SimBot::SellForRoom() {
  if (FreeSlots() > 0) return false;
  Element* garbage = ShownElement("garbage");
  if (!garbage) return false;
  int low_slot = 0, low_model = 1000;
  for (int i = 1; i <= ProgramState::max_slots; ++i) {
    SlotRecord& r = *Inventory::Slot(i);
    if (r["active"] != 1 || r["box"] != 0) continue;
    ManagementMoto* mm = BoardMoto(r);
    if (!mm || mm->running) continue;
    int m = ModelIndex(mm->real_name);
    // The strict comparison keeps the lowest slot when several motos share the lowest model.
    if (m < low_model) low_model = m, low_slot = i;
  }
  if (!low_slot) return false;
  SlotRecord& r = *Inventory::Slot(low_slot);
  DragWorld({static_cast<float>(r["slot_x"]), static_cast<float>(r["slot_y"]), 0}, garbage->Position());
  return true;
}

// ------------------------------------------------------ reward panels --

bool SimBot::OpenRewardPanels() {
  ManagementApp* app = FindManagementApp();
  double now = e_.clock().realtime;
  // Turbo: the screws go on riding time while no turbo runs.
  if (app->turbo_time <= 0 && Turbo::Wide().time_amount <= 0 && app->screws_save >= Turbo::Wide().amount && Live("Button_Turbo") &&
      FindStartLine() && FindStartLine()->running_motos > 0) {
    if (TapUi("Button_Turbo")) return true;
  }
  if (now < next_rewards_) return false;
  // Limits the checks below to one every ten seconds. The turbo check stands above it and is made
  // at each look that gets this far.
  next_rewards_ = now + 10;
  // A flag with nothing that can be paid yet is looked at again two minutes later.
  if (app->alert_flag == 1 && now >= next_missions_ && TapUi("Button_Mission")) {
    // Each opening starts on the first tab with nothing claimed; WorkMissions reads both to know
    // when to change tabs and whether to pause.
    mission_tab_ = 0;
    claimed_ = false;
    return true;
  }
  auto bright = [&](const ElementRef& r) { return r.Get() && r.Get()->ActiveInHierarchy(); };
  if (bright(app->BrightRoulette) && TapUi("Button_Roulette")) return true;
  if (bright(app->BrightFidelity) && TapUi("Button_Fidelity")) return true;
  return false;
}

bool SimBot::WorkTurbo() {
  // One tap per look: Add is repeated for as long as its button accepts it, then Confirm is tried,
  // and closing comes last.
  if (TapUi("Button_Turbo_Add")) return true;
  if (TapUi("Button_Turbo_Confirm")) return true;
  return TapUi("Button_Turbo_Cerrar");
}

bool SimBot::WorkMissions() {
  for (const char* m : {"Unlock", "Merge", "Smash", "Watch"})
    if (TapUi(std::string("Button_Mission_") + m)) return claimed_ = true;
  if (mission_tab_ == 0) {
    // Set before the tap, so the exchange tab is tried once per opening and a refused button
    // cannot hold the panel open.
    mission_tab_ = 1;
    if (TapUi("Button_Mission_Exchange")) return true;
  }
  // Exchanges: screws for start-line places and slots (never the ads one).
  for (const char* x : {"Line1", "Line2", "Slot1", "Slot2", "Slot3"})
    if (TapUi(std::string("Button_Exchange_") + x)) return claimed_ = true;
  // A visit that claimed nothing keeps the panel shut for two minutes, because the alert flag
  // alone would reopen it at the next reward check.
  if (!claimed_) next_missions_ = e_.clock().realtime + 120;
  return TapUi("Button_Mission_Cerrar");
}

bool SimBot::WorkRoulette() {
  if (TapUi("ButtonFree")) return true;
  if (WatchVideo(ShownElement("ButtonVideo"))) return true;
  return TapUi("Button_Roulette_Cerrar");
}

bool SimBot::WorkFidelity() {
  for (int d = 1; d <= 7; ++d)
    if (TapUi("Box_Day" + std::to_string(d) + "_RewardClaim")) return true;
  return TapUi("Button_Fidelity_Cerrar");
}

// Wheels are bought with money for the next equipment item, when the money
// spares them: the cost under a tenth of the balance.
bool SimBot::BuyWheelsForEquipment() {
  ManagementApp* app = FindManagementApp();
  double now = e_.clock().realtime;
  if (now < next_wheels_) return false;
  next_wheels_ = now + 60;
  const Item* next = NextEquipment();
  if (Trace())
    std::fprintf(stderr, "%8.2f wheels? next %s box %d/%d items %zu\n", now, next ? next->itemName.c_str() : "-",
                 e_.FindAmongAll("Box_wheels") != nullptr, Live("Box_wheels"), equipment_.size());
  if (!next || !Live("Box_wheels")) return false;
  int need = std::atoi(next->itemPrice.c_str()) - app->wheels_save;
  // Enough wheels are already held, so the money stays and the shop is made due at once. Returning
  // here also keeps need positive for the logarithm below.
  if (need <= 0) {
    next_shop_ = 0;  // the shop's equipment tab next
    return false;
  }
  // The price of the wheels, as the panel will show it (the letters are the game's once it runs).
  int letter = Program().final_letters.IndexOf(wheels_.money_letter);
  if (letter < 0) return false;
  // Adds logarithms instead of multiplying, in the same scale as MoneyLog10. Letter index 2, a
  // cost of 5 and 20 wheels give 6 + 0.70 + 1.30 = 8, so the balance must reach 9, ten times the
  // price. The max keeps a cost of 0 from giving minus infinity.
  double cost = 3.0 * letter + std::log10(std::max(1, wheels_.money_cost)) + std::log10(need);
  if (MoneyLog10(Program().money_letters) < cost + 1) return false;
  wheels_typed_ = false;
  return TapUi("Box_wheels");
}

// Takes at least two looks after a successful entry: the first types the amount and returns, and a
// later one reads the panel's price and confirms or closes. wheels_typed_ is cleared when the
// panel is opened, so the amount is entered once.
bool SimBot::WorkWheels() {
  ManagementApp* app = FindManagementApp();
  const Item* next = NextEquipment();
  if (!wheels_typed_ && next) {
    wheels_typed_ = true;
    Element* field = ShownElement("InputField_Wheels");
    auto* in = field ? field->Get<InputField>() : nullptr;
    int need = std::atoi(next->itemPrice.c_str()) - app->wheels_save;
    if (in && need > 0) {
      // The field is focused and emptied before typing, so the amount does not get added to text
      // already there.
      in->focused = true;
      while (!in->text.empty()) in->Backspace();
      in->Type(std::to_string(need));
      in->EndEdit();
      return true;
    }
  }
  Element* panel = ShownElement("Panel_Wheel");
  Wheel* wheel = panel ? panel->GetInChildren<Wheel>() : nullptr;
  // Repeats the ten-times test with the price the panel holds, as the earlier figure was worked
  // out from the wheels table before the panel was open.
  bool spare = wheel && MoneyLog10(Program().money_letters) >= MoneyLog10(wheel->money_letters) + 1;
  if (Trace())
    std::fprintf(stderr, "%8.2f wheels panel: typed %d wheel %d cost %.2f balance %.2f amount %d\n", e_.clock().realtime,
                 wheels_typed_, wheel != nullptr, wheel ? MoneyLog10(wheel->money_letters) : -9,
                 MoneyLog10(Program().money_letters), wheel ? wheel->wheels_amount : -1);
  if (wheels_typed_ && spare && TapUi("Button_Wheel_Confirm")) {
    next_shop_ = 0;
    return true;
  }
  return TapUi("Button_Wheel_Cerrar");
}

}  // namespace motos
