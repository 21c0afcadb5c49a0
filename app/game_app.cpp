#include "app/game_app.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/save_tool.h"
#include "core/management_app.h"
#include "services/localization.h"
#include "services/norvane_ads.h"
#include "services/notification_manager.h"
#include "platform/ad_sdk.h"
#include "platform/backend.h"
#include "platform/engine.h"
#include "platform/input_script.h"
#include "platform/log.h"
#include "platform/sdl/sdl_backend.h"
#include "store_secret.h"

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
  std::vector<std::string> lines;
  std::string err;
  if (!NotificationListing(cl.data_dir.empty() ? DefaultDataDir() : cl.data_dir, &lines, &err)) {
    std::fprintf(stderr, "motos: notifications: %s\n", err.c_str());
    return 1;
  }
  for (auto& line : lines) std::printf("%s\n", line.c_str());
  return 0;
}

int RunGame(const CommandLine& cl) {
  if (cl.save_tool) return RunSaveToolMain(cl);
  if (cl.notifications_list) return ListNotificationsMain(cl);

  std::string data_dir = cl.data_dir.empty() ? DefaultDataDir() : cl.data_dir;
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec) {
    std::fprintf(stderr, "motos: cannot create the data folder %s: %s\n", data_dir.c_str(), ec.message().c_str());
    return 1;
  }
  SetLogFile(data_dir + "/motos.log");

  std::unique_ptr<InputScript> script;
  if (!cl.input.empty()) {
    std::string err;
    auto s = InputScript::Load(cl.input, &err);
    if (!s) {
      Log("input: " + err);
      return 3;
    }
    script = std::make_unique<InputScript>(std::move(*s));
  }

  bool shot = !cl.screenshot.empty();
  bool headless = cl.headless || shot;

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
  Engine engine(opts);
  engine.SetInputScript(std::move(script));

  HeadlessBackend headless_backend;
  std::unique_ptr<SdlBackend> window;
  if (headless) {
    engine.SetBackend(&headless_backend);
  } else {
    std::string err;
    window = SdlBackend::Create(engine, &err);
    if (!window) {
      Log("no window (" + err + "): running headless");
      headless = true;
      engine.SetBackend(&headless_backend);
    } else {
      engine.SetBackend(window.get());
    }
  }

  AdSdk::Instance().SetVideoPolicy(cl.videos == "skip" ? AdVideoPolicy::kSkip : AdVideoPolicy::kWatch);
  BeforeFirstSceneLoaded(data_dir);
  LoadLanguage(engine.device().language_code());
  for (auto& h : BeforeHooks()) h();
  std::string err;
  if (!engine.LoadScene("Loading", &err)) {
    Log("cannot start: " + err);
    return 1;
  }
  NorvaneAds::Create();
  AfterFirstSceneLoaded();
  for (auto& h : AfterHooks()) h();

  if (shot) {
    double at = cl.at >= 0 ? cl.at : 2.0;
    engine.Run(at);
    if (engine.exit_code() != 0) return engine.exit_code();
    std::string e2;
    if (!RenderScreenshot(engine, cl.screenshot, &e2)) {
      Log("screenshot failed: " + e2);
      return 1;
    }
    Log("screenshot written: " + cl.screenshot);
    return 0;
  }
  double until = -1;
  if (headless) until = (cl.minutes >= 0 ? cl.minutes : 1.0) * 60.0;
  else if (cl.minutes >= 0) until = cl.minutes * 60.0;
  int rc = engine.Run(until);
  Log("motos ends after " + std::to_string(engine.clock().realtime) + " s of real time");
  return rc;
}

}  // namespace motos
