// The window: events in, frames out, pacing; and offscreen screenshots.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "platform/controls.h"
#include "platform/element_listing.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/sdl/sdl_internal.h"

namespace motos {

using sdl::LogOnce;

namespace {

void InitImages() {
  static bool done = false;
  if (done) return;
  done = true;
  IMG_Init(IMG_INIT_PNG);
}

// TTF_Init / TTF_Quit are counted, so a screenshot may start and stop its own.
struct TtfScope {
  bool ok = TTF_Init() == 0;
  ~TtfScope() {
    if (ok) TTF_Quit();
  }
};

// Reference pixels a list moves per wheel notch.
constexpr float kWheelStep = 60.f;

InputEvent Ev(InputEvent::Kind k) {
  InputEvent e{};
  e.kind = k;
  return e;
}

// The scene's text fields, collected again only when the tree has changed
// (a field that comes or goes changes it; focus does not, and is read anew).
struct FieldList {
  const Scene* scene = nullptr;
  uint64_t version = ~uint64_t{0};
  std::vector<InputField*> fields;
};

InputField* FocusedField(Engine& e, InputField* prefer_other_than, FieldList& list) {
  Scene* s = e.scene();
  if (!s) return nullptr;
  if (list.scene != s || list.version != Element::TreeVersion()) {
    list.fields.clear();
    s->Walk([&](Element* el) {
      for (auto* f : el->GetAll<InputField>()) list.fields.push_back(f);
    });
    list.scene = s;
    list.version = Element::TreeVersion();
  }
  InputField* found = nullptr;
  InputField* other = nullptr;
  for (InputField* f : list.fields)
    if (f->focused && f->IsLive()) {
      if (!found) found = f;
      if (f != prefer_other_than && !other) other = f;
    }
  return other ? other : found;
}

}  // namespace

struct SdlBackend::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  bool vsync = false;
  bool ttf = false;
  std::unique_ptr<sdl::SceneDrawer> drawer;
  std::unique_ptr<sdl::MixerAudio> audio;
  Uint64 last = 0;
  bool mouse_down = false;
  Vec2 mouse_pos;
  std::map<SDL_FingerID, int> touches;
  bool paused = false;
  bool minimized = false;
  bool text_input = false;
  ElementRef focused_el;
  InputField* focused = nullptr;
  FieldList fields;

  ~Impl() {
    drawer.reset();
    audio.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    if (ttf) TTF_Quit();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  // Window points to engine pixels (origin bottom left).
  Vec2 FromWindow(Engine& e, float x, float y) {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    float sx = static_cast<float>(e.screen_w()) / std::max(1, ww);
    float sy = static_cast<float>(e.screen_h()) / std::max(1, wh);
    return {x * sx, e.screen_h() - y * sy};
  }

  int FreeFingerId() const {
    for (int id = 0;; ++id) {
      if (id == 0 && mouse_down) continue;
      bool used = false;
      for (auto& [k, v] : touches)
        if (v == id) used = true;
      if (!used) return id;
    }
  }

  void SetPaused(Engine& e, bool on) {
    if (paused == on) return;
    paused = on;
    if (audio) audio->PauseAll(on);
    e.PushInput(Ev(on ? InputEvent::Pause : InputEvent::Resume));
  }

  void PushResize(Engine& e) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) SDL_GetWindowSize(window, &w, &h);
    if (w > 0 && h > 0 && (w != e.screen_w() || h != e.screen_h())) {
      InputEvent ev = Ev(InputEvent::Resize);
      ev.w = w;
      ev.h = h;
      e.PushInput(ev);
    }
  }

  // A touch outside the field being edited ends the edit, as on a phone.
  void EndEditOnTouchOutside(Vec2 p) {
    if (!focused || !focused_el.Get()) return;
    if (!focused_el->ScreenRect().Contains(p)) {
      InputField* f = focused;
      focused = nullptr;
      focused_el = ElementRef();
      f->EndEdit();
    }
  }

  void Finger(Engine& e, InputEvent::Kind k, int id, Vec2 p) {
    if (k == InputEvent::FingerDown) EndEditOnTouchOutside(p);
    InputEvent ev = Ev(k);
    ev.finger = id;
    ev.screen = p;
    e.PushInput(ev);
  }

  void Event(Engine& e, const SDL_Event& ev) {
    switch (ev.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING:
        e.PushInput(Ev(InputEvent::Quit));
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        SetPaused(e, true);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        SetPaused(e, false);
        break;
      case SDL_WINDOWEVENT:
        WindowEvent(e, ev.window);
        break;
      case SDL_KEYDOWN:
        KeyDown(e, ev.key);
        break;
      case SDL_TEXTINPUT:
        if (focused && focused_el.Get()) focused->Type(ev.text.text);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
        mouse_down = true;
        mouse_pos = FromWindow(e, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
        Finger(e, InputEvent::FingerDown, 0, mouse_pos);
        break;
      case SDL_MOUSEMOTION:
        if (ev.motion.which == SDL_TOUCH_MOUSEID || !mouse_down) break;
        mouse_pos = FromWindow(e, static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y));
        Finger(e, InputEvent::FingerMove, 0, mouse_pos);
        break;
      case SDL_MOUSEBUTTONUP:
        if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT || !mouse_down) break;
        mouse_down = false;
        mouse_pos = FromWindow(e, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
        Finger(e, InputEvent::FingerUp, 0, mouse_pos);
        break;
      case SDL_MOUSEWHEEL:
        MouseWheel(e, ev.wheel);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP:
        Touch(e, ev.type, ev.tfinger);
        break;
      default:
        break;
    }
  }

  // Closing, resizing, minimizing and focus of the window.
  void WindowEvent(Engine& e, const SDL_WindowEvent& w) {
    switch (w.event) {
      case SDL_WINDOWEVENT_CLOSE:
        e.PushInput(Ev(InputEvent::Quit));
        break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESIZED:
        PushResize(e);
        break;
      case SDL_WINDOWEVENT_MINIMIZED:
        minimized = true;
        SetPaused(e, true);
        break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_SHOWN:
        if (minimized) {
          minimized = false;
          SetPaused(e, false);
        }
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        // A press that loses its window would never be let go.
        if (mouse_down) {
          mouse_down = false;
          Finger(e, InputEvent::FingerUp, 0, mouse_pos);
        }
        break;
      default:
        break;
    }
  }

  // The back key (Escape on a desktop), and editing keys for a focused field.
  void KeyDown(Engine& e, const SDL_KeyboardEvent& key) {
    if (key.repeat == 0 && (key.keysym.sym == SDLK_ESCAPE || key.keysym.sym == SDLK_AC_BACK)) {
      e.PushInput(Ev(InputEvent::Back));
    } else if (focused && focused_el.Get()) {
      if (key.keysym.sym == SDLK_BACKSPACE) {
        focused->Backspace();
      } else if (key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER) {
        InputField* f = focused;
        focused = nullptr;
        focused_el = ElementRef();
        f->EndEdit();
      }
    }
  }

  // The wheel scrolls the list under the pointer, as a drag would.
  void MouseWheel(Engine& e, const SDL_MouseWheelEvent& wheel) {
    if (wheel.which == SDL_TOUCH_MOUSEID || wheel.y == 0) return;
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    float dy = static_cast<float>(wheel.y) * (wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f);
    for (Element* a = e.PickUi(FromWindow(e, static_cast<float>(mx), static_cast<float>(my))); a; a = a->parent())
      if (auto* sv = a->Get<ScrollView>(); sv && sv->IsLive()) {
        sv->ScrollBy({0, -dy * kWheelStep});
        break;
      }
  }

  // A touch screen's fingers, each given the lowest free engine finger id.
  void Touch(Engine& e, Uint32 type, const SDL_TouchFingerEvent& t) {
    Vec2 p{t.x * e.screen_w(), (1 - t.y) * e.screen_h()};
    auto it = touches.find(t.fingerId);
    if (type == SDL_FINGERDOWN) {
      if (it != touches.end()) return;
      int id = FreeFingerId();
      touches[t.fingerId] = id;
      Finger(e, InputEvent::FingerDown, id, p);
    } else if (it != touches.end()) {
      int id = it->second;
      if (type == SDL_FINGERUP) touches.erase(it);
      Finger(e, type == SDL_FINGERUP ? InputEvent::FingerUp : InputEvent::FingerMove, id, p);
    }
  }

  // Keyboard text goes to the field the engine has focused.
  void TrackFocus(Engine& e) {
    if (focused && (!focused_el.Get() || !focused->focused || !focused->IsLive())) {
      focused = nullptr;
      focused_el = ElementRef();
    }
    InputField* f = FocusedField(e, focused, fields);
    if (f && f != focused) {
      // A newly tapped field ends the edit of the one before.
      if (focused && focused_el.Get()) focused->EndEdit();
      focused = f;
      focused_el = f->element();
    }
    bool want = focused != nullptr;
    if (want != text_input) {
      text_input = want;
      if (want)
        SDL_StartTextInput();
      else
        SDL_StopTextInput();
    }
  }
};

SdlBackend::SdlBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SdlBackend::~SdlBackend() = default;

std::unique_ptr<SdlBackend> SdlBackend::Create(Engine& e, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<SdlBackend> {
    if (error) *error = why;
    return nullptr;
  };
  // Touches come as fingers only, and the mouse never pretends to be one.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return fail(std::string("cannot start SDL video: ") + SDL_GetError());
  auto impl = std::make_unique<Impl>();
  impl->ttf = TTF_Init() == 0;
  if (!impl->ttf) Log(std::string("text: cannot start SDL_ttf: ") + TTF_GetError());
  InitImages();

  // The size asked for (the reference portrait by default), shrunk to fit a smaller display.
  int w = e.options().screen_w, h = e.options().screen_h;
  SDL_Rect usable;
#ifdef __EMSCRIPTEN__
  // A page's canvas is exactly the size asked for: the page measured it.
  if (false) {
#else
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && usable.w > 0) {
#endif
    float s = std::min({1.f, usable.h * 0.95f / h, usable.w * 0.95f / w});
    w = std::max(1, static_cast<int>(std::lround(w * s)));
    h = std::max(1, static_cast<int>(std::lround(h * s)));
  }
  impl->window = SDL_CreateWindow("motos", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!impl->window) return fail(std::string("cannot open a window: ") + SDL_GetError());
  impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!impl->renderer) impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
  if (!impl->renderer) return fail(std::string("cannot make a renderer: ") + SDL_GetError());
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(impl->renderer, &info) == 0) impl->vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  SDL_StopTextInput();  // desktops start with it on

  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(impl->renderer, &ow, &oh) == 0 && ow > 0 && oh > 0)
    e.SetScreenSize(ow, oh);
  else
    e.SetScreenSize(w, h);
  impl->drawer = std::make_unique<sdl::SceneDrawer>(impl->renderer);
  impl->audio = std::make_unique<sdl::MixerAudio>();
  return std::unique_ptr<SdlBackend>(new SdlBackend(std::move(impl)));
}

double SdlBackend::BeginFrame(Engine& e) {
  Uint64 now = SDL_GetPerformanceCounter();
  double dt = 1.0 / std::max(1, e.clock().target_fps);
  if (impl_->last != 0) dt = static_cast<double>(now - impl_->last) / static_cast<double>(SDL_GetPerformanceFrequency());
  impl_->last = now;
  dt = std::clamp(dt, 0.0, 0.1);
  impl_->TrackFocus(e);
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) impl_->Event(e, ev);
  return dt;
}

void SdlBackend::Render(Engine& e) {
  impl_->TrackFocus(e);
  impl_->drawer->Draw(e);
  SDL_RenderPresent(impl_->renderer);
}

void SdlBackend::EndFrame(Engine& e) {
#ifdef __EMSCRIPTEN__
  // The browser paces the frames; a sleep here would stall its main thread.
  return;
#endif
  // Paced even when vsync is claimed: software renderers claim it without waiting,
  // and a fast display would run past the frame rate the game asks for.
  int fps = e.clock().target_fps;
  if (fps <= 0) return;
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  double spent = static_cast<double>(SDL_GetPerformanceCounter() - impl_->last) / freq;
  double left = 1.0 / fps - spent;
  if (left > 0.001) SDL_Delay(static_cast<Uint32>(left * 1000));
}

AudioOut& SdlBackend::audio() { return *impl_->audio; }

void SdlBackend::SetPaused(Engine& e, bool on) {
  if (impl_->paused == on) return;
  impl_->paused = on;
  if (impl_->audio) impl_->audio->PauseAll(on);
  e.SendPause(on);
}

void SdlBackend::ShowError(const std::string& title, const std::string& text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), impl_ ? impl_->window : nullptr);
}

void SdlBackend::ShowErrorWithoutWindow(const std::string& title, const std::string& text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
}

bool SdlBackend::OpenLink(const std::string& url) {
  // SDL runs the desktop's opener (xdg-open) without a shell, with the link
  // as one argument, and reports when it found no handler for the scheme.
#ifdef __EMSCRIPTEN__
  // A browser opens a new tab for any link and never says whether the scheme
  // worked: only web pages are handed to it.
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
#endif
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  Log("open link failed: " + url + ": " + SDL_GetError());
  return false;
}

// ---- offscreen ----------------------------------------------------------------

namespace {
// Draws one frame onto a fresh RGB888 surface; the caller frees it.
SDL_Surface* DrawOffscreen(Engine& e, std::string* error, std::vector<ListedElement>* listing = nullptr,
                           bool pixels = true) {
  InitImages();
  TtfScope ttf;
  if (!ttf.ok) LogOnce("ttf-init-shot", std::string("text: cannot start SDL_ttf: ") + TTF_GetError());
  int w = e.screen_w(), h = e.screen_h();
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
  if (!surface) {
    if (error) *error = std::string("cannot make a surface: ") + SDL_GetError();
    return nullptr;
  }
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  if (!r) {
    if (error) *error = std::string("cannot make a software renderer: ") + SDL_GetError();
    SDL_FreeSurface(surface);
    return nullptr;
  }
  {
    sdl::SceneDrawer drawer(r, surface);
    drawer.Draw(e, listing, pixels);
    SDL_RenderFlush(r);
  }
  SDL_DestroyRenderer(r);
  return surface;
}
}  // namespace

bool RenderScreenshot(Engine& e, const std::string& png_path, std::string* error) {
  SDL_Surface* s = DrawOffscreen(e, error);
  if (!s) return false;
  bool ok = IMG_SavePNG(s, png_path.c_str()) == 0;
  if (!ok && error) *error = "cannot write " + png_path + ": " + IMG_GetError();
  SDL_FreeSurface(s);
  return ok;
}

bool ListDrawnElements(Engine& e, std::vector<ListedElement>* out, std::string* error) {
  out->clear();
  SDL_Surface* s = DrawOffscreen(e, error, out, /*pixels=*/false);
  if (!s) return false;
  SDL_FreeSurface(s);
  MarkTappable(e, out);
  return true;
}

bool RenderToSurfacePixels(Engine& e, std::vector<uint32_t>* rgb, int* w, int* h, std::string* error) {
  SDL_Surface* s = DrawOffscreen(e, error);
  if (!s) return false;
  *w = s->w;
  *h = s->h;
  rgb->assign(static_cast<size_t>(s->w) * s->h, 0);
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) (*rgb)[static_cast<size_t>(y) * s->w + x] = row[x] & 0xFFFFFFu;
  }
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  return true;
}

}  // namespace motos
