// Two hidden software windows drawing the same scene, one drawer with its
// caches and one without, read back after every drawing: the caches must
// never show in the pixels.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine.h"
#include "platform/sdl/sdl_internal.h"

namespace motos {

struct DrawnTwice {
  struct Out {
    SDL_Window* win = nullptr;
    SDL_Renderer* r = nullptr;
    std::unique_ptr<sdl::SceneDrawer> drawer;
    std::vector<uint32_t> px;
  };
  Out kept, plain;
  int w, h;

  // Check ready() (and SDL_GetError()) before drawing.
  DrawnTwice(const char* title, int width, int height) : w(width), h(height) {
    for (Out* o : {&kept, &plain}) {
      o->win = SDL_CreateWindow(title, 0, 0, w, h, SDL_WINDOW_HIDDEN);
      if (!o->win) return;
      o->r = SDL_CreateRenderer(o->win, -1, SDL_RENDERER_SOFTWARE);
      if (!o->r) return;
      o->drawer = std::make_unique<sdl::SceneDrawer>(o->r);
      o->px.resize(static_cast<size_t>(w) * h);
    }
  }
  DrawnTwice(const DrawnTwice&) = delete;
  DrawnTwice& operator=(const DrawnTwice&) = delete;
  ~DrawnTwice() {
    for (Out* o : {&kept, &plain}) {
      o->drawer.reset();
      if (o->r) SDL_DestroyRenderer(o->r);
      if (o->win) SDL_DestroyWindow(o->win);
    }
  }

  bool ready() const { return kept.drawer && plain.drawer; }

  // Draws the scene in both windows and reads both back in `format`;
  // false (with SDL_GetError()) when a read-back fails.
  bool Draw(Engine& engine, uint32_t format) {
    for (Out* o : {&kept, &plain}) {
      o->drawer->Draw(engine);
      SDL_RenderFlush(o->r);
      if (SDL_RenderReadPixels(o->r, nullptr, format, o->px.data(), w * 4) != 0) return false;
    }
    return true;
  }
};

}  // namespace motos
