/*
 * Reads the reward table from levels.json and pays out one level's rewards each time the panel is
 * enabled. Awake fills a table shared by the whole program, OnEnable picks the level to celebrate
 * and Grant applies its row, so Awake has to run before the first show. Close launches a copy of
 * the screws effect, saves and hides the panel. When the player's level is still ahead of the one
 * celebrated, Reopen shows the panel again, so several levels gained at once are worked off one
 * show at a time.
 */
#include "shop/new_level.h"

#include "platform/data_error.h"
#include "ui/panel_controls.h"

#include <fstream>
#include <sstream>

#include "board/inventory.h"
#include "board/start_line.h"
#include "core/management_app.h"
#include "core/number_text.h"
#include "platform/analytics.h"
#include "platform/particles.h"
#include "platform/table_reader.h"
#include "services/localization.h"
#include "services/norvane_ads.h"
#include "ui/popup_text.h"

namespace motos {

MOTOS_REGISTER(NewLevel) {
  t.Field("image_line", &NewLevel::image_line)
      .Field("image_screw", &NewLevel::image_screw)
      .Field("image_slot", &NewLevel::image_slot)
      .Field("particle_screws", &NewLevel::particle_screws)
      .Field("celebration_flash", &NewLevel::celebration_flash)
      .Field("canvas_dialogue", &NewLevel::canvas_dialogue)
      .Field("pointer_hand", &NewLevel::pointer_hand)
      .Field("dialogue_active", &NewLevel::dialogue_active)
      .Field("amount_line", &NewLevel::amount_line)
      .Field("amount_screw", &NewLevel::amount_screw)
      .Field("amount_slot", &NewLevel::amount_slot)
      .Field("close_after", &NewLevel::close_after)
      .Method("Close", &NewLevel::Close);
}

// ---------------------------------------------------------------- table --

LevelRewards LevelTable::For(int level) const {
  // The first row naming the level wins, so a level listed in two rows takes the earlier one. With
  // the design table, level 9 gives all three rewards, level 4 screws and a slot, and level 5,
  // which no row names, falls through to the screws of `otherwise`.
  for (auto& r : rows)
    for (int l : r.levels)
      if (l == level) return r.rewards;
  return otherwise;
}

LevelTable LevelTable::Default() {
  LevelTable t;
  t.rows.push_back({{3, 6, 9, 12, 15}, {true, true, true}});
  t.rows.push_back({{1, 2, 4, 18}, {false, true, true}});
  t.otherwise = {false, true, false};
  return t;
}

namespace {

// A list of "line", "screw", "slot".
void ReadGive(TableReader& r, const char* key, LevelRewards& into) {
  const Json* list = r.List(key);
  // Without a list `into` keeps what it had: for a reward row that is the struct's default, screws
  // only.
  if (!list) return;
  // A list that is present starts from nothing, so screws must be named too, and an empty list
  // grants no reward at all. `into` is written only after the whole list has been read, so an
  // unknown word leaves it unchanged.
  LevelRewards give{false, false, false};
  for (auto& g : *list) {
    std::string s = g.is_string() ? g.get<std::string>() : "";
    if (s == "line")
      give.line = true;
    else if (s == "screw")
      give.screw = true;
    else if (s == "slot")
      give.slot = true;
    else
      return r.Fail("\"" + std::string(key) + "\"", "unknown reward " + g.dump() +
                                                      " (use \"line\", \"screw\" or \"slot\")");
  }
  into = give;
}

LevelTable Read(TableReader& r) {
  LevelTable t;
  t.otherwise = {false, true, false};
  r.Take(r.Object("amounts")
             .Whole("line", t.amount_line, 0, 1000)
             .Whole("screw", t.amount_screw, 0, 1000)
             .Whole("slot", t.amount_slot, 0, 1000));
  if (const Json* rows = r.List("rewards")) {
    // Stops at the first error. Rows count from 1 in messages, so index 0 is reported as "reward
    // row 1".
    for (size_t i = 0; r.ok() && i < rows->size(); ++i) {
      TableReader row = r.Item((*rows)[i], "reward row " + std::to_string(i + 1));
      LevelTable::Row out;
      row.WholeList("levels", out.levels, 1, 1000000);
      ReadGive(row, "give", out.rewards);
      r.Take(row);
      t.rows.push_back(std::move(out));
    }
  }
  ReadGive(r, "otherwise", t.otherwise);
  return t;
}

}  // namespace

std::optional<LevelTable> LevelTable::Parse(const std::string& text, std::string* error) {
  TableReader r = TableReader::FromText("levels.json", text);
  LevelTable t = Read(r);
  // A table is handed out only when the reader met no error; a partly read one is dropped. `error`
  // may be null when the caller does not want the message.
  if (r.ok()) return t;
  if (error) *error = r.error().Text();
  return std::nullopt;
}

LevelTable LevelTable::Load(const std::string& path, std::vector<std::string>* problems) {
  TableReader r(path);
  LevelTable t = Read(r);
  return r.Result(t, Default(), problems);
}

LevelTable LevelTable::Load() {
  std::vector<std::string> problems;
  LevelTable t = Load(E().DataPath("levels.json"), &problems);
  for (auto& p : problems) Log("level rewards: " + p + "; the design table is used");
  return t;
}

// ---------------------------------------------------------------- panel --

namespace {

LevelTable& Table() {
  // One table for the whole program: Awake replaces its contents and Grant reads them. Until an
  // Awake has run it has no rows, and every level gets the default `otherwise`.
  static LevelTable t;
  return t;
}
}  // namespace

void NewLevel::Awake() {
  LevelTable& t = Table();
  t = LevelTable::Load();
  // The table's amounts replace whatever these fields held, so levels.json decides both the "+3"
  // on the picture and the number granted.
  amount_line = t.amount_line;
  amount_screw = t.amount_screw;
  amount_slot = t.amount_slot;
}

Element* NewLevel::ScrewsEffect() const {
  if (Element* e = particle_screws.Get()) return e;
  return element()->FindChild("Particle_Screws");
}

void NewLevel::FirstShow() {
  // Runs once per panel object. The shifts below are relative to the current position, so a second
  // run would push the elements up again.
  first_shown_ = true;
  auto plus = [](const ElementRef& img, int amount) {
    if (Element* e = img.Get()) {
      // The amount's own text; the first text a picture has when it has none.
      Element* a = e->FindChild("Text_Amount");
      if (auto* t = a ? a->Get<Text>() : e->GetInChildren<Text>(true)) t->text = "+" + IntToText(amount);
    }
  };
  plus(image_line, amount_line);
  plus(image_screw, amount_screw);
  plus(image_slot, amount_slot);
  // Width over height, cast first because integer division would give 0 on any portrait screen.
  // 1080 x 1920 gives 0.56 and leaves the layout alone; 1536 x 2048 gives 0.75 and moves the
  // elements up by 10.
  float ratio = static_cast<float>(E().screen_w()) / static_cast<float>(E().screen_h());
  if (ratio < 0.68f) return;
  for (const char* n : {"Title_NewLevel", "Button_NewLevel_Cerrar", "Text_Title_NewLevel", "Image_Slot_NewLevel",
                        "Image_Screw_NewLevel", "Image_Line_NewLevel"})
    if (Element* x = element()->FindChild(n)) x->MoveLocalY(10);
}

void NewLevel::Grant(int level) {
  ManagementApp* app = managementApp;
  LevelRewards r = Table().For(level);
  // All three pictures go off first, since the panel is reused and the previous level may have
  // left others on. A missing picture does not stop its reward from being granted.
  for (auto* img : {&image_line, &image_screw, &image_slot})
    if (Element* e = img->Get()) e->SetActive(false);
  if (r.line) {
    if (Element* e = image_line.Get()) e->SetActive(true);
    if (StartLine* sl = FindStartLine())
      sl->NewLine(amount_line);
    else
      Log("new level: no start line to open a line on");
  }
  if (r.screw) {
    if (Element* e = image_screw.Get()) e->SetActive(true);
    // The counter catches up when the flying screws arrive.
    app->AddScrews(amount_screw, false);
  }
  if (r.slot) {
    if (Element* e = image_slot.Get()) e->SetActive(true);
    if (inventory)
      inventory->NewSlot(amount_slot);
    else
      Log("new level: no board to open a slot on");
  }
  // The pictures shown stand centred in a row.
  std::vector<Element*> shown;
  for (auto* img : {&image_line, &image_screw, &image_slot})
    if (Element* e = img->Get(); e && e->active_self()) shown.push_back(e);
  // Pictures stand 130 apart around x = 0: three land at -130, 0 and 130, two at -65 and 65, a
  // single one at 0. The size is cast to float before the subtraction and the halving, so the half
  // steps survive. Only x changes.
  for (size_t i = 0; i < shown.size(); ++i) {
    const Vec3 at = shown[i]->local_position();
    shown[i]->SetLocalPosition({(static_cast<float>(i) - (static_cast<float>(shown.size()) - 1) / 2.f) * 130.f, at.y, at.z});
  }
}

void NewLevel::OnEnable() {
  if (!managementApp) managementApp = FindManagementApp();
  if (!inventory) inventory = FindInventory();
  ManagementApp* app = managementApp;
  if (!app) return;
  // Shown again after a close: the closing animation left its flag down.
  if (auto* a = element()->Get<Animator>()) a->SetBool("opened", true);
  closing_ = false;
  // Numbers this show, so that a ScheduleClose left waiting from an earlier one can tell that it
  // is out of date.
  int show = ++show_;
  if (!first_shown_) FirstShow();
  if (NorvaneAds* ads = NorvaneAds::Get()) ads->BannerAd();
  if (Program().settings_sounds == 1)
    if (Element* f = celebration_flash.Get())
      if (auto* s = f->Get<AudioSource>()) s->Play();
  // One level per show, so two levels gained close together are both granted.
  int level = (shown_level_ >= 0 && shown_level_ < app->level) ? shown_level_ + 1 : app->level;
  // Remembered for the next show and for Close. If level 4 was celebrated last and the player is
  // now at 6, this show takes 5 and Close then queues another for 6. The first show in a scene has
  // no predecessor (-1) and takes the player's current level directly.
  shown_level_ = level;
  if (Element* number = element()->FindChild("Text_Number_NewLevel"))
    if (auto* t = number->Get<Text>()) t->text = IntToText(level);
  // What each reward is, in the player's language.
  for (auto [picture, key] : {std::pair{&image_line, "reward_line"}, std::pair{&image_screw, "reward_screws"},
                              std::pair{&image_slot, "reward_slot"}})
    if (Element* e = picture->Get())
      if (Element* label = e->FindChild("Text_Label"))
        if (auto* t = label->Get<Text>()) {
          t->text = Tr(key);
          ShapeForDevice(label);
        }
  Grant(level);
  if (Element* fx = ScrewsEffect()) {
    // max_particles is also the count Close passes to Play, so it must be set before the panel
    // closes.
    if (auto* ps = fx->Get<ParticleSystem>()) ps->max_particles = amount_screw;
    if (auto* mp = fx->Get<ManagementParticle>()) {
      mp->amount = amount_screw;
      mp->less_amount = 1;
      mp->counter = ManagementParticle::kScrewsCounter;
    }
  }
  Element* hand = pointer_hand ? pointer_hand.Get() : element()->FindChild("Image_NewLevel_Cerrar_PointerHand");
  // Level 1 shows the hand on the close button and starts no timer, so the panel waits for the
  // player. Every later level closes itself after close_after seconds.
  ShowHand(hand, level == 1, HandAnimation::kAsItIs);
  if (level != 1) StartRoutine(ScheduleClose(show));
  if (!canvas_dialogue) canvas_dialogue = E().FindAmongAll("Canvas_DIALOGUE");
  // The flag is raised only if the layer was really visible, so Close does not bring up a dialogue
  // layer that was already hidden.
  if (Element* d = canvas_dialogue.Get(); d && d->ActiveInHierarchy()) {
    d->SetActive(false);
    dialogue_active = true;
  }
  // "level" is the player's current level, which can be ahead of the one celebrated here while
  // further shows are pending.
  E().analytics().CustomEvent("newLevel", {{"language", E().device().SystemLanguage()},
                                           {"level", static_cast<long long>(app->level)},
                                           {"motos", static_cast<long long>(app->unlock_motos)},
                                           {"merge", app->merges_done},
                                           {"videos", app->videos_seen}});
}

Routine NewLevel::ScheduleClose(int show) {
  co_await WaitRealtime(close_after);
  // Only the show that started this wait: the player may have closed it and
  // the next level opened it again meanwhile.
  if (show == show_) Close();
}

void NewLevel::Close() {
  Element* self = element();
  // The button and the timer can both arrive here. With an Animator the panel may still be active
  // while it closes, so closing_ is what stops a second call from launching the screws twice;
  // OnEnable clears it.
  if (closing_ || !self->active_self()) return;
  closing_ = true;
  if (Element* tmpl = ScrewsEffect()) {
    // A copy outside the panel, so the screws keep flying once it is hidden.
    Element* layer = self->parent() ? self->parent() : nullptr;
    if (Element* fx = E().Clone(tmpl, layer)) {
      fx->name = "Particle_Screws";
      // The copy hangs under another parent than the original, so the world position is set
      // explicitly to start the screws where the effect sits in the panel.
      fx->SetPosition(tmpl->Position());
      if (auto* ps = fx->Get<ParticleSystem>()) {
        // Each close makes a new copy; this lets it remove itself when its particles are done.
        ps->destroy_when_done = true;
        ps->Play(ps->max_particles);
      }
    }
  }
  if (managementApp) managementApp->SetPlayerPrefData();
  if (dialogue_active) {
    dialogue_active = false;
    if (Element* d = canvas_dialogue.Get()) d->SetActive(true);
  }
  ShowHand(pointer_hand ? pointer_hand.Get() : self->FindChild("Image_NewLevel_Cerrar_PointerHand"), false, HandAnimation::kAsItIs);
  if (auto* a = self->Get<Animator>())
    a->Close();
  else
    self->SetActive(false);
  // Levels are still waiting when the celebrated one is below the player's. Reopen must keep
  // running after the panel is switched off, because it waits for exactly that.
  if (managementApp && shown_level_ < managementApp->level) StartRoutine(Reopen());
}

Routine NewLevel::Reopen() {
  // A level reached while this one was celebrated gets its own show.
  co_await WaitUntil([this] { return !element()->active_self(); });
  co_await WaitRealtime(0.5);
  // Polls once a second until neither panel is up, so the celebrations do not overlap. The panel
  // is then switched on only if nothing else has opened it meanwhile; switching it on runs
  // OnEnable, which moves on to the next level.
  while (ManagementApp::PanelShown("Panel_NewMoto") || ManagementApp::PanelShown("Panel_Guide"))
    co_await WaitRealtime(1);
  if (!element()->active_self()) element()->SetActive(true);
}

}  // namespace motos
