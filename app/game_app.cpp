#include "app/game_app.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <memory>
#include <vector>

#include "app/data_check.h"
#include "app/save_tool.h"
#ifndef MOTOS_WEB
#include "app/simulate.h"
#endif
#include "core/management_app.h"
#include "services/norvane_ads.h"
#include "services/notification_manager.h"
#include "platform/ad_sdk.h"
#include "platform/backend.h"
#include "platform/element_listing.h"
#include "platform/engine.h"
#include "platform/folder_lock.h"
#include "platform/input_script.h"
#include "platform/scene_loader.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "platform/sdl/sdl_backend.h"
#include "store_secret.h"
#ifdef MOTOS_WEB
#include "app/web_page.h"
#endif

namespace motos {
namespace {
std::vector<std::function<void()>>& BeforeHooks() {
  static std::vector<std::function<void()>> h;
  return h;
}
std::vector<std::function<void()>>& AfterHooks() {
  static std::vector<std::function<void()>> h;
  return h;
}
}  // namespace

void AddBeforeFirstSceneHook(std::function<void()> fn) { BeforeHooks().push_back(std::move(fn)); }
void AddAfterFirstSceneHook(std::function<void()> fn) { AfterHooks().push_back(std::move(fn)); }

static int RunSaveToolMain(const CommandLine& cl) {
  SaveToolConfig cfg;
  cfg.password = build::kStorePassword;
  cfg.salt = build::kStoreSalt;
  cfg.default_data_dir = DefaultDataDir();
  return RunSaveTool(cl.save_args, cfg);
}

static int ListNotificationsMain(const CommandLine& cl) {
  const std::string dir = cl.data_dir.empty() ? DefaultDataDir() : cl.data_dir;
  if (dir.empty()) {
    std::fprintf(stderr, "motos: %s\n", NoDataDirMessage().c_str());
    return 2;
  }
  std::vector<std::string> lines;
  std::string err;
  if (!NotificationListing(dir, &lines, &err)) {
    std::fprintf(stderr, "motos: notifications: %s\n", err.c_str());
    return 1;
  }
  for (auto& line : lines) std::printf("%s\n", line.c_str());
  return 0;
}

// Seconds of real time after which the run ends; -1 when it runs until quit.
static double RunEndSeconds(const CommandLine& cl, bool headless) {
  if (!cl.screenshot.empty() || !cl.elements.empty()) return cl.at >= 0 ? cl.at : 2.0;
  if (headless) return (cl.minutes >= 0 ? cl.minutes : 1.0) * 60.0;
  return cl.minutes >= 0 ? cl.minutes * 60.0 : -1;
}

// A line after the end is never played, so a misspelled target there would pass unseen.
static void WarnUnplayedInput(const InputScript& script, double until, const std::string& path) {
  if (until < 0) return;
  int late = 0;
  for (const InputAction& a : script.actions()) {
    if (a.at <= until + 1e-9) continue;
    if (++late <= 5)
      std::fprintf(stderr, "motos: warning: %s line %d (at %g s) comes after the run ends at %g s and will not be played\n",
                   path.c_str(), a.line, a.at, until);
  }
  if (late > 5) std::fprintf(stderr, "motos: warning: %s: %d more lines after the run's end\n", path.c_str(), late - 5);
}

namespace {

// The --input script, checked against the run's end; null without one. False
// when the file cannot be read (exit 3).
bool LoadInputScript(const CommandLine& cl, bool headless, std::unique_ptr<InputScript>& script) {
  if (cl.input.empty()) return true;
  std::string err;
  auto s = InputScript::Load(cl.input, &err);
  if (!s) {
    Log("input: " + err);
    return false;
  }
  script = std::make_unique<InputScript>(std::move(*s));
  WarnUnplayedInput(*script, RunEndSeconds(cl, headless), cl.input);
  return true;
}

EngineOptions EngineOptionsFor(const CommandLine& cl, const std::string& data_dir, bool headless) {
  EngineOptions opts;
  opts.headless = headless;
  opts.seed = cl.seed;
  opts.seed_given = cl.seed_given;
  opts.data_dir = data_dir;
  opts.screen_w = cl.width;
  opts.screen_h = cl.height;
  if (const char* root = std::getenv("MOTOS_DATA_ROOT"); root && *root) opts.data_root = root;
  opts.device.language = cl.lang;
  opts.device.installer = cl.installer;
  opts.device.offline = cl.offline;
  return opts;
}

// The window, or the headless backend when none is asked for or none opens.
std::unique_ptr<SdlBackend> ChooseBackend(Engine& engine, HeadlessBackend& headless_backend, bool& headless) {
  std::unique_ptr<SdlBackend> window;
  if (headless) {
    engine.SetBackend(&headless_backend);
    return window;
  }
  std::string err;
  window = SdlBackend::Create(engine, &err);
  if (!window) {
    Log("no window (" + err + "): running headless");
    headless = true;
    engine.SetBackend(&headless_backend);
  } else {
    engine.SetBackend(window.get());
  }
  return window;
}

// The game data checked, the first scene loaded and the services up; an exit
// code when the game cannot start.
std::optional<int> StartGame(const CommandLine& cl, Engine& engine, SdlBackend* window, const std::string& data_dir) {
  // The game's own files are checked before the save is touched, so a broken
  // install never starts a session that could write over the player's game.
  if (auto problem = CheckGameData(engine.options().data_root, /*keep_scenes=*/true)) {
    Log("cannot start: " + *problem);
    if (window) window->ShowError("motos cannot start", "The game's files are damaged:\n\n" + *problem);
    return kExitBadGameData;
  }
  AdSdk::Instance().SetVideoPolicy(cl.videos == "skip" ? AdVideoPolicy::kSkip : AdVideoPolicy::kWatch);
  BeforeFirstSceneLoaded(data_dir);
  for (auto& h : BeforeHooks()) h();
  std::string err;
  if (!engine.LoadScene("Loading", &err)) {
    Log("cannot start: " + err);
    if (window) window->ShowError("motos cannot start", err);
    return kExitBadGameData;
  }
  NorvaneAds::Create();
  AfterFirstSceneLoaded();
  for (auto& h : AfterHooks()) h();
  return std::nullopt;
}

// --screenshot and --elements: play to the moment, then write what it shows.
int RunToPicture(const CommandLine& cl, Engine& engine, bool headless) {
  engine.Run(RunEndSeconds(cl, headless));
  if (engine.exit_code() != 0) return engine.exit_code();
  std::string e2;
  if (!cl.elements.empty()) {
    std::vector<ListedElement> listing;
    if (!ListDrawnElements(engine, &listing, &e2) || !WriteElementListing(listing, cl.elements, &e2)) {
      Log("element listing failed: " + e2);
      return 1;
    }
    Log("element listing written: " + cl.elements);
  }
  if (!cl.screenshot.empty()) {
    if (!RenderScreenshot(engine, cl.screenshot, &e2)) {
      Log("screenshot failed: " + e2);
      return 1;
    }
    Log("screenshot written: " + cl.screenshot);
  }
  return 0;
}

}  // namespace

int RunGame(const CommandLine& cl) {
  UseOneAllocatorArena();
  if (cl.save_tool) return RunSaveToolMain(cl);
  if (cl.notifications_list) return ListNotificationsMain(cl);
#ifdef MOTOS_WEB
  if (cl.simulate) {
    std::fprintf(stderr, "motos: simulate: not in the web build (it starts other programs)\n");
    return 2;
  }
#else
  if (cl.simulate) return RunSimulateCommand(cl.simulate_args);
#endif

  std::string data_dir = cl.data_dir.empty() ? DefaultDataDir() : cl.data_dir;
  if (data_dir.empty()) {
    std::fprintf(stderr, "motos: %s\n", NoDataDirMessage().c_str());
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec) {
    std::fprintf(stderr, "motos: cannot create the data folder %s: %s\n", data_dir.c_str(), ec.message().c_str());
    return 1;
  }
  bool shot = !cl.screenshot.empty() || !cl.elements.empty();
  bool headless = cl.headless || shot;
  // Before the log: a second copy writes nothing into the folder it may not use.
  FolderLockResult folder_lock = TakeFolderLock(data_dir);
  if (folder_lock.status == FolderLockResult::Status::kInUse) {
    const std::string line = FolderInUseMessage(data_dir, folder_lock);
    std::fprintf(stderr, "motos: %s\n", line.c_str());
    if (!headless) SdlBackend::ShowErrorWithoutWindow("motos is already running", line);
    return kExitFolderInUse;
  }
  SetLogFile(data_dir + "/motos.log");
#ifdef MOTOS_WEB
  PreparePage();
#endif
  if (folder_lock.status == FolderLockResult::Status::kUnavailable)
    Log("player folder not locked: " + folder_lock.detail);
  std::unique_ptr<InputScript> script;
  if (!LoadInputScript(cl, headless, script)) return 3;

  // Held on the heap: in a browser they outlive main(), whose loop the page drives.
  auto engine_owner = std::make_unique<Engine>(EngineOptionsFor(cl, data_dir, headless));
  Engine& engine = *engine_owner;
  engine.SetInputScript(std::move(script));
  auto headless_owner = std::make_unique<HeadlessBackend>();
  HeadlessBackend& headless_backend = *headless_owner;
  std::unique_ptr<SdlBackend> window = ChooseBackend(engine, headless_backend, headless);
  if (auto failed = StartGame(cl, engine, window.get(), data_dir)) return *failed;

  if (shot) return RunToPicture(cl, engine, headless);
  const double until = RunEndSeconds(cl, headless);
#ifdef MOTOS_WEB
  // The browser calls back once per frame; main() returns at once.
  StartPageLoop(std::move(engine_owner), std::move(headless_owner), std::move(window), until, headless);
  return 0;
#endif
  int rc = engine.Run(until);
  if (rc == kExitBadGameData && window) window->ShowError("motos cannot go on", engine.loader().error());
  Log("motos ends after " + std::to_string(engine.clock().realtime) + " s of real time");
  return rc;
}

}  // namespace motos
