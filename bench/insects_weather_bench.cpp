// One frame of the running game scene, headless, on a full board: 15 motos,
// 10 of them riding, with and without a swarm of 10 insects, the 20 weather
// patches and the falling rain on top. Each reports its frame as a share of
// the 16.7 ms a frame has at 60 frames per second ("frame_pct").
//   build/insects_weather_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "board/inventory.h"
#include "board/movement.h"
#include "board/timed_events.h"
#include "core/game_store.h"
#include "core/management_app.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace motos {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kFrames = 600;  // 10 s of play: no patch ages to its hint, no insect gets home

std::string SlotText() {
  // A different model on every slot, so nothing merges by itself.
  std::string s;
  for (int n = 1; n <= 15; ++n) {
    if (!s.empty()) s += "|";
    s += SlotKey(n, "Status") + ":1|" + SlotKey(n, "Moto") + ":Moto" + std::to_string(n);
  }
  return s;
}

struct Scene {
  std::filesystem::path dir;
  std::unique_ptr<Engine> engine;
  int riders = 0;

  explicit Scene(bool busy) {
    SetLogToStderr(false);
    dir = std::filesystem::temp_directory_path() / ("motos_bench_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Program() = ProgramState();
    Program().final_letters.Clear();
    Program().money_letters.Clear();
    Program().money_letters_total.Clear();
    Program().money_persec_letters.Clear();
    EngineOptions opts;
    opts.data_dir = dir.string();
    opts.seed_given = true;
    opts.seed = 7;
    engine = std::make_unique<Engine>(opts);
    OpenGameStore(dir.string());
    GameStore().SetString("slot", SlotText());
    GameStore().SetString("others",
                          "GuideWelcome:1|GuideRun:1|GuideMerge:1|GuideSprint:1|GuideSprint2:1|GuideGarbage:1|"
                          "GuideInsects:1|GuideInsects2:1|GuideMeteorology:1|GuideMeteorology2:1|GuideTurbo2:1|"
                          "GuideMenu:1|UnlockMotos:15");
    GameStore().Save();
    GameStore().Close();
    BeforeFirstSceneLoaded(dir.string());
    engine->LoadScene("GameScene");
    engine->StepFrames(2);
    ManagementApp* app = FindManagementApp();
    app->next_insect = 1 << 30;  // only the events started here
    for (auto& [id, ref] : Inventory::Wide().motos)
      if (riders < 10)
        if (Movement::StartRiding(ref.Get(), false, 2)) ++riders;
    engine->StepFrames(1);
    if (!busy) return;
    timed_events::Start(*app, 6);  // a swarm of mosquitoes
    engine->StepSeconds(5.2);
    app->meteorology_name = "Rain";
    app->ShowParticle("Particle_Meteorology_Rain", nullptr, 0, 0, 0, "", 0, 0);
    if (Element* weather = engine->FindAmongAll("meteorology"))
      for (auto& patch : weather->children()) {
        if (auto* sr = patch->Get<SpriteRenderer>()) sr->sprite = "meteorology/Rain";
        patch->SetActive(true);
      }
    engine->StepFrames(1);
  }
  ~Scene() {
    engine.reset();
    GameStore().Close();
    std::filesystem::remove_all(dir);
  }
};

void Frame(benchmark::State& state, bool busy) {
  Scene scene(busy);
  ManagementApp* app = FindManagementApp();
  double spent = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    scene.engine->StepFrames(1, kFrame);
    spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  if (busy && (app->insects.size() != 10 || app->meteorology_name != "Rain"))
    state.SkipWithError("the swarm or the weather was gone before the end");
  int patches = 0;
  if (Element* weather = E().FindAmongAll("meteorology"))
    for (auto& p : weather->children()) patches += p->active_self();
  state.counters["motos"] = static_cast<double>(Inventory::Wide().motos.size());
  state.counters["riders"] = scene.riders;
  state.counters["insects"] = static_cast<double>(app->insects.size());
  state.counters["patches"] = patches;
  // Percent of the 16.7 ms of a 60 fps frame.
  state.counters["frame_pct"] = 100 * spent / static_cast<double>(state.iterations()) / kFrame;
}

void BM_FrameQuiet(benchmark::State& state) { Frame(state, false); }
void BM_FrameSwarmAndWeather(benchmark::State& state) { Frame(state, true); }

BENCHMARK(BM_FrameQuiet)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameSwarmAndWeather)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace motos

BENCHMARK_MAIN();
