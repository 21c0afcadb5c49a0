#ifdef MOTOS_WEB
#include "app/web_page.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/save_tool.h"
#include "core/game_store.h"
#include "core/management_app.h"
#include "platform/backend.h"
#include "platform/engine.h"
#include "platform/input_script.h"
#include "platform/log.h"
#include "platform/save_transfer.h"
#include "platform/scene.h"
#include "platform/sdl/sdl_backend.h"
#include "store_secret.h"

namespace motos {
namespace {

struct PageSession {
  std::unique_ptr<Engine> engine;
  std::unique_ptr<HeadlessBackend> headless;
  std::unique_ptr<SdlBackend> window;
  double until = -1;
  bool headless_run = false;
  bool ready = false;
  bool ended = false;
  bool hidden = false;
};

PageSession* g_page = nullptr;

// The saved game as a file in a browser: a download out, the file dialog in.
class PageSaveTransfer : public SaveTransfer {
 public:
  bool Offer(const std::string& file_name, const std::string& bytes, std::string* where, std::string* why) override {
    EM_ASM({ Module.motosOfferFile(UTF8ToString($0), HEAPU8.slice($1, $1 + $2)); }, file_name.c_str(), bytes.data(),
           bytes.size());
    where->clear();
    return true;
  }
  void Pick(std::function<void(const std::string& bytes)> picked, std::function<void()> none) override {
    picked_ = std::move(picked);
    none_ = std::move(none);
    EM_ASM({ Module.motosPickFile(); });
  }
  void Answer(const char* data, int size) {
    auto picked = std::move(picked_);
    auto none = std::move(none_);
    picked_ = nullptr;
    none_ = nullptr;
    Log(size < 0 ? std::string("save file: none picked") : "save file: picked " + std::to_string(size) + " bytes");
    if (size < 0) {
      if (none) none();
    } else if (picked) {
      picked(std::string(data, static_cast<std::size_t>(size)));
    }
  }

 private:
  std::function<void(const std::string&)> picked_;
  std::function<void()> none_;
};

PageSaveTransfer g_transfer;

void EndRun() {
  PageSession& s = *g_page;
  if (s.ended) return;
  s.ended = true;
  emscripten_cancel_main_loop();
  // The quit's save, then the page's last sync (page.js says done after it).
  int rc = s.engine->Finish();
  Log("motos ends after " + std::to_string(s.engine->clock().realtime) + " s of real time");
  EM_ASM({ Module.motosEnded($0); }, rc);
}

void Tick(void*) {
  PageSession& s = *g_page;
  if (s.ended) return;
  if (s.headless_run) {
    // As fast as it can, in slices that leave the page alive.
    double start = emscripten_get_now();
    while (emscripten_get_now() - start < 12)
      if (!s.engine->Pass(s.until)) break;
  } else {
    // What one frame costs the page's main thread, for the benchmark.
    double start = emscripten_get_now();
    s.engine->Pass(s.until);
    EM_ASM({ Module.motosFrame($0); }, emscripten_get_now() - start);
  }
  if (!s.ready && !s.headless_run && FindManagementApp() && s.engine->clock().frame > 2) {
    s.ready = true;
    EM_ASM({ Module.motosReady(); });
  }
  if (s.engine->quitting()) EndRun();
}

}  // namespace

void PreparePage() {
  SetSaveTransfer(&g_transfer);
  // A save is done when the browser's storage holds it: page.js syncs after
  // each commit, one sync at a time, and tells the game when it is durable.
  GameStore().SetAfterSave([] { EM_ASM({ Module.motosSync(); }); });
  AddBeforeFirstSceneHook([] {
    char* why = reinterpret_cast<char*>(EM_ASM_INT({
      var w = Module.motosStorageProblem;
      if (!w) return 0;
      var n = lengthBytesUTF8(w) + 1;
      var p = _malloc(n);
      stringToUTF8(w, p, n);
      return p;
    }));
    if (why) {
      // What is in the store now is not the player's save: never let it replace that.
      GameStore().StopWriting(why);
      std::free(why);
    }
  });
}

void StartPageLoop(std::unique_ptr<Engine> engine, std::unique_ptr<HeadlessBackend> headless,
                   std::unique_ptr<SdlBackend> window, double until, bool headless_run) {
  g_page = new PageSession{std::move(engine), std::move(headless), std::move(window), until, headless_run};
  // 0: the browser's own frame rate (requestAnimationFrame), never a timer.
  emscripten_set_main_loop_arg(Tick, nullptr, 0, 0);
}

}  // namespace motos

using motos::g_page;
using motos::g_transfer;

extern "C" {

// The page turned hidden (1) or visible again (0): the game's pause, which saves.
EMSCRIPTEN_KEEPALIVE void motos_page_hidden(int hidden) {
  if (!g_page || g_page->ended || g_page->hidden == (hidden != 0)) return;
  g_page->hidden = hidden != 0;
  if (g_page->window)
    g_page->window->SetPaused(*g_page->engine, g_page->hidden);
  else
    g_page->engine->SendPause(g_page->hidden);
}

// The page is left: the game's quit, which saves.
EMSCRIPTEN_KEEPALIVE void motos_page_leave() {
  if (!g_page || g_page->ended) return;
  g_page->engine->Quit(0);
  motos::EndRun();
}

// The phone's back gesture or button: the back key.
EMSCRIPTEN_KEEPALIVE void motos_back() {
  if (!g_page || g_page->ended) return;
  motos::InputEvent ev{};
  ev.kind = motos::InputEvent::Back;
  g_page->engine->PushInput(ev);
}

// The file the player picked for "Import save" (size -1: none).
EMSCRIPTEN_KEEPALIVE void motos_save_picked(const char* data, int size) { g_transfer.Answer(data, size); }

// A sync to the browser's storage failed after the game had started.
EMSCRIPTEN_KEEPALIVE void motos_storage_failed(const char* why) {
  motos::Log(std::string("the browser's storage did not take the save: ") + why);
  motos::GameStore().StopWriting(why);
  if (auto* app = motos::FindManagementApp()) app->ShowSaveProblem();
}

// Where a target of an input file ("x,y" in world units, or an active
// element's name) is on the screen: "X Y W H" in the game's screen pixels,
// y up from the bottom as the input files use them; "" when it is not there.
// The browser suite turns them into real touches.
EMSCRIPTEN_KEEPALIVE char* motos_screen_point(const char* target) {
  std::string out;
  if (g_page) {
    motos::Engine& e = *g_page->engine;
    std::string t = target;
    motos::Vec2 p{};
    bool found = false;
    auto comma = t.find(',');
    double x = 0, y = 0;
    if (comma != std::string::npos && motos::ParseFiniteNumber(t.substr(0, comma), &x) &&
        motos::ParseFiniteNumber(t.substr(comma + 1), &y)) {
      p = e.WorldToScreen({static_cast<float>(x), static_cast<float>(y), 0});
      found = true;
    } else if (motos::Element* el = e.Find(t)) {
      motos::Vec3 q = el->Position();
      p = el->is_ui ? motos::Vec2{q.x, q.y} : e.WorldToScreen(q);
      found = true;
    }
    if (found)
      out = std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(e.screen_w()) + " " +
            std::to_string(e.screen_h());
  }
  char* r = static_cast<char*>(std::malloc(out.size() + 1));
  std::memcpy(r, out.c_str(), out.size() + 1);
  return r;
}

// The active elements whose names start with `prefix`, one "NAME X Y" line
// each (screen pixels as above), for the browser suite to find and touch.
EMSCRIPTEN_KEEPALIVE char* motos_elements(const char* prefix) {
  std::string out;
  if (g_page && g_page->engine->scene()) {
    motos::Engine& e = *g_page->engine;
    out = std::to_string(e.screen_w()) + " " + std::to_string(e.screen_h()) + "\n";
    const std::string want = prefix;
    auto line = [&](const std::string& name, const motos::Element* el) {
      motos::Vec3 q = el->Position();
      motos::Vec2 p = el->is_ui ? motos::Vec2{q.x, q.y} : e.WorldToScreen(q);
      out += name + " " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
    };
    // "A/B": the descendant B of the active element A.
    if (auto slash = want.find('/'); slash != std::string::npos) {
      if (motos::Element* a = e.Find(want.substr(0, slash)))
        if (motos::Element* b = a->FindChild(want.substr(slash + 1)); b && b->ActiveInHierarchy()) line(want, b);
      char* r = static_cast<char*>(std::malloc(out.size() + 1));
      std::memcpy(r, out.c_str(), out.size() + 1);
      return r;
    }
    std::vector<const motos::Element*> todo;
    for (auto& r : e.scene()->roots()) todo.push_back(r.get());
    while (!todo.empty()) {
      const motos::Element* el = todo.back();
      todo.pop_back();
      if (!el->ActiveInHierarchy()) continue;
      if (el->name.rfind(want, 0) == 0) line(el->name, el);
      for (auto& c : el->children()) todo.push_back(c.get());
    }
  }
  char* r = static_cast<char*>(std::malloc(out.size() + 1));
  std::memcpy(r, out.c_str(), out.size() + 1);
  return r;
}

// What "motos save dump" prints for the page's data folder; free() it.
EMSCRIPTEN_KEEPALIVE char* motos_save_dump(const char* data_dir) {
  motos::SaveToolConfig cfg;
  cfg.password = motos::build::kStorePassword;
  cfg.salt = motos::build::kStoreSalt;
  std::ostringstream out, err;
  cfg.out = &out;
  cfg.err = &err;
  int rc = motos::RunSaveTool({"dump", "--data-dir", data_dir}, cfg);
  std::string text = rc == 0 ? out.str() : "error: " + err.str();
  char* p = static_cast<char*>(std::malloc(text.size() + 1));
  std::memcpy(p, text.c_str(), text.size() + 1);
  return p;
}

}  // extern "C"
#endif
