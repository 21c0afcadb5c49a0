// One busy frame, measured inside one process: the update (every engine
// call of a frame, headless) and the drawing (the window backend on SDL's
// software renderer), and one save of the busy game.
//   SDL_VIDEODRIVER=dummy build/game_bench --data-dir DIR
// DIR holds the busy board (bench/prepare_board.sh busy DIR); it is copied,
// so every run starts from the same save. bench/run_frame.sh runs it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#endif

#include "core/management_app.h"
#include "platform/ad_sdk.h"
#include "platform/backend.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/sdl/sdl_backend.h"
#include "services/localization.h"
#include "services/norvane_ads.h"

namespace motos {
namespace {

std::string g_source_dir;
int g_screen_w = 0, g_screen_h = 0;  // --size WxH: the window asked for

// The game as RunGame brings it up, on a private copy of the busy save,
// run for a few seconds so the riders are out and the panels settled.
struct Game {
  std::string dir;
  std::unique_ptr<Engine> engine;
  HeadlessBackend headless;
  std::unique_ptr<SdlBackend> window;

  explicit Game(bool windowed) {
    dir = "/tmp/motos-game-bench-" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::copy(g_source_dir, dir, std::filesystem::copy_options::recursive);
    SetLogToStderr(false);
    SetLogFile(dir + "/motos.log");
    EngineOptions opts;
    opts.headless = !windowed;
    opts.seed = 7;
    opts.seed_given = true;
    opts.data_dir = dir;
    if (g_screen_w > 0) {
      opts.screen_w = g_screen_w;
      opts.screen_h = g_screen_h;
    }
    engine = std::make_unique<Engine>(opts);
    if (windowed) {
      std::string err;
      window = SdlBackend::Create(*engine, &err);
      if (!window) std::fprintf(stderr, "no window: %s\n", err.c_str());
    }
    engine->SetBackend(window ? static_cast<Backend*>(window.get()) : &headless);
    BeforeFirstSceneLoaded(dir);
    engine->LoadScene("Loading");
    NorvaneAds::Create();
    AfterFirstSceneLoaded();
    // Headless while settling: the window's frames would wait for the display.
    engine->SetBackend(&headless);
    // The loading screen reads the game scene on a thread of its own, in real
    // time: frames run until the game scene is up (else a fast machine would
    // time the loading screen), then 8 s of play settle the board.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(engine->scene() && engine->scene()->name() == "GameScene") &&
           std::chrono::steady_clock::now() < give_up) {
      engine->Frame(1.0 / 60.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!(engine->scene() && engine->scene()->name() == "GameScene"))
      std::fprintf(stderr, "the game scene did not load\n");
    engine->StepSeconds(8);
    if (window) engine->SetBackend(window.get());
  }
  ~Game() {
    engine.reset();
    std::filesystem::remove_all(dir);
  }
};

// One timed frame, a function of its own so callgrind can count just these
// (--toggle-collect=*TimedFrame*) and name each rider's share. Callgrind
// counts calls while it instruments, collecting or not: run with
// --instr-atstart=no, it starts when the timed frames do, so the riders'
// calls of the settling frames are not counted among the timed ones.
[[gnu::noinline]] void TimedFrame(Engine& engine) { engine.Frame(1.0 / 60.0); }

// One timed drawing, counted by callgrind the same way (--toggle-collect=*TimedDraw*).
[[gnu::noinline]] void TimedDraw(SdlBackend& window, Engine& engine) { window.Render(engine); }

void BM_BusyFrameUpdate(benchmark::State& state) {
  Game g(false);
  CALLGRIND_START_INSTRUMENTATION;
  for (auto _ : state) TimedFrame(*g.engine);
}

void BM_BusyFrameDraw(benchmark::State& state) {
  Game g(true);
  if (!g.window) {
    state.SkipWithError("no window (set SDL_VIDEODRIVER=dummy)");
    return;
  }
  // The first drawing rasterises every picture and text at its size (a
  // start-up cost, not a frame's): it is made before the timing starts.
  g.window->Render(*g.engine);
  // The game moves on between drawings (the riders ride), as in play; only
  // the drawing is timed.
  for (auto _ : state) {
    state.PauseTiming();
    g.engine->Frame(1.0 / 60.0, false);
    state.ResumeTiming();
    TimedDraw(*g.window, *g.engine);
  }
}

void BM_SaveBusy(benchmark::State& state) {
  Game g(false);
  ManagementApp* app = FindManagementApp();
  if (!app) {
    state.SkipWithError("no game manager");
    return;
  }
  for (auto _ : state) app->SetPlayerPrefData();
}

// Fixed counts: the game moves on with every frame (boxes queue up, money
// grows), so every run measures the same stretch of play: the first minute
// after the settling, the first two seconds of drawing, 50 saves.
BENCHMARK(BM_BusyFrameUpdate)->Unit(benchmark::kMicrosecond)->Iterations(3600);
BENCHMARK(BM_BusyFrameDraw)->Unit(benchmark::kMicrosecond)->Iterations(120);
BENCHMARK(BM_SaveBusy)->Unit(benchmark::kMicrosecond)->Iterations(50)->UseRealTime();

}  // namespace
}  // namespace motos

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--size") == 0) {
      if (std::sscanf(argv[i + 1], "%dx%d", &motos::g_screen_w, &motos::g_screen_h) != 2 ||
          motos::g_screen_w <= 0 || motos::g_screen_h <= 0) {
        std::fprintf(stderr, "--size wants WxH, e.g. 1080x1920\n");
        return 2;
      }
      for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
      argc -= 2;
      break;
    }
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--data-dir") == 0) {
      motos::g_source_dir = argv[i + 1];
      for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
      argc -= 2;
      break;
    }
  if (motos::g_source_dir.empty()) {
    std::fprintf(stderr, "game_bench --data-dir DIR (a busy board: bench/prepare_board.sh busy DIR)\n");
    return 2;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
