/*
 * Builds and drives one game per test. The constructor clears the captured log and the
 * program-wide values, makes an empty folder and writes the given save through the real store,
 * which it closes so that the game's start-up opens it afresh. Start() then runs the first frame,
 * and the tests step the engine and read texts and saved values. Log capture, Program() and
 * GameStore() are shared by the process, so a second harness alive at the same time would reset
 * the first one's state.
 */
#include "tests/play/play_support.h"

#include <unistd.h>

#include "core/game_store.h"
#include "core/saved_game.h"
#include "guide/animated_init.h"
#include "platform/controls.h"
#include "platform/log.h"
#include "platform/scene_file.h"

namespace motos::test {

// With the process id it keeps folders apart, both between harnesses in one process and between
// test processes running side by side.
static int g_counter = 0;

GameHarness::GameHarness(std::map<std::string, std::string> saved, EngineOptions opts) {
  SetLogToStderr(false);
  SetLogCapture(true);
  ClearLogCapture();
  dir = std::filesystem::temp_directory_path() /
        ("motos_play_" + std::to_string(::getpid()) + "_" + std::to_string(++g_counter));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // A fresh process: program-wide values back to their defaults.
  Program() = ProgramState();
  Program().final_letters.Clear();
  Program().money_letters.Clear();
  Program().money_letters_total.Clear();
  Program().money_persec_letters.Clear();
  opts.data_dir = dir.string();
  // Tests read English texts whatever the machine's locale.
  if (opts.device.language.empty()) opts.device.language = "en_GB.UTF-8";
  // Seed 1 unless the caller chose one; a chosen seed is kept, whatever its value, because the
  // flag and not the number decides.
  if (!opts.seed_given) {
    opts.seed_given = true;
    opts.seed = 1;
  }
  engine_ = std::make_unique<Engine>(opts);
  if (!saved.empty()) {
    OpenGameStore(dir.string());
    for (auto& [k, v] : saved) GameStore().SetString(k, v);
    GameStore().Save();
    GameStore().Close();
  }
  BeforeFirstSceneLoaded(dir.string());
}

GameHarness::~GameHarness() {
  // The engine goes first, since it may still use the store and the folder; the store is closed
  // before its folder is deleted.
  engine_.reset();
  GameStore().Close();
  std::filesystem::remove_all(dir);
}

void GameHarness::Load() {
  std::string err;
  if (!engine_->LoadScene("GameScene", &err)) throw std::runtime_error(err);
}

void GameHarness::Start() {
  if (!engine_->scene()) Load();
  engine_->StepFrames(1);
}

ManagementApp& GameHarness::app() const { return *FindManagementApp(); }

std::string GameHarness::Saved(const std::string& key) const { return GameStore().GetString(key); }

std::string GameHarness::TextOf(const std::string& element) const {
  Element* e = engine_->FindAmongAll(element);
  // A marker text instead of a null lets a failed comparison name the missing element.
  if (!e) return "<missing " + element + ">";
  auto* t = e->Get<Text>();
  return t ? t->text : "<no text>";
}

std::vector<std::string> GameHarness::WatchText(const std::string& element, double seconds) {
  std::vector<std::string> seen{TextOf(element)};
  for (double t = 0; t < seconds; t += 1.0 / 60) {
    engine_->StepFrames(1);
    if (TextOf(element) != seen.back()) seen.push_back(TextOf(element));
  }
  return seen;
}

std::vector<std::string> CountUp(int from, int to) {
  std::vector<std::string> texts;
  for (int n = from; n <= to; ++n) texts.push_back(std::to_string(n));
  return texts;
}

std::map<std::string, std::string> WelcomedSave() {
  // Only the guide flags: every other key comes from the catalogue and defaults.
  return {{"others", "GuideWelcome:1|GuideRun:1|GuideMerge:0"}};
}

bool IntroductionRunning(GameHarness& g) {
  ManagementApp* app = FindManagementApp();
  return app && app->element()->Get<AnimatedInit>() != nullptr;
}

bool PlayIntroduction(GameHarness& g, double limit) {
  if (!g.engine().scene()) g.Start();
  // The limit runs on the engine's own clock, so a slow machine does not shorten it.
  const double until = g.engine().clock().realtime + limit;
  while (IntroductionRunning(g)) {
    if (g.engine().clock().realtime > until) return false;
    // The closing cards wait for the player, as a player taps on.
    for (const char* card : {"Button_Intro_Next", "Button_Intro_Start"})
      if (Element* b = g.engine().Find(card)) g.engine().TapElement(b);
    g.engine().StepFrames(1);
  }
  return true;
}

std::map<std::string, std::string> NewGameSave() { return {{"others", "GuideWelcome:1"}}; }

}  // namespace motos::test
