// Pictures blended straight into a surface by our own code. A turned one in
// one pass: each target row walks only the span whose source point falls
// inside the picture, so the empty corners of the turned box cost nothing and
// no turned surface is made; the source point steps in 16.16 fixed point
// from pixel centres as the renderer's own turn steps, the bilinear mix works
// in 256ths of a pixel (within a few steps of the renderer's). Straight
// tinted, faded or swapped pictures and blended fills use the renderer's own
// arithmetic, so their pixels are its own.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/sdl/sdl_internal.h"

namespace motos::sdl {

namespace {

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Narrows [i0, i1) to the i with lo <= a + b * i < hi.
void Narrow(int64_t a, int64_t b, int64_t lo, int64_t hi, int64_t& i0, int64_t& i1) {
  if (b == 0) {
    if (a < lo || a >= hi) i1 = i0;
    return;
  }
  if (b > 0) {
    i0 = std::max(i0, CeilDiv(lo - a, b));
    i1 = std::min(i1, CeilDiv(hi - a, b));
  } else {
    i0 = std::max(i0, FloorDiv(a - hi, -b) + 1);
    i1 = std::min(i1, FloorDiv(a - lo, -b) + 1);
  }
}

// x * y / 255 rounded down, for bytes x and y: a row per x.
using ByteProducts = std::array<std::array<uint8_t, 256>, 256>;
const ByteProducts& Products() {
  static const ByteProducts table = [] {
    ByteProducts t{};
    for (uint32_t x = 0; x < 256; ++x)
      for (uint32_t y = 0; y < 256; ++y) t[x][y] = static_cast<uint8_t>(x * y / 255);
    return t;
  }();
  return table;
}

#if defined(__SSE2__)
// x / 255 rounded down, for x up to 255 * 255, in each 16-bit lane.
inline __m128i Div255(__m128i x) {
  const __m128i one = _mm_set1_epi16(1);
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
}
// Two pixels' channels (16-bit lanes) tinted and blended over two target
// pixels': the scalar blend's products, each rounded down the same way.
inline __m128i TintTwo(__m128i s, __m128i d, __m128i m) {
  s = Div255(_mm_mullo_epi16(s, m));
  // Each pixel's tinted alpha in all four of its lanes.
  __m128i a = _mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3));
  a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
  const __m128i na = _mm_sub_epi16(_mm_set1_epi16(255), a);
  return _mm_add_epi16(Div255(_mm_mullo_epi16(s, a)), Div255(_mm_mullo_epi16(d, na)));
}
#endif

struct Blender {
  Blender(SDL_Color mod, const SDL_PixelFormat* f)
      : mul(Products()),
        mr(mul[mod.r].data()), mg(mul[mod.g].data()), mb(mul[mod.b].data()), ma(mul[mod.a].data()),
        rs(f->Rshift), gs(f->Gshift), bs(f->Bshift), as(f->Amask ? f->Ashift : -1),
        keep(~(f->Rmask | f->Gmask | f->Bmask | f->Amask)),
        plain((mod.r & mod.g & mod.b & mod.a) == 255 && f->Rshift == 16 && f->Gshift == 8 && f->Bshift == 0),
        opaque(f->Amask),
        wide(f->BytesPerPixel == 4 && f->Rmask == 0x00FF0000u && f->Gmask == 0x0000FF00u &&
             f->Bmask == 0x000000FFu && f->Amask == 0) {
#if defined(__SSE2__)
    m = _mm_set_epi16(mod.a, mod.r, mod.g, mod.b, mod.a, mod.r, mod.g, mod.b);
#endif
  }
  const ByteProducts& mul;
  const uint8_t *mr, *mg, *mb, *ma;  // the tint's products
  int rs, gs, bs, as;  // the target's channel shifts; as < 0: no alpha
  uint32_t keep;       // the target's bits outside its channels
  bool plain;          // no tint, and the target's colours where the source has them
  uint32_t opaque;     // the target's alpha bits, all set
  bool wide;           // the target is 8-bit red, green, blue from bit 16 down, no alpha
#if defined(__SSE2__)
  __m128i m;  // the tint, a channel in each 16-bit lane
#endif

  // Blends one straight-alpha colour over a target pixel: tinted, its colour
  // weighed by its alpha, over the target weighed by the rest, each product
  // rounded down as the renderer's own blend rounds it.
  [[gnu::always_inline]] inline void Put(uint32_t* d, uint32_t r, uint32_t g, uint32_t b, uint32_t a) const {
    a = ma[a];
    if (a == 0) return;
    r = mr[r];
    g = mg[g];
    b = mb[b];
    const uint32_t px = *d;
    uint32_t out = px & keep;
    if (a == 255) {
      out |= (r << rs) | (g << gs) | (b << bs);
      if (as >= 0) out |= 255u << as;
    } else {
      const uint8_t *wa = mul[a].data(), *wn = mul[255 - a].data();
      out |= static_cast<uint32_t>(wa[r] + wn[(px >> rs) & 255]) << rs;
      out |= static_cast<uint32_t>(wa[g] + wn[(px >> gs) & 255]) << gs;
      out |= static_cast<uint32_t>(wa[b] + wn[(px >> bs) & 255]) << bs;
      if (as >= 0) out |= (a + wn[(px >> as) & 255]) << as;
    }
    *d = out;
  }
  [[gnu::always_inline]] inline void Put(uint32_t* d, uint32_t argb) const {
    // An opaque pixel, not tinted, onto a target laid out as the source: as it is.
    if (plain && argb >= 0xFF000000u) {
      *d = (*d & keep) | (argb & 0xFFFFFFu) | opaque;
      return;
    }
#if defined(__SSE2__)
    // The same products worked out side by side, without the tables.
    if (wide) {
      const __m128i zero = _mm_setzero_si128();
      const uint32_t under = *d;
      const __m128i mixed = TintTwo(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(argb)), zero),
                                    _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(under)), zero), m);
      *d = (static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, mixed))) & 0xFFFFFFu) |
           (under & 0xFF000000u);
      return;
    }
#endif
    Put(d, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255, argb >> 24);
  }
#if defined(__SSE2__)
  // Four pixels mixed `ex` 256ths of the way along and `ey` down, each
  // channel as Lerp mixes it, and blended as Put blends; wide targets only.
  [[gnu::always_inline]] inline void PutMix(uint32_t* d, uint32_t c00, uint32_t c01, uint32_t c10, uint32_t c11,
                                            uint32_t ex, uint32_t ey) const {
    const __m128i zero = _mm_setzero_si128();
    auto pair = [&](uint32_t a, uint32_t b) {
      return _mm_unpacklo_epi8(
          _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b))), zero);
    };
    const __m128i left = pair(c00, c10), right = pair(c01, c11);
    const __m128i wx = _mm_set1_epi16(static_cast<short>(ex)), nx = _mm_set1_epi16(static_cast<short>(256 - ex));
    // The upper row in the low four lanes, the lower row in the high four.
    const __m128i rows = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(left, nx), _mm_mullo_epi16(right, wx)), 8);
    const __m128i lower = _mm_unpackhi_epi64(rows, rows);
    const __m128i wy = _mm_set1_epi16(static_cast<short>(ey)), ny = _mm_set1_epi16(static_cast<short>(256 - ey));
    const __m128i c = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(rows, ny), _mm_mullo_epi16(lower, wy)), 8);
    if (_mm_extract_epi16(c, 3) == 0) return;  // nothing of it shows
    const uint32_t under = *d;
    const __m128i mixed = TintTwo(c, _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(under)), zero), m);
    *d = (static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, mixed))) & 0xFFFFFFu) |
         (under & 0xFF000000u);
  }
#endif
};

// Two pixels mixed, `w` 256ths of the way from `c0` to `c1`: all four
// channels at once, two in each half of the word.
inline uint32_t Lerp(uint32_t c0, uint32_t c1, uint32_t w) {
  const uint32_t rb = (((c0 & 0x00FF00FFu) * (256 - w) + (c1 & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
  const uint32_t ag = (((c0 >> 8) & 0x00FF00FFu) * (256 - w) + ((c1 >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
  return rb | ag;
}

// One row's span of a bilinear turn.
template <bool kFlipX, bool kFlipY>
void SmoothSpan(const uint32_t* src, int w, int h, uint32_t* d, int64_t i0, int64_t i1, int sdx, int sdy, int icos,
                int isin, const Blender& bl) {
  // Mirrored, a pixel mixes with the same neighbours the other way round.
  constexpr int ox = kFlipX ? 1 : 0, nx = 1 - ox;
  const int oy = kFlipY ? w : 0, ny = w - oy;
  const int sw = w - 1, sh = h - 1;
  uint32_t last_src = 0, last_dst = 0, last_out = 0;
  for (int64_t i = i0; i < i1; ++i, sdx += icos, sdy += isin) {
    int sx = sdx >> 16, sy = sdy >> 16;
    if constexpr (kFlipX) sx = sw - sx;
    if constexpr (kFlipY) sy = sh - sy;
    const uint32_t* p = src + sy * w + sx;
    const uint32_t c00 = p[ox + oy], c01 = p[nx + oy], c10 = p[ox + ny], c11 = p[nx + ny];
    if (((c00 | c01 | c10 | c11) >> 24) == 0) continue;
    // Inside a flat patch the mix is the patch's colour; over the same
    // target pixel as the last one, the same blend.
    if (c00 == c01 && c00 == c10 && c00 == c11) {
      const uint32_t under = d[i];
      if (c00 == last_src && under == last_dst) {
        d[i] = last_out;
        continue;
      }
      bl.Put(d + i, c00);
      last_src = c00;
      last_dst = under;
      last_out = d[i];
      continue;
    }
    // Mixed along the row, then between the rows, in 256ths of a pixel.
    const uint32_t ex = static_cast<uint32_t>(sdx & 0xffff) >> 8, ey = static_cast<uint32_t>(sdy & 0xffff) >> 8;
#if defined(__SSE2__)
    if (bl.wide) {
      bl.PutMix(d + i, c00, c01, c10, c11, ex, ey);
      continue;
    }
#endif
    const uint32_t c = Lerp(Lerp(c00, c01, ex), Lerp(c10, c11, ex), ey);
    if (c >> 24) bl.Put(d + i, c);
  }
}

}  // namespace

std::vector<std::pair<int, int>> OpaqueRows(const uint32_t* px, int w, int h) {
  std::vector<std::pair<int, int>> rows(static_cast<std::size_t>(std::max(h, 0)), {0, 0});
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = px + static_cast<std::size_t>(y) * w;
    int first = 0, end = w;
    while (first < w && !(row[first] >> 24)) ++first;
    while (end > first && !(row[end - 1] >> 24)) --end;
    rows[y] = {first, end};
  }
  return rows;
}

bool CanTurnOnto(const SDL_Surface* s) {
  if (!s || !s->pixels || !s->format || s->format->BytesPerPixel != 4) return false;
  const SDL_PixelFormat* f = s->format;
  auto byte = [](Uint32 mask, Uint8 shift) { return mask == (0xFFu << shift) && shift % 8 == 0; };
  return byte(f->Rmask, f->Rshift) && byte(f->Gmask, f->Gshift) && byte(f->Bmask, f->Bshift) &&
         (f->Amask == 0 || byte(f->Amask, f->Ashift));
}

void TurnBlend(const TurnPicture& pic, SDL_Surface* dst, const SDL_Rect& clip, int x, int y, double angle,
               SDL_FPoint center, bool flip_x, bool flip_y, bool smooth, SDL_Color mod) {
  const int w = pic.w, h = pic.h;
  if (w <= 0 || h <= 0 || !pic.px || mod.a == 0) return;
  // The box the turned picture covers: its corner pixels' centres turned,
  // widened to whole pixels.
  const double rad = angle * (M_PI / 180.0), sn = std::sin(rad), cs = std::cos(rad);
  double xs[4], ys[4];
  const double px[4] = {0.5, w - 0.5, 0.5, w - 0.5}, py[4] = {0.5, 0.5, h - 0.5, h - 0.5};
  for (int i = 0; i < 4; ++i) {
    const double sx = px[i] - center.x, sy = py[i] - center.y;
    xs[i] = cs * sx - sn * sy + center.x;
    ys[i] = sn * sx + cs * sy + center.y;
  }
  int bx = static_cast<int>(std::floor(std::min({xs[0], xs[1], xs[2], xs[3]})));
  int by = static_cast<int>(std::floor(std::min({ys[0], ys[1], ys[2], ys[3]})));
  int bw = static_cast<int>(std::ceil(std::max({xs[0], xs[1], xs[2], xs[3]}))) - bx;
  int bh = static_cast<int>(std::ceil(std::max({ys[0], ys[1], ys[2], ys[3]}))) - by;
  // A quarter turn moves whole pixels.
  int quarter = -1;
  if (static_cast<int>(angle / 90) == angle / 90) {
    quarter = static_cast<int>(angle / 90) % 4;
    if (quarter < 0) quarter += 4;
    if (quarter & 1) {
      bw = h;
      bh = w;
    } else {
      bw = w;
      bh = h;
    }
  }
  // The target rectangle drawn, cut to the clip and the surface.
  const int X0 = x + bx, Y0 = y + by;
  const int cx0 = std::max({X0, clip.x, 0}), cy0 = std::max({Y0, clip.y, 0});
  const int cx1 = std::min({X0 + bw, clip.x + clip.w, dst->w}), cy1 = std::min({Y0 + bh, clip.y + clip.h, dst->h});
  if (cx1 <= cx0 || cy1 <= cy0) return;

  const SDL_PixelFormat* f = dst->format;
  const Blender bl(mod, f);
  if (SDL_MUSTLOCK(dst)) SDL_LockSurface(dst);
  auto row_of = [&](int ty) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + ty * dst->pitch);
  };
  const uint32_t* src = pic.px;

  if (quarter >= 0) {
    for (int ty = cy0; ty < cy1; ++ty) {
      uint32_t* d = row_of(ty);
      const int j = ty - Y0;
      for (int tx = cx0; tx < cx1; ++tx) {
        const int i = tx - X0;
        int sx, sy;
        switch (quarter) {
          case 0: sx = i, sy = j; break;
          case 1: sx = j, sy = h - 1 - i; break;
          case 2: sx = w - 1 - i, sy = h - 1 - j; break;
          default: sx = w - 1 - j, sy = i; break;
        }
        if (flip_x) sx = w - 1 - sx;
        if (flip_y) sy = h - 1 - sy;
        const uint32_t p = src[sy * w + sx];
        if (p >> 24) bl.Put(d + tx, p);
      }
    }
  } else {
    // The source point of a target pixel, stepping by the turn's sine and
    // cosine along a row.
    const int isin = static_cast<int>(-sn * 65536.0), icos = static_cast<int>(cs * 65536.0);
    const int fcx = static_cast<int>(center.x * 65536.0), fcy = static_cast<int>(center.y * 65536.0);
    const int fp_half = 1 << 15;
    // Bilinear mixes a pixel with its right and lower neighbours, so the
    // last column and row start no sample (on the mirrored side, the first).
    int64_t lox = 0, hix = int64_t{w} << 16, loy = 0, hiy = int64_t{h} << 16;
    if (smooth) {
      if (flip_x) lox = int64_t{1} << 16; else hix = int64_t{w - 1} << 16;
      if (flip_y) loy = int64_t{1} << 16; else hiy = int64_t{h - 1} << 16;
    }
    // Where the picture has rows that show, nothing past their box is drawn:
    // a sample there mixes only see-through pixels.
    if (pic.rows) {
      int bx0 = w, bx1 = 0, by0 = h, by1 = 0;
      for (int y = 0; y < h; ++y)
        if (pic.rows[y].second > pic.rows[y].first) {
          bx0 = std::min(bx0, pic.rows[y].first);
          bx1 = std::max(bx1, pic.rows[y].second);
          by0 = std::min(by0, y);
          by1 = y + 1;
        }
      if (bx1 <= bx0) return;
      const int reach = smooth ? 1 : 0;  // a bilinear sample also reads the next pixel
      auto narrow = [](int64_t& lo, int64_t& hi, int n, int b0, int b1, bool flip, int reach) {
        const int64_t from = flip ? n - b1 : b0 - reach, to = flip ? n - b0 + reach : b1;
        lo = std::max(lo, from << 16);
        hi = std::min(hi, to << 16);
      };
      narrow(lox, hix, w, bx0, bx1, flip_x, reach);
      narrow(loy, hiy, h, by0, by1, flip_y, reach);
    }
    const int sw = w - 1, sh = h - 1;
    for (int ty = cy0; ty < cy1; ++ty) {
      const double src_x = bx + 0.5 - center.x;
      const double src_y = by + (ty - Y0) + 0.5 - center.y;
      const int sdx0 = static_cast<int>((icos * src_x - isin * src_y) + fcx - fp_half);
      const int sdy0 = static_cast<int>((isin * src_x + icos * src_y) + fcy - fp_half);
      int64_t i0 = cx0 - X0, i1 = cx1 - X0;
      Narrow(sdx0, icos, lox, hix, i0, i1);
      Narrow(sdy0, isin, loy, hiy, i0, i1);
      if (i1 <= i0) continue;
      uint32_t* d = row_of(ty) + X0;
      int sdx = sdx0 + static_cast<int>(i0) * icos, sdy = sdy0 + static_cast<int>(i0) * isin;
      if (smooth) {
        using Span =
            void (*)(const uint32_t*, int, int, uint32_t*, int64_t, int64_t, int, int, int, int, const Blender&);
        static constexpr Span kSpans[4] = {SmoothSpan<false, false>, SmoothSpan<true, false>, SmoothSpan<false, true>,
                                           SmoothSpan<true, true>};
        kSpans[(flip_x ? 1 : 0) + (flip_y ? 2 : 0)](src, w, h, d, i0, i1, sdx, sdy, icos, isin, bl);
      } else {
        for (int64_t i = i0; i < i1; ++i, sdx += icos, sdy += isin) {
          int sx = sdx >> 16, sy = sdy >> 16;
          if (flip_x) sx = sw - sx;
          if (flip_y) sy = sh - sy;
          const uint32_t p = src[sy * w + sx];
          if (p >> 24) bl.Put(d + i, p);
        }
      }
    }
  }
  if (SDL_MUSTLOCK(dst)) SDL_UnlockSurface(dst);
}

#if defined(__SSE2__)
namespace {
// The first n pixels of a row (but fewer than four) onto a target of 8-bit
// red, green, blue from bit 16 down and no alpha (its top byte kept), four
// at a time; returns how many were done. A see-through pixel gives back the
// target and an opaque one its own colour, as the scalar blend gives them.
int TintSpan(const uint32_t* s, uint32_t* d, int n, SDL_Color mod) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i m = _mm_set_epi16(mod.a, mod.r, mod.g, mod.b, mod.a, mod.r, mod.g, mod.b);
  const __m128i top = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int tx = 0;
  for (; tx + 4 <= n; tx += 4) {
    const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + tx));
    // Nothing of the four shows: the target stays.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sp, top), zero)) == 0xFFFF) continue;
    const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + tx));
    const __m128i lo = TintTwo(_mm_unpacklo_epi8(sp, zero), _mm_unpacklo_epi8(dp, zero), m);
    const __m128i hi = TintTwo(_mm_unpackhi_epi8(sp, zero), _mm_unpackhi_epi8(dp, zero), m);
    const __m128i out = _mm_andnot_si128(top, _mm_packus_epi16(lo, hi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + tx), _mm_or_si128(out, _mm_and_si128(dp, top)));
  }
  return tx;
}

// Each 32-bit lane of x times the byte in the low half and in the high
// half of b's lane, modulo 2^32, as a 32-bit multiply gives it.
inline __m128i MulBytes(__m128i x, __m128i b) {
  return _mm_add_epi32(_mm_mullo_epi16(x, b), _mm_slli_epi32(_mm_mulhi_epu16(x, b), 16));
}

// The first n pixels of a row (but fewer than four) of a plain picture onto
// the target, four at a time, with the scalar blend's word arithmetic lane
// for lane; returns how many were done.
int SwappedSpan(const uint32_t* s, uint32_t* d, int n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi32(255);
  const __m128i rb_mask = _mm_set1_epi32(0x00FF00FF), g_mask = _mm_set1_epi32(0x0000FF00);
  int tx = 0;
  for (; tx + 4 <= n; tx += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + tx));
    const __m128i a = _mm_srli_epi32(p, 24);
    const __m128i none = _mm_cmpeq_epi32(a, zero), opaque = _mm_cmpeq_epi32(a, full);
    if (_mm_movemask_epi8(none) == 0xFFFF) continue;
    const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + tx));
    const __m128i aa = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    const __m128i rb = _mm_and_si128(under, rb_mask), g = _mm_and_si128(under, g_mask);
    const __m128i out_rb = _mm_and_si128(
        _mm_add_epi32(rb, _mm_srli_epi32(MulBytes(_mm_sub_epi32(_mm_and_si128(p, rb_mask), rb), aa), 8)), rb_mask);
    const __m128i out_g = _mm_and_si128(
        _mm_add_epi32(g, _mm_srli_epi32(MulBytes(_mm_sub_epi32(_mm_and_si128(p, g_mask), g), aa), 8)), g_mask);
    const __m128i out_a = _mm_add_epi32(
        a, _mm_srli_epi32(_mm_mullo_epi16(_mm_srli_epi32(under, 24), _mm_sub_epi32(full, a)), 8));
    const __m128i mixed = _mm_or_si128(_mm_or_si128(out_rb, out_g), _mm_slli_epi32(out_a, 24));
    const __m128i out = _mm_or_si128(_mm_or_si128(_mm_and_si128(none, under), _mm_and_si128(opaque, p)),
                                     _mm_andnot_si128(_mm_or_si128(none, opaque), mixed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + tx), out);
  }
  return tx;
}
}  // namespace
#endif

namespace {

// Calls row(d, s, from, to) for each row of `pic` drawn at x,y that lies
// inside the clip and the surface: the target row, the picture's row (both
// indexed by target column, s less x), and the target columns that show.
template <class Row>
void ForEachShownRow(const TurnPicture& pic, SDL_Surface* dst, const SDL_Rect& clip, int x, int y, Row&& row) {
  const int cx0 = std::max({x, clip.x, 0}), cy0 = std::max({y, clip.y, 0});
  const int cx1 = std::min({x + pic.w, clip.x + clip.w, dst->w}), cy1 = std::min({y + pic.h, clip.y + clip.h, dst->h});
  if (cx1 <= cx0 || cy1 <= cy0) return;
  if (SDL_MUSTLOCK(dst)) SDL_LockSurface(dst);
  for (int ty = cy0; ty < cy1; ++ty) {
    uint32_t* d = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + ty * dst->pitch);
    const uint32_t* s = pic.px + static_cast<std::size_t>(ty - y) * pic.w;
    int from = cx0, to = cx1;
    if (pic.rows) {
      from = std::max(from, x + pic.rows[ty - y].first);
      to = std::min(to, x + pic.rows[ty - y].second);
    }
    row(d, s, from, to);
  }
  if (SDL_MUSTLOCK(dst)) SDL_UnlockSurface(dst);
}

}  // namespace

void TintBlend(const TurnPicture& pic, SDL_Surface* dst, const SDL_Rect& clip, int x, int y, SDL_Color mod) {
  if (!pic.px || pic.w <= 0 || pic.h <= 0 || mod.a == 0) return;
  const SDL_PixelFormat* f = dst->format;
  const Blender bl(mod, f);
#if defined(__SSE2__)
  const bool wide = f->BytesPerPixel == 4 && f->Rmask == 0x00FF0000u && f->Gmask == 0x0000FF00u &&
                    f->Bmask == 0x000000FFu && f->Amask == 0;
#endif
  ForEachShownRow(pic, dst, clip, x, y, [&](uint32_t* d, const uint32_t* s, int from, int to) {
#if defined(__SSE2__)
    if (wide && to - from >= 4) from += TintSpan(s + (from - x), d + from, to - from, mod);
#endif
    // A stretched middle or a flat patch over a flat background repeats the
    // same pixel over the same pixel: its blend is worked out once.
    uint32_t last_src = 0, last_dst = 0, last_out = 0;
    for (int tx = from; tx < to; ++tx) {
      const uint32_t p = s[tx - x];
      if (!(p >> 24)) continue;
      const uint32_t under = d[tx];
      if (p == last_src && under == last_dst) {
        d[tx] = last_out;
        continue;
      }
      bl.Put(d + tx, p);
      last_src = p;
      last_dst = under;
      last_out = d[tx];
    }
  });
}

void SwappedBlend(const TurnPicture& pic, SDL_Surface* dst, const SDL_Rect& clip, int x, int y) {
  if (!pic.px || pic.w <= 0 || pic.h <= 0) return;
  ForEachShownRow(pic, dst, clip, x, y, [&](uint32_t* d, const uint32_t* s, int from, int to) {
#if defined(__SSE2__)
    if (to - from >= 4) from += SwappedSpan(s + (from - x), d + from, to - from);
#endif
    uint32_t last_src = 0, last_dst = 0, last_out = 0;
    for (int tx = from; tx < to; ++tx) {
      const uint32_t p = s[tx - x], a = p >> 24;
      if (!a) continue;
      if (a == 255) {
        d[tx] = 0xFF000000u | p;
        continue;
      }
      const uint32_t under = d[tx];
      if (p == last_src && under == last_dst) {
        d[tx] = last_out;
        continue;
      }
      // Red and blue together, then green, in 256ths; the target's alpha
      // kept as the renderer keeps it.
      const uint32_t rb = under & 0x00FF00FFu, g = under & 0x0000FF00u;
      const uint32_t out_rb = (rb + (((p & 0x00FF00FFu) - rb) * a >> 8)) & 0x00FF00FFu;
      const uint32_t out_g = (g + (((p & 0x0000FF00u) - g) * a >> 8)) & 0x0000FF00u;
      const uint32_t out_a = a + ((under >> 24) * (a ^ 0xFFu) >> 8);
      d[tx] = out_rb | out_g | (out_a << 24);
      last_src = p;
      last_dst = under;
      last_out = d[tx];
    }
  });
}

bool FillBlend(SDL_Surface* dst, const SDL_Rect& clip, const SDL_Rect& rect, SDL_Color col) {
  const SDL_PixelFormat* f = dst->format;
  if (f->BytesPerPixel != 4 || f->Rmask != 0x00FF0000u || f->Gmask != 0x0000FF00u || f->Bmask != 0x000000FFu ||
      f->Amask != 0)
    return false;
  const int x0 = std::max({rect.x, clip.x, 0}), y0 = std::max({rect.y, clip.y, 0});
  const int x1 = std::min({rect.x + rect.w, clip.x + clip.w, dst->w});
  const int y1 = std::min({rect.y + rect.h, clip.y + clip.h, dst->h});
  if (x1 <= x0 || y1 <= y0) return true;
  // The colour weighed by its alpha once, the target by the rest per pixel.
  const uint32_t inva = 255u - col.a;
  const uint32_t r = col.r * col.a / 255u, g = col.g * col.a / 255u, b = col.b * col.a / 255u;
  const uint8_t* wn = Products()[inva].data();
  if (SDL_MUSTLOCK(dst)) SDL_LockSurface(dst);
  for (int y = y0; y < y1; ++y) {
    uint32_t* d = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + y * dst->pitch);
    uint32_t last_dst = 0, last_out = 0;
    bool have = false;
    for (int x = x0; x < x1; ++x) {
      const uint32_t under = d[x];
      if (have && under == last_dst) {
        d[x] = last_out;
        continue;
      }
      const uint32_t out =
          (wn[(under >> 16) & 255] + r) << 16 | (wn[(under >> 8) & 255] + g) << 8 | (wn[under & 255] + b);
      d[x] = out;
      last_dst = under;
      last_out = out;
      have = true;
    }
  }
  if (SDL_MUSTLOCK(dst)) SDL_UnlockSurface(dst);
  return true;
}

}  // namespace motos::sdl
