// Our own turn-and-blend against SDL's software renderer turning the same
// picture onto the same background: at many angles, mirrored either way,
// both filters, tinted and faded, cut by a clip and by the surface's edges.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/sdl/sdl_internal.h"
#include "tests/drawn_twice.h"

namespace motos {
namespace {

constexpr int kW = 160, kH = 120;
constexpr uint32_t kBg = 0x204060;

// A picture with hard and soft edges, see-through parts (some with colour
// left in them), a one-pixel line and colours that differ across it, so a
// turn, a mirror or a filter shows in its pixels.
std::vector<uint32_t> Pattern(int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t a = 0, r = 0, g = 0, b = 0;
      if (x >= 2 && x < w / 2 && y >= 3 && y < h - 2) a = 255, r = 224, g = 48, b = 16;  // hard block
      const int dx = x - 3 * w / 4, dy = y - h / 2, d2 = dx * dx + dy * dy, rr = (h / 3) * (h / 3);
      if (d2 < rr) a = 255 - 200 * d2 / rr, r = 32, g = 192, b = 240;  // soft disc
      if (y == h / 3) a = 230, r = g = b = 255;                            // a thin line
      if (a == 0 && (x + y) % 5 == 0) r = 250, g = 250, b = 10;          // colour under nothing
      px[static_cast<size_t>(y) * w + x] = a << 24 | r << 16 | g << 8 | b;
    }
  return px;
}

struct Canvas {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
  ~Canvas() { SDL_FreeSurface(s); }
  // The renderer leaves its clip on the surface: filled past it.
  void Clear() {
    SDL_SetClipRect(s, nullptr);
    SDL_FillRect(s, nullptr, kBg);
  }
  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> v(static_cast<size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        v[static_cast<size_t>(y) * kW + x] =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x] & 0xFFFFFFu;
    return v;
  }
};

TEST(OwnTurn, StaysWithinARoundingOfTheRenderersTurn) {
  const int pw = 45, ph = 31;
  std::vector<uint32_t> pattern = Pattern(pw, ph);
  Canvas theirs, ours;
  ASSERT_TRUE(theirs.s && ours.s) << SDL_GetError();
  ASSERT_TRUE(sdl::CanTurnOnto(ours.s));
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(theirs.s);
  ASSERT_NE(r, nullptr) << SDL_GetError();
  SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormatFrom(pattern.data(), pw, ph, 32, pw * 4, SDL_PIXELFORMAT_ARGB8888);
  SDL_Texture* tex = SDL_CreateTextureFromSurface(r, pic);
  ASSERT_NE(tex, nullptr) << SDL_GetError();
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);

  // Its see-through margins, which the turn skips.
  const std::vector<std::pair<int, int>> rows = sdl::OpaqueRows(pattern.data(), pw, ph);
  const double angles[] = {0, 90, 180, -90, 270, 0.02, 7.3, 33.3, 45, 61.7, 133.7, 200.5, -12.5, 359.4};
  const SDL_Color tints[] = {{255, 255, 255, 255}, {77, 200, 128, 255}, {255, 255, 255, 140}, {30, 255, 90, 60}};
  struct Place {
    const char* what;
    int x, y;
    bool clip;
  } places[] = {
      {"inside", 55, 45, false},
      {"cut by the left and top edges", -20, -12, false},
      {"cut by the right and bottom edges", kW - 25, kH - 14, false},
      {"cut by a clip rectangle", 55, 45, true},
  };
  const SDL_Rect clip{62, 40, 30, 26};
  double sum = 0;
  long drawn = 0;
  for (bool smooth : {true, false})
    for (int flip : {0, 1, 2, 3})
      for (double angle : angles)
        for (const SDL_Color& tint : tints)
          for (const Place& at : places) {
            if (angle == 0 && flip == 0) continue;  // not a turn: the renderer copies it straight
            SDL_SetTextureScaleMode(tex, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
            SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
            SDL_SetTextureAlphaMod(tex, tint.a);
            theirs.Clear();
            ours.Clear();
            SDL_RenderSetClipRect(r, at.clip ? &clip : nullptr);
            const SDL_Rect dst{at.x, at.y, pw, ph};
            ASSERT_EQ(SDL_RenderCopyEx(r, tex, nullptr, &dst, angle, nullptr, static_cast<SDL_RendererFlip>(flip)), 0);
            SDL_RenderFlush(r);
            sdl::TurnBlend({pattern.data(), pw, ph, rows.data()}, ours.s, at.clip ? clip : SDL_Rect{0, 0, kW, kH},
                           at.x, at.y, angle, {pw / 2.f, ph / 2.f}, flip & 1, flip & 2, smooth, tint);
            const PixelGap g = Gap(theirs.Pixels(), ours.Pixels(), kW, kH, kBg);
            const std::string what = std::string(smooth ? "bilinear" : "nearest") + ", flip " + std::to_string(flip) +
                                     ", " + std::to_string(angle) + " degrees, tint " + std::to_string(tint.r) + "/" +
                                     std::to_string(tint.g) + "/" + std::to_string(tint.b) + "/" +
                                     std::to_string(tint.a) + ", " + at.what;
            ASSERT_GT(g.drawn, 0) << what;
            // The same points are sampled, mixed in 256ths of a pixel rather
            // than 65536ths, and blended with another rounding (not tinted,
            // SDL's blitter divides by 256 and rounds each half down): a few
            // steps on a translucent pixel, about one on average where the
            // picture is mostly soft edges, well under one over all of it.
            EXPECT_LE(g.largest, 4) << what;
            EXPECT_LT(g.mean, 1.5) << what;
            sum += g.mean * static_cast<double>(g.drawn);
            drawn += g.drawn;
            EXPECT_EQ(g.stray, 0) << what;
          }
  EXPECT_LT(sum / static_cast<double>(drawn), 0.25) << "over all the cases";
  SDL_DestroyTexture(tex);
  SDL_FreeSurface(pic);
  SDL_DestroyRenderer(r);
}

// A straight picture tinted or faded, or plain and stored with red and blue
// the other way round, and a blended fill: our blend gives SDL's own pixels.
TEST(OwnTurn, TintedBlendIsTheRenderersOwn) {
  const int pw = 45, ph = 31;
  std::vector<uint32_t> pattern = Pattern(pw, ph);
  Canvas theirs, ours;
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(theirs.s);
  ASSERT_NE(r, nullptr) << SDL_GetError();
  SDL_Surface* pic = SDL_CreateRGBSurfaceWithFormatFrom(pattern.data(), pw, ph, 32, pw * 4, SDL_PIXELFORMAT_ARGB8888);
  SDL_Texture* tex = SDL_CreateTextureFromSurface(r, pic);
  ASSERT_NE(tex, nullptr) << SDL_GetError();
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  const SDL_Color tints[] = {{77, 200, 128, 255}, {255, 255, 255, 140}, {30, 255, 90, 60}, {255, 254, 255, 255}};
  const SDL_Rect clip{62, 40, 30, 26};
  const struct {
    int x, y;
    bool clip;
  } places[] = {{55, 45, false}, {-20, -12, false}, {kW - 25, kH - 14, false}, {55, 45, true}};
  for (const SDL_Color& tint : tints)
    for (const auto& at : places) {
      SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
      SDL_SetTextureAlphaMod(tex, tint.a);
      theirs.Clear();
      ours.Clear();
      SDL_RenderSetClipRect(r, at.clip ? &clip : nullptr);
      const SDL_Rect dst{at.x, at.y, pw, ph};
      ASSERT_EQ(SDL_RenderCopy(r, tex, nullptr, &dst), 0);
      SDL_RenderFlush(r);
      sdl::TintBlend({pattern.data(), pw, ph}, ours.s, at.clip ? clip : SDL_Rect{0, 0, kW, kH}, at.x, at.y, tint);
      const PixelGap g = Gap(theirs.Pixels(), ours.Pixels(), kW, kH, kBg);
      EXPECT_GT(g.drawn, 0);
      EXPECT_EQ(g.largest, 0) << "tint " << int(tint.r) << "/" << int(tint.g) << "/" << int(tint.b) << "/"
                              << int(tint.a) << " at " << at.x << ", " << at.y << (at.clip ? ", clipped" : "");
    }
  // Not tinted, a picture stored with red and blue the other way round.
  SDL_Surface* swapped = SDL_ConvertSurfaceFormat(pic, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_Texture* swapped_tex = SDL_CreateTextureFromSurface(r, swapped);
  ASSERT_NE(swapped_tex, nullptr) << SDL_GetError();
  Uint32 format = 0;
  SDL_QueryTexture(swapped_tex, &format, nullptr, nullptr, nullptr);
  ASSERT_EQ(format, SDL_PIXELFORMAT_ABGR8888);
  SDL_SetTextureBlendMode(swapped_tex, SDL_BLENDMODE_BLEND);
  for (const auto& at : places) {
    theirs.Clear();
    ours.Clear();
    SDL_RenderSetClipRect(r, at.clip ? &clip : nullptr);
    const SDL_Rect dst{at.x, at.y, pw, ph};
    ASSERT_EQ(SDL_RenderCopy(r, swapped_tex, nullptr, &dst), 0);
    SDL_RenderFlush(r);
    sdl::SwappedBlend({pattern.data(), pw, ph}, ours.s, at.clip ? clip : SDL_Rect{0, 0, kW, kH}, at.x, at.y);
    const PixelGap g = Gap(theirs.Pixels(), ours.Pixels(), kW, kH, kBg);
    EXPECT_GT(g.drawn, 0);
    EXPECT_EQ(g.largest, 0) << "not tinted, at " << at.x << ", " << at.y << (at.clip ? ", clipped" : "");
  }
  // A blended fill.
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  for (const SDL_Color& tint : tints)
    for (const auto& at : places) {
      theirs.Clear();
      ours.Clear();
      // Something under it, so the blend has more than one colour to meet.
      for (Canvas* c : {&theirs, &ours}) {
        const SDL_Rect stripe{0, 50, kW, 9};
        SDL_FillRect(c->s, &stripe, 0xC08020);
      }
      SDL_RenderSetClipRect(r, at.clip ? &clip : nullptr);
      const SDL_Rect dst{at.x, at.y, pw, ph};
      SDL_SetRenderDrawColor(r, tint.r, tint.g, tint.b, tint.a);
      ASSERT_EQ(SDL_RenderFillRect(r, &dst), 0);
      SDL_RenderFlush(r);
      ASSERT_TRUE(sdl::FillBlend(ours.s, at.clip ? clip : SDL_Rect{0, 0, kW, kH}, dst, tint));
      const PixelGap g = Gap(theirs.Pixels(), ours.Pixels(), kW, kH, kBg);
      EXPECT_GT(g.drawn, 0);
      EXPECT_EQ(g.largest, 0) << "fill " << int(tint.r) << "/" << int(tint.g) << "/" << int(tint.b) << "/"
                              << int(tint.a) << " at " << at.x << ", " << at.y << (at.clip ? ", clipped" : "");
    }
  SDL_DestroyTexture(swapped_tex);
  SDL_FreeSurface(swapped);
  SDL_DestroyTexture(tex);
  SDL_FreeSurface(pic);
  SDL_DestroyRenderer(r);
}

}  // namespace
}  // namespace motos
