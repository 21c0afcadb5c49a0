/*
 * Runs the running totals of the game and what the player sees of them: money, screws, wheels,
 * level, alert badges, notices and hint timing. Money lives in the shared program state and is
 * changed through jobs that finish before the display calls read it, while the other counters are
 * members of the manager. Effects, restart and pointers are handed on through hooks, which do
 * nothing until they are set. Saving builds all texts at once from both places, writes them to the
 * store in one go, and opens or closes a notice depending on whether the disk took them. Elements
 * are looked up by name at each use, so a missing one is skipped rather than treated as an error.
 */
#include "core/management_app.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/game_store.h"
#include "core/number_text.h"
#include "core/saved_game.h"
#include "core/wall_clock.h"
#include "platform/analytics.h"
#include "platform/controls.h"
#include "platform/device.h"

namespace motos {

// The quoted names are plain text that the compiler cannot compare with the members beside them. A
// rename must be made in both, and in whatever refers to the text.
MOTOS_REGISTER(ManagementApp) {
  t.Field("ButtonFlag", &ManagementApp::ButtonFlag)
      .Field("BrightFlag", &ManagementApp::BrightFlag)
      .Field("ButtonFidelity", &ManagementApp::ButtonFidelity)
      .Field("BrightFidelity", &ManagementApp::BrightFidelity)
      .Field("ButtonRoulette", &ManagementApp::ButtonRoulette)
      .Field("BrightRoulette", &ManagementApp::BrightRoulette)
      .Field("SpriteFlagAlert", &ManagementApp::SpriteFlagAlert)
      .Field("SpriteFlag", &ManagementApp::SpriteFlag)
      .Field("panel_dialogue_insects", &ManagementApp::panel_dialogue_insects)
      .Field("panel_dialogue_meteorology", &ManagementApp::panel_dialogue_meteorology)
      .Field("popup_text_money", &ManagementApp::popup_text_money)
      .Field("particle_money_endline", &ManagementApp::particle_money_endline)
      .Field("particle_money_display", &ManagementApp::particle_money_display)
      .Field("particle_money_collision", &ManagementApp::particle_money_collision)
      .Field("particle_level", &ManagementApp::particle_level)
      .Field("particle_level_collision", &ManagementApp::particle_level_collision)
      .Field("particle_moto_container", &ManagementApp::particle_moto_container)
      .Field("particle_insects_death_big", &ManagementApp::particle_insects_death_big)
      .Field("particle_insects_death_small", &ManagementApp::particle_insects_death_small)
      .Field("particle_screws_circle", &ManagementApp::particle_screws_circle)
      .Field("particle_turbo_circle", &ManagementApp::particle_turbo_circle)
      .Field("particle_money_circle", &ManagementApp::particle_money_circle)
      .Field("particle_star_circle", &ManagementApp::particle_star_circle)
      .Field("particle_moto_merge", &ManagementApp::particle_moto_merge)
      .Field("particle_moto_open_box", &ManagementApp::particle_moto_open_box)
      .Field("particle_meteorology_rain", &ManagementApp::particle_meteorology_rain)
      .Field("particle_meteorology_snow", &ManagementApp::particle_meteorology_snow)
      .Method("RestartGame", &ManagementApp::RestartGame)
      .Method("CheckInternet", &ManagementApp::CheckInternet)
      .Method("RateUs", &ManagementApp::RateUs)
      .Method("SetPlayerPrefData", &ManagementApp::SetPlayerPrefData);
}

// Asked many times a frame (behaviours, hints, the simulator): kept while the
// tree's shape stays put, as PanelShown's answers are. "pista2" is never renamed.
ManagementApp* FindManagementApp() {
  // The answer holds only for this combination of engine, scene and shape version; a change in one
  // of them forces a new search.
  struct Kept {
    const Engine* engine = nullptr;
    const Scene* scene = nullptr;
    uint64_t version = 0;
    ManagementApp* app = nullptr;
  };
  // One copy per thread, so the check and the refill need no lock.
  static thread_local Kept kept;
  const Engine* engine = &E();
  const Scene* scene = engine->scene();
  const uint64_t version = Element::ShapeVersion();
  if (kept.engine == engine && kept.scene == scene && kept.version == version && kept.engine) return kept.app;
  Element* e = engine->FindAmongAll("pista2");
  // A failed search is kept too: a null answer is repeated without searching until the scene or
  // the shape changes.
  kept = {engine, scene, version, e ? e->Get<ManagementApp>() : nullptr};
  return kept.app;
}
// Asked every frame in the early tutorial: a search of the whole scene each
// time cost more than the rest of the frame. The answer can only change
// with the tree (shown flags, children, removal, a new scene), so it is kept
// while the tree's shape stays put. Panels are never renamed.
bool ManagementApp::PanelShown(const char* name) {
  // One entry per panel name, each with the state of the tree at the time it was answered.
  struct Kept {
    std::string name;
    const Engine* engine = nullptr;
    const Scene* scene = nullptr;
    uint64_t version = 0;
    bool shown = false;
  };
  // Grows by one entry for each new name asked and is searched from the start, which suits a
  // small, fixed set of panel names.
  static thread_local std::vector<Kept> kept;
  const Engine* engine = &E();
  const Scene* scene = engine->scene();
  const uint64_t version = Element::ShapeVersion();
  Kept* k = nullptr;
  for (Kept& x : kept)
    if (x.name == name) k = &x;
  if (!k) {
    // The pointer into the vector stays valid because nothing else is added before the function
    // returns.
    k = &kept.emplace_back();
    k->name = name;
  } else if (k->engine == engine && k->scene == scene && k->version == version) {
    return k->shown;
  }
  k->engine = engine;
  k->scene = scene;
  k->version = version;
  // Find stands for "shown" here, whereas code that has to open a hidden panel uses FindAmongAll.
  k->shown = engine->Find(name) != nullptr;
  return k->shown;
}

// The director beside this manager wires the seams when it wakes, right after.
void ManagementApp::Awake() {
  Log("awake management");
  // Base for the time_elapsed value that SetPlayerPrefData reports.
  scene_loaded_at = Time().realtime;
  // Remembers an offline start for CheckInternet; a connection that comes back later does not
  // clear it here.
  if (!E().device().InternetReachable()) airplane_started = true;
}

// Saves on the way into the pause, not on the way out, because a phone may end a paused app
// without a quit call.
void ManagementApp::OnApplicationPause(bool paused) {
  Log(std::string("OnApplicationPause ") + BoolToText(paused));
  if (paused) SetPlayerPrefData();
}

void ManagementApp::OnApplicationQuit() {
  Log("OnApplicationQuit");
  SetPlayerPrefData();
}

// Picks one of three panels. No connection now gives Panel_Connection; a connection now after an
// offline start gives Panel_ResetGame; a connection both times gives Panel_Screw. All elements
// with the chosen name are switched on.
void ManagementApp::CheckInternet() {
  const char* name = !E().device().InternetReachable() ? "Panel_Connection"
                     : airplane_started                 ? "Panel_ResetGame"
                                                        : "Panel_Screw";
  for (Element* e : E().FindAllNamed(name)) e->SetActive(true);
}

// ------------------------------------------------------ the director's work --

void ManagementApp::RestartGame(bool save) {
  // An unset hook makes the call a silent no-op, so it can be made before the director has done
  // its wiring. The same holds for the other forwarding methods.
  if (hooks.restart_game) hooks.restart_game(save);
}

void ManagementApp::SetMoneyPerSec() {
  if (hooks.set_money_per_sec) hooks.set_money_per_sec();
}

void ManagementApp::DisplayMoneyPerSec() {
  if (hooks.display_money_per_sec) hooks.display_money_per_sec();
}

// Returns null while the hook is unset, so the caller must test the result before using the
// element.
Element* ManagementApp::ShowParticle(const std::string& name, Element* reference, int amount, int less_amount,
                                     float revenue_amount, const std::string& revenue_letter, float position_x,
                                     float position_y) {
  if (!hooks.show_particle) return nullptr;
  return hooks.show_particle(name, reference, amount, less_amount, revenue_amount, revenue_letter, position_x,
                             position_y);
}

// Fades the element and the listed children by swapping their material; children that are not
// found are skipped. With stop_button it also blocks the button, and nothing here undoes either
// change.
void ManagementApp::DrawFaded(Element* e, std::initializer_list<const char*> children, bool stop_button) {
  if (!e) return;
  if (stop_button)
    if (auto* b = e->Get<Button>()) b->interactable = false;
  auto fade = [](Element* x) {
    if (!x) return;
    if (auto* i = x->Get<Image>()) i->material = "Materials/TransparencyUI";
    if (auto* t = x->Get<Text>()) t->material = "Materials/TransparencyUI";
  };
  fade(e);
  for (const char* c : children) fade(e->FindChild(c));
  // Switched on whether or not it was in the list of children to fade.
  if (Element* lvl = e->FindChild("Text_Moto_Level")) lvl->SetActive(true);
}

// ---------------------------------------------------------------- saving --

void ManagementApp::SetPlayerPrefData() {
  Log("SetPlayerPrefData");
  ProgramState& program = Program();
  // Until the welcome step is 1 nothing is written, so an earlier save is not replaced by a game
  // that has barely begun; the event at the end is still sent.
  if (Guide(GuideStep::kWelcome) == 1) {
    Log("setting player prefs");
    // Must come before PrepareSave, so that whatever it changes in the state is part of the texts
    // built next.
    if (pay_pending) pay_pending();
    SavedTexts t = PrepareSave(*this, program, NowUtc(), Time().time);
    PrefStore& store = GameStore();
    // These calls only hand the texts to the store; Save below is what brings them to the disk.
    // Setting all of them first keeps money, board and slots from the same moment.
    store.SetString(SavedTextKey(SavedText::kMoto), t.moto);
    store.SetString(SavedTextKey(SavedText::kSlot), t.slot);
    store.SetString(SavedTextKey(SavedText::kMoney), t.money);
    store.SetString(SavedTextKey(SavedText::kOthers), t.others);
    store.SetString(SavedTextKey(SavedText::kServices), t.services);
    // In the same transaction, so the boxes and the board they wait for are saved together.
    program.box_queue_data = BoxQueueText(waiting_boxes ? waiting_boxes() : std::vector<BoxRequest>{});
    store.SetString(kBoxQueueKey, program.box_queue_data);
    if (store.Save()) {
      Log("player prefs saved to disk");
      SaveProblemGone();
    } else {
      Log("player prefs could not be saved to disk; the previous save is kept");
      ShowSaveProblem();
    }
  }
  // Sent on each call, whether or not anything was saved, so a pause reports it just as a quit
  // does.
  E().analytics().CustomEvent("gameQuit", {{"language", E().device().SystemLanguage()},
                                           {"level", static_cast<long long>(level)},
                                           {"motos", static_cast<long long>(unlock_motos)},
                                           {"merge", merges_done},
                                           {"videos", videos_seen},
                                           {"time_elapsed", Time().realtime - scene_loaded_at}});
}

// The texts of why saving fails: the disk is full, the folder is read-only,
// the save file cannot be used, anything else.
static const char* const kSaveReasonLocalizedKeys[] = {"save_reason_disk_full", "save_reason_read_only",
                                                       "save_reason_unusable", "save_reason_other"};

// Turns the store's English reason into a key for translation by looking for fixed phrases; the
// first match wins. If the store's wording changes, the phrases here must follow, or the player
// gets the general save_reason_other.
std::string SaveReasonKey(const std::string& why) {
  if (why.find(" is full") != std::string::npos) return kSaveReasonLocalizedKeys[0];
  if (why.find("read-only") != std::string::npos) return kSaveReasonLocalizedKeys[1];
  // A find from position 0 that returns 0 means "starts with", so the phrase must open the reason
  // and not merely occur in it.
  if (why.rfind("the save file ", 0) == 0 && why.find("cannot be used") != std::string::npos)
    return kSaveReasonLocalizedKeys[2];
  return kSaveReasonLocalizedKeys[3];
}

namespace {
// The name the kept file goes by, and the folder it lies in.
std::string KeptAs(const std::string& path) {
  // Puts the file name first and the folder on a second line: "saves/old.db" becomes "old.db",
  // then "(saves)". A path without a slash comes back unchanged.
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return path;
  return path.substr(slash + 1) + "\n(" + path.substr(0, slash) + ")";
}
}  // namespace

// Handles two separate notices in one call: a damaged save that was set aside when the store was
// opened, and saving that does not work now. Both can appear together.
void ManagementApp::ShowSaveProblem() {
  const PrefStoreOpenResult& opened = GameStoreOpened();
  ProgramState& program = Program();
  if (opened.status == PrefStoreStatus::kRecovered && !opened.moved_aside.empty() &&
      !program.damaged_store_notice_shown) {
    // Set before the panel is looked up, so the notice counts as given even if the scene has no
    // such panel. Nothing here clears it, unlike save_problem_shown_.
    program.damaged_store_notice_shown = true;
    Log("shown to the player: your saved game could not be read; it was kept as " + opened.moved_aside);
    if (Element* panel = E().FindAmongAll("Panel_SaveDamaged")) {
      if (Element* e = panel->FindChild("Image_Panel/Text_Reason"))
        if (auto* t = e->Get<Text>()) t->text = KeptAs(opened.moved_aside);
      panel->SetActive(true);
    }
  }
  const std::string why = GameStore().NotSavingReason();
  // An empty reason means there is nothing to report. The flag keeps repeated failures from
  // reopening a panel the player has closed; SaveProblemGone resets it.
  if (why.empty() || save_problem_shown_) return;
  save_problem_shown_ = true;
  Log("shown to the player: progress cannot be saved: " + why + ".");
  Element* panel = E().FindAmongAll("Panel_SaveProblem");
  if (!panel) return;
  // The message is translated in the scene; the reason in the player's
  // language (the log above keeps the folder and the system's words).
  // Through the text's LocalizedText, as a button's call reaches it.
  if (Element* e = panel->FindChild("Image_Panel/Text_Reason"))
    Binding{e, "LocalizedText", "ShowKey", Json(SaveReasonKey(why))}.Invoke();
  panel->SetActive(true);
}

// A save that failed for want of space is tried again now and then until it
// reaches the disk; the player's last good save stays as it is meanwhile.
void ManagementApp::RetryFailedSave() {
  // Writes again what the store already holds and builds no new texts, so progress made since the
  // last SetPlayerPrefData is not included.
  PrefStore& store = GameStore();
  if (!store.HasUnsaved() || !store.CanRetry()) return;
  const double now = Time().realtime;
  if (now < next_save_retry_) return;
  // Moved forward before the attempt, so a failing attempt also waits the full interval instead of
  // being repeated on the next call.
  next_save_retry_ = now + kSaveRetrySeconds;
  if (store.Save()) {
    Log("player prefs saved to disk: there is room again");
    SaveProblemGone();
  }
}

void ManagementApp::SaveProblemGone() {
  if (!save_problem_shown_) return;
  save_problem_shown_ = false;  // a later failure is shown again
  // Find is enough here, since a panel that is not shown needs no closing.
  if (Element* panel = E().Find("Panel_SaveProblem")) panel->SetActive(false);
}

// ------------------------------------------------------------ money jobs --

bool ManagementApp::ExecuteJob(const std::string& action, JobParams params) {
  // The job gets pointers to the program's own money tables and changes them in place; there is no
  // result to copy back.
  ProgramState& p = Program();
  ThreadedJob job(MoneyContext{&p.money_letters, &p.money_letters_total, &p.money_persec_letters},
                  [](const std::string& l) { Log(l); });
  job.Init(action, std::move(params));
  // Waiting here keeps the job and its pointers alive until the work is done, and lets callers
  // redraw from finished amounts straight after.
  bool r = job.WaitFor();
  if (job.failed()) Log("money job " + action + " failed: " + job.error());
  return r;
}

// Takes amounts by letter, so one call can add to several letters. With display false the totals
// change but the text stays as it was until the next DisplayMoney.
void ManagementApp::AddMoney(const MoneyIncrements& increments, bool display) {
  JobParams p;
  p.money_letters_temp = increments;
  ExecuteJob("AddMoney", std::move(p));
  if (display) DisplayMoney();
}

// This job reads its amount from price, while RemoveMoneyPerSec passes its own in revenue; the
// fields are not interchangeable.
void ManagementApp::RemoveMoney(const std::string& letter, float amount) {
  JobParams p;
  p.letter = letter;
  p.price = amount;
  ExecuteJob("RemoveMoney", std::move(p));
  DisplayMoney();
}

// Wraps the single amount in the same by-letter form that AddMoney uses, then redraws the income
// rather than the balance.
void ManagementApp::AddMoneyPerSec(const std::string& letter, float amount) {
  JobParams p;
  p.money_letters_temp = MoneyIncrements{{letter, amount}};
  ExecuteJob("AddMoneyPerSec", std::move(p));
  DisplayMoneyPerSec();
}

void ManagementApp::RemoveMoneyPerSec(const std::string& letter, float amount) {
  JobParams p;
  p.letter = letter;
  p.revenue = amount;
  ExecuteJob("RemoveMoneyPerSec", std::move(p));
  DisplayMoneyPerSec();
}

// Applies both bonuses and drops the fraction only for small amounts without a letter. With
// factors 1.5 and 1, an amount of 3.5 gives 5.25 and is returned as 5; with a letter it stays
// 5.25, since the fraction then counts.
LetterValue ManagementApp::IncomePerSecond(float amount, const std::string& letter) const {
  float v = amount * earning_factor * velocity_factor;
  if (letter.empty() && v < 1000) v = std::floor(v);
  return {v, letter};
}

// Writes to a single element, hidden ones included, and does nothing if the element or its Text is
// missing.
void ManagementApp::SetText(const char* element, const std::string& text) {
  if (Element* e = E().FindAmongAll(element))
    if (auto* t = e->Get<Text>()) t->text = text;
}

void ManagementApp::DisplayMoney() { SetText("display_money", FormatMoney(Program().money_letters, decimal_separator)); }

// Unlike SetText, updates all elements that share the name, for values shown in several places.
static void SetAllTexts(const char* name, const std::string& text) {
  for (Element* e : E().FindAllNamed(name))
    if (auto* t = e->Get<Text>()) t->text = text;
}

// A factor of exactly 1 means no bonus, and the text is then left as it stands. Speed and discount
// below follow the same rule.
void ManagementApp::DisplayEarning() {
  if (earning_factor != 1.f) SetAllTexts("display_earning", FactorPercentText(earning_factor, true));
}
void ManagementApp::DisplaySpeed() {
  if (velocity_factor != 1.f) SetAllTexts("display_speed", FactorPercentText(velocity_factor, true));
}
void ManagementApp::DisplayDiscount() {
  if (discount_factor != 1.f) SetAllTexts("display_discount", FactorPercentText(discount_factor, false));
}

// Builds its keys from the model name: "moto1" uses "moto1Price", "moto1Letter" and the scene
// entry "buy_moto1". A model without a stored price starts from 0.
void ManagementApp::IncrementMotoMoney(const std::string& model, const std::string& letter) {
  std::string pkey = model + "Price", lkey = model + "Letter";
  float price = ValueOr(moto_price, pkey, 0.f);
  auto raised = RaisedPrice(price, letter, discount_factor, Program().final_letters);
  // With no raised price the method leaves before touching either table, so price and letter stay
  // a matching pair.
  if (!raised) {
    Log("price of " + model + " cannot rise from " + FloatToText(price) + " " + letter);
    return;
  }
  // Both tables are updated before the label is looked for, so the price rises even when the shop
  // entry is not in the scene.
  moto_price[pkey] = raised->value;
  moto_letter[lkey] = raised->letter;
  if (Element* entry = E().FindAmongAll("buy_" + model)) {
    if (Element* label = entry->FindChild("Button_Buy_Moto/Text_Currency_Moto"))
      if (auto* t = label->Get<Text>())
        if (auto d = PriceForDisplay(raised->value, raised->letter, discount_factor, Program().final_letters))
          t->text = d->text;
  }
}

// ------------------------------------------------------------ currencies --

void ManagementApp::AddScrews(int amount, bool display) {
  // screws_save is the balance that can be spent; screws_save_total counts what was ever added and
  // is not lowered by RemoveScrews.
  screws_save += amount;
  screws_save_total += amount;
  if (display) DisplayScrews(0);
}

// No lower limit is applied, so the caller must check the balance first.
void ManagementApp::RemoveScrews(int amount) {
  screws_save -= amount;
  DisplayScrews(0);
}

void ManagementApp::DisplayScrews(int amount) {
  Element* e = E().FindAmongAll("display_screws");
  auto* t = e ? e->Get<Text>() : nullptr;
  if (!t) return;
  // Zero is a signal, not an amount: it writes the true balance, which also ends any counting up.
  if (amount == 0) {
    t->text = IntToText(screws_save);
    return;
  }
  // Counting up while the screws fly in; a text that is not a number counts from 0.
  int shown = ParseInt32(t->text).value_or(0);
  // Adds to the number on screen, not to the balance: "120" with an amount of 5 becomes "125". The
  // sum is made in 64 bits so that it cannot overflow an int.
  t->text = IntToText(static_cast<int64_t>(shown) + amount);
}

// Keeps a balance and a lifetime total as AddScrews does, but redraws each time.
void ManagementApp::AddWheels(int amount) {
  wheels_save += amount;
  wheels_save_total += amount;
  SetText("display_wheels", IntToText(wheels_save));
}

void ManagementApp::RemoveWheels(int amount) {
  wheels_save -= amount;
  SetText("display_wheels", IntToText(wheels_save));
}

// The gain shrinks as the level grows. At level 4 a gain of 1 counts as 0.25; with progress at
// 0.875 that makes 1.125, so the level becomes 5 and 0.125 carries over. One call raises the level
// by one at most.
void ManagementApp::AddLevel(float a) {
  // Also keeps a level of 0 from being used as a divisor.
  if (level >= 1) a = a / static_cast<float>(level);
  level_progress += a;
  if (level_progress >= 1) {
    level_progress -= 1;
    level += 1;
    StartRoutine(NewLevelRoutine());
  }
  DisplayLevel();
}

// Holds the new-level panel back until neither the new-moto panel nor the guide is open, looking
// again each second, so that it does not cover them.
Routine ManagementApp::NewLevelRoutine() {
  co_await WaitRealtime(0.5);
  for (;;) {
    if (!PanelShown("Panel_NewMoto") && !PanelShown("Panel_Guide")) {
      if (Element* p = E().FindAmongAll("Panel_NewLevel")) p->SetActive(true);
      co_return;
    }
    co_await WaitRealtime(1);
  }
}

void ManagementApp::DisplayLevel() {
  SetText("display_level", IntToText(level));
  if (Element* e = E().FindAmongAll("progress_level"))
    if (auto* i = e->Get<Image>()) i->fill_amount = level_progress;
}

// Lights the mission flag as soon as one of the four counters reaches its maximum. Before the
// mission step is 1 the button is faded and blocked instead.
void ManagementApp::SetFlagAlert() {
  Element* b = ButtonFlag.Get();
  if (Guide(GuideStep::kMission) != 1) {
    DrawFaded(b, {}, true);
    return;
  }
  if (!b) return;
  bool reached = mission_unlock >= max_mission_unlock || mission_merge >= max_mission_merge ||
                 mission_smash >= max_mission_smash || mission_watch >= max_mission_watch;
  // alert_flag makes the change happen once; the sprite and glow are not set again, nor taken back
  // here, while it is 1.
  if (alert_flag == 0 && reached) {
    if (auto* i = b->Get<Image>()) i->sprite = SpriteFlagAlert;
    if (Element* g = BrightFlag.Get()) g->SetActive(true);
    alert_flag = 1;
  }
}

// Switches the badge and glow off as well as on, so it can be called after the count of pending
// videos moves either way.
void ManagementApp::SetRouletteAlert() {
  Element* b = ButtonRoulette.Get();
  if (Guide(GuideStep::kRoulette) == 1) {
    bool on = roulette_pending_videos > 0;
    if (Element* alert = b ? b->FindChild("Image_Alert") : nullptr) alert->SetActive(on);
    if (Element* g = BrightRoulette.Get()) g->SetActive(on);
  } else {
    DrawFaded(b, {}, true);
  }
}

// One day with status 1 is enough to light the badge. A day without an entry reads as 0 and does
// not count.
void ManagementApp::SetFidelityAlert() {
  bool ready = false;
  for (auto& d : list_fidelitydays)
    if (ValueOr(fidelity_reward_status, FidelityKey(d), 0) == 1) ready = true;
  Element* b = ButtonFidelity.Get();
  if (Element* alert = b ? b->FindChild("Image_Alert") : nullptr) alert->SetActive(ready);
  if (Element* g = BrightFidelity.Get()) g->SetActive(ready);
}
// Shifts sideways by how far the height-to-width ratio is from 16:9. A 1080 by 1920 screen gives
// no shift; 1200 by 2400 has a ratio of 2 and moves x by about -0.22. The shift adds to the
// current position, so a second call moves the element again. Depth is set to 0.
void ManagementApp::TransformPosition(Element* e) {
  if (!e) return;
  float r = static_cast<float>(E().screen_h()) / static_cast<float>(E().screen_w());
  Vec3 p = e->Position();
  e->SetPosition({p.x + (16.f / 9.f - r), p.y, 0});
}

// Changes the width only: a ratio of 2 gives about 0.89, a ratio of 4:3 about 1.22. The scale is
// set outright, so repeated calls give the same result.
void ManagementApp::TransformScale(Element* e) {
  if (!e) return;
  float r = static_cast<float>(E().screen_h()) / static_cast<float>(E().screen_w());
  e->SetLocalScale({(16.f / 9.f - r) * 0.5f + 1.f, 1.f});
}

// ------------------------------------------------------------ store links --

std::string ManagementApp::GetInstallerName(const std::string& pkg) {
  // Maps the installing package to the short word that StoreLink and StoreWebPage compare against;
  // a new word must be added there too.
  if (pkg == "com.amazon.venezia") return "amazon";
  if (pkg == "com.oppo.market" || pkg == "com.coloros.filemanager") return "oppo";
  if (pkg == "com.sec.android.app.samsungapps") return "samsung";
  if (pkg == "com.huawei.appmarket") return "huawei";
  if (pkg == "com.xiaomi.mipicks") return "xiaomi";
  // Matches a part anywhere in the name, so "com.skt.store" gives "one". It runs after the exact
  // names, and an unknown or empty name falls through to "google".
  for (const char* k : {".skt", ".kt", ".lguplus", ".lgt"})
    if (pkg.find(k) != std::string::npos) return "one";
  return "google";
}

// Gives the address that opens the store's own app; an unknown word gets the general market link.
std::string ManagementApp::StoreLink(const std::string& store, const std::string& id) {
  if (store == "amazon") return "amzn://apps/android?p=" + id;
  if (store == "one") return "onestore://common/product/" + id;
  if (store == "samsung") return "samsungapps://ProductDetail/" + id;
  if (store == "huawei") return "appmarket://details?id=" + id;
  if (store == "oppo") return "market://details?id=" + id + "&caller=" + id;
  if (store == "apple") return "itms-apps://itunes.apple.com/app/" + id;
  if (store == "xiaomi") return "mimarket://details?id=" + id + "&back=true|false&ref=refstr&startDownload=true";
  return "market://details?id=" + id;
}

// The browser counterpart of StoreLink, taking the same store words and id.
std::string ManagementApp::StoreWebPage(const std::string& store, const std::string& id) {
  if (store == "amazon") return "https://www.amazon.com/gp/mas/dl/android?p=" + id;
  if (store == "samsung") return "https://galaxystore.samsung.com/detail/" + id;
  if (store == "huawei") return "https://appgallery.cloud.huawei.com/appDetail?pkgName=" + id;
  if (store == "xiaomi") return "https://app.mi.com/details?id=" + id;
  if (store == "apple") return "https://apps.apple.com/app/" + id;
  // ONE store's and OPPO's pages are named by their own product numbers, not
  // the package: the web page of the default store stands in for them.
  return "https://play.google.com/store/apps/details?id=" + id;
}

void ManagementApp::RateUs() {
  // Expects one of the short words from GetInstallerName; a raw package name would end up with the
  // default links.
  const std::string& store = Program().installer_name;
  const std::string& id = E().device().package_id();
  E().device().OpenLink(StoreLink(store, id), StoreWebPage(store, id));
}

// ------------------------------------------------------------------ hands --

bool ManagementApp::CheckTouchOnUI() { return Engine::Exists() && E().CheckTouchOnUI(); }

void ManagementApp::PointerTo(Element* hand, const std::string& mode, Vec3 from, Vec3 to) {
  if (hooks.pointer_to) hooks.pointer_to(hand, mode, from, to);
}

// Gives null while no hook is set, so the caller must be ready to go without a pointer.
Element* ManagementApp::NewPointer(const std::string& mode, Vec3 from, Vec3 to) {
  return hooks.new_pointer ? hooks.new_pointer(mode, from, to) : nullptr;
}

// Uses the adjustable interval once either the insects or the menu step is 1, and the fixed early
// one before that.
int ManagementApp::PointerPeriod() const {
  return Guide(GuideStep::kInsects) == 1 || Guide(GuideStep::kMenu) == 1 ? next_pointer_secs : kEarlyHintSeconds;
}

// Restarts the wait from now, in whole seconds: at time 12.7 with a period of 5 the next pointer
// is due at 17, so the real wait can be up to a second shorter than the period.
void ManagementApp::DelayPointer() { next_pointer = static_cast<int>(std::floor(Time().time)) + PointerPeriod(); }

}  // namespace motos
