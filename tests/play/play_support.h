// A whole game scene run headless in the test process, with its own data folder.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/management_app.h"
#include "platform/engine.h"

namespace motos::test {

struct GameHarness {
  // Texts written into the store before the game starts (key -> text).
  explicit GameHarness(std::map<std::string, std::string> saved = {}, EngineOptions opts = {});
  ~GameHarness();
  // Loads "GameScene" directly and runs its first frame.
  void Start();
  // Loads "GameScene" without running a frame (to add elements before it starts).
  void Load();
  ManagementApp& app() const;
  Engine& engine() const { return *engine_; }
  // Runs frames of real time (game time follows the time scale).
  void Run(double seconds) { engine_->StepSeconds(seconds); }
  std::string Saved(const std::string& key) const;
  std::string TextOf(const std::string& element) const;
  // Runs `seconds` frame by frame; the texts the element showed, each change once, the first included.
  std::vector<std::string> WatchText(const std::string& element, double seconds);

  std::filesystem::path dir;
  std::unique_ptr<Engine> engine_;
};

// The counter's texts of a count-up by one from `from` to `to`, both included.
std::vector<std::string> CountUp(int from, int to);

// A saved game just past the introduction.
std::map<std::string, std::string> WelcomedSave();

// The first start's show, played to its end (about 43 s of frames, a second
// of test time), its closing cards tapped away as soon as they show; false
// when it is still on after `limit` seconds. A test that
// needs only the new game's board starts from NewGameSave() instead.
bool PlayIntroduction(GameHarness& g, double limit = 90);
// Whether the show is on: its behaviour sits on the game manager's element.
bool IntroductionRunning(GameHarness& g);
// What the show leaves: welcomed and nothing else; start-up drops the first
// two boxes as the show's end does.
std::map<std::string, std::string> NewGameSave();

}  // namespace motos::test
