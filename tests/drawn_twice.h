// Two hidden software windows drawing the same scene, one drawer with its
// caches and one without, read back after every drawing: the caches must
// never show in the pixels.
#pragma once
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/engine.h"
#include "platform/sdl/sdl_internal.h"

namespace motos {

// How far two drawings of the same frame (0xRRGGBB words, rows of `w`) lie
// apart: the largest difference of a channel, the mean of each pixel's
// largest difference over the pixels either draws on (those not `bg`), and
// the stray pixels: drawn on in one with nothing of the other within a pixel.
struct PixelGap {
  int largest = 0;
  double mean = 0;
  long drawn = 0, stray = 0;
};
inline PixelGap Gap(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int w, int h, uint32_t bg) {
  PixelGap g;
  double sum = 0;
  auto on = [&](const std::vector<uint32_t>& v, int x, int y) {
    return (v[static_cast<size_t>(y) * w + x] & 0xFFFFFFu) != bg;
  };
  auto near = [&](const std::vector<uint32_t>& v, int x, int y) {
    for (int j = std::max(0, y - 1); j <= std::min(h - 1, y + 1); ++j)
      for (int i = std::max(0, x - 1); i <= std::min(w - 1, x + 1); ++i)
        if (on(v, i, j)) return true;
    return false;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool in_a = on(a, x, y), in_b = on(b, x, y);
      if (!in_a && !in_b) continue;
      ++g.drawn;
      const uint32_t pa = a[static_cast<size_t>(y) * w + x], pb = b[static_cast<size_t>(y) * w + x];
      int d = 0;
      for (int s = 0; s < 24; s += 8)
        d = std::max(d, std::abs(static_cast<int>((pa >> s) & 255) - static_cast<int>((pb >> s) & 255)));
      g.largest = std::max(g.largest, d);
      sum += d;
      if ((in_a && !near(b, x, y)) || (in_b && !near(a, x, y))) ++g.stray;
    }
  g.mean = g.drawn ? sum / g.drawn : 0;
  return g;
}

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
