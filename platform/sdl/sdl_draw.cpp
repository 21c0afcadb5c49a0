// Draws the scene tree: cameras clear and draw world sprites, then the screen
// controls in tree order with their animations, fills and scroll clipping.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/controls.h"
#include "platform/drawn_shape.h"
#include "platform/element_listing.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/panel_stack.h"
#include "platform/sdl/sdl_internal.h"

namespace motos::sdl {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kFaded = 0.4f;
// What a button that does not react looks like.
constexpr Color kDisabledTint{0.784f, 0.784f, 0.784f, 0.502f};

Vec2 Rot(Vec2 v, float deg) { return RotDeg(v, deg); }

float Len(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

struct Clip {
  bool on = false;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // screen pixels, y up
  bool Empty() const { return on && (x1 <= x0 || y1 <= y0); }
  Clip Intersect(const Clip& o) const {
    if (!on) return o;
    if (!o.on) return *this;
    return {true, std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
  bool operator==(const Clip& o) const {
    return on == o.on && (!on || (x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1));
  }
};

Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

TextAlign AlignOf(const std::string& a) {
  if (a == "left") return TextAlign::Left;
  if (a == "right") return TextAlign::Right;
  return TextAlign::Center;
}

}  // namespace

struct SceneDrawer::Impl {
  SDL_Renderer* r;
  ImageCache& images;
  TextLayout text;
  TextureLru text_lru{8u << 20, 512};
  std::unordered_map<std::string, TextFit> fitted;
  // When asked for, what this frame draws (--elements).
  std::vector<ListedElement>* listing = nullptr;
  bool pixels = true;  // false: only the listing, nothing drawn
  std::vector<uint64_t> listed_world;
  float H = 0;  // screen height, for the flip to SDL's y down

  struct WorldItem {
    Element* e;
    SpriteRenderer* sr;
    Aff fx;
    float alpha;
  };
  struct UiItem {
    Element* e;
    Aff fx;
    float alpha;
    Clip clip;
  };
  struct PendingClip {
    uint64_t content;
    Clip rect;
  };
  std::vector<WorldItem> world;
  std::vector<UiItem> ui;
  std::vector<Camera*> cameras;
  Clip current_clip;
  // Shown panels are walked after the rest of their root (see PanelStack).
  PanelStack::Layers layers;
  Element* pass_root = nullptr;

  Impl(SDL_Renderer* ren, ImageCache& im, SDL_Surface* target) : r(ren), images(im), offscreen(target) {
    SDL_RendererInfo info;
    software = SDL_GetRendererInfo(r, &info) == 0 && info.name && std::strcmp(info.name, "software") == 0;
    auto gone = [this](SDL_Texture* t) { ForgetCopiesOf(t); };
    images.OnTextureGone(gone);
    text_lru.OnDestroy(gone);
  }
  ~Impl() {
    images.OnTextureGone(nullptr);
    text_lru.OnDestroy(nullptr);
    DropCopies(true);
  }

  // SDL's software renderer draws a turned picture by scaling it to the
  // drawn size, turning that into a new surface and blending the result; a
  // scaled picture is scaled into a temporary surface and then blended. Both
  // are made again on every draw. A picture drawn the same way in frames
  // running keeps such an intermediate in a texture, made by the same
  // renderer the same way, and only the steps after it are left for each
  // frame. Colour and transparency come in at the blend and are not part of
  // any of them.
  enum class CopyKind : uint8_t {
    kScaled,        // a straight picture at another size: its stretch
    kTurned,        // a turned picture: the turned surface itself
    kTurnedScaled,  // a turned picture's stretch, turned each frame
    kSource,        // a turned picture's stretch as pixels, for our own turn
  };
  struct CopyKey {
    SDL_Texture* tex = nullptr;
    SDL_Rect src{};
    float w = 0, h = 0;  // the drawn size (a turned copy turns about its middle)
    double angle = 0;
    int flip = 0;
    CopyKind kind = CopyKind::kScaled;
    bool operator==(const CopyKey& o) const {
      return tex == o.tex && src.x == o.src.x && src.y == o.src.y && src.w == o.src.w && src.h == o.src.h &&
             w == o.w && h == o.h && angle == o.angle && flip == o.flip && kind == o.kind;
    }
  };
  struct KeptCopy {
    CopyKey key;
    SDL_Texture* made = nullptr;  // null: seen, not kept yet
    std::vector<uint32_t> pixels;  // a source's ARGB8888 pixels
    std::vector<std::pair<int, int>> rows;  // their rows' spans that show
    int ox = 0, oy = 0;           // its corner from the drawn rectangle's whole-pixel corner
    int w = 0, h = 0;
    int frames = 1;     // draws in frames running
    uint64_t used = 0;  // the last frame that drew it
  };
  // Kept copies take at most this many pixels (two screens of 1080x1920).
  static constexpr std::size_t kCopyBudget = 2u * 1080 * 1920;
  // A whole turned copy costs more to make than one turn: it is kept once
  // the same turn has come three frames running (a rider on a straight),
  // not for a turn that changes every frame (a rider in a bend).
  static constexpr int kTurnedAfter = 3;
  std::vector<KeptCopy> copies;
  std::size_t copy_pixels = 0;
  uint64_t frame_no = 0;
  bool copy_on = true;
  bool software = false;
  SDL_Rect clip_px{};  // the renderer's clip rectangle while current_clip is on
  // Our own turn: the surface a renderer made on it draws on (offscreen), and
  // this frame's drawn surface when the turn can draw there.
  SDL_Surface* offscreen = nullptr;
  SDL_Surface* surface = nullptr;
  bool own_turn = true;

  void DropCopy(std::size_t i) {
    if (copies[i].made) {
      SDL_DestroyTexture(copies[i].made);
      copy_pixels -= static_cast<std::size_t>(copies[i].w) * copies[i].h;
    }
    copy_pixels -= copies[i].pixels.size();
    copies[i] = std::move(copies.back());
    copies.pop_back();
  }
  // Drops the copies the last frame did not draw (all with `all`).
  void DropCopies(bool all) {
    for (std::size_t i = copies.size(); i-- > 0;)
      if (all || copies[i].used < frame_no) DropCopy(i);
  }
  void ForgetCopiesOf(SDL_Texture* t) {
    for (std::size_t i = copies.size(); i-- > 0;)
      if (copies[i].key.tex == t) DropCopy(i);
  }

  // The kept copy of `key`, counted as drawn this frame; null the first time.
  KeptCopy* Seen(const CopyKey& key) {
    for (auto& k : copies)
      if (k.key == key) {
        if (k.used != frame_no) ++k.frames;
        k.used = frame_no;
        return &k;
      }
    copies.push_back(KeptCopy{key, nullptr, {}, {}, 0, 0, 0, 0, 1, frame_no});
    return nullptr;
  }

  // The surface this frame is drawn on, when our own turn can draw there.
  SDL_Surface* DrawnSurface() {
#if defined(__ANDROID__) || defined(__IPHONEOS__) || defined(__TVOS__)
    // There the renderer draws nothing while the window is hidden.
    return nullptr;
#else
    if (!software || !own_turn) return nullptr;
    SDL_Surface* s = offscreen;
    if (!s) {
      SDL_Window* win = SDL_RenderGetWindow(r);
      if (!win) return nullptr;
      s = SDL_GetWindowSurface(win);
    }
    int ow = 0, oh = 0;
    if (!CanTurnOnto(s) || SDL_GetRendererOutputSize(r, &ow, &oh) != 0 || ow != s->w || oh != s->h) return nullptr;
    return s;
#endif
  }

  // A new target texture, cleared to transparent and made the render
  // target; null when the renderer cannot give one. *before is the target to
  // go back to.
  SDL_Texture* NewClearedTarget(Uint32 format, int w, int h, SDL_Texture** before) {
    SDL_Texture* t = SDL_CreateTexture(r, format, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!t) return nullptr;
    *before = SDL_GetRenderTarget(r);
    if (SDL_SetRenderTarget(r, t) != 0) {
      SDL_DestroyTexture(t);
      return nullptr;
    }
    SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
    SDL_RenderClear(r);
    return t;
  }

  // While it lives, a texture draws as it is: without blending, tint or
  // fade, so the renderer writes its intermediate unchanged.
  struct DrawnPlain {
    SDL_Texture* tex;
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    Uint8 cr = 255, cg = 255, cb = 255, ca = 255;
    explicit DrawnPlain(SDL_Texture* t) : tex(t) {
      SDL_GetTextureBlendMode(tex, &mode);
      SDL_GetTextureColorMod(tex, &cr, &cg, &cb);
      SDL_GetTextureAlphaMod(tex, &ca);
      SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
      SDL_SetTextureColorMod(tex, 255, 255, 255);
      SDL_SetTextureAlphaMod(tex, 255);
    }
    ~DrawnPlain() {
      SDL_SetTextureBlendMode(tex, mode);
      SDL_SetTextureColorMod(tex, cr, cg, cb);
      SDL_SetTextureAlphaMod(tex, ca);
    }
    DrawnPlain(const DrawnPlain&) = delete;
    DrawnPlain& operator=(const DrawnPlain&) = delete;
  };

  // A turned picture's stretch to its drawn size, made by the renderer as it
  // makes the one it turns, read back as pixels.
  bool MakeSource(KeptCopy& c, bool kept) {
    const CopyKey& k = c.key;
    const int iw = static_cast<int>(k.w), ih = static_cast<int>(k.h);
    const std::size_t px = static_cast<std::size_t>(iw) * ih;
    if (kept && copy_pixels + px > kCopyBudget) return false;
    SDL_Texture* before = nullptr;
    SDL_Texture* t = NewClearedTarget(SDL_PIXELFORMAT_ARGB8888, iw, ih, &before);
    if (!t) return false;
    const SDL_Rect at{0, 0, iw, ih};
    c.pixels.resize(px);
    int ok;
    {
      DrawnPlain plain(k.tex);
      ok = SDL_RenderCopy(r, k.tex, &k.src, &at);
      if (ok == 0) ok = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, c.pixels.data(), iw * 4);
    }
    SDL_SetRenderTarget(r, before);
    SDL_DestroyTexture(t);
    if (ok != 0) {
      c.pixels.clear();
      return false;
    }
    c.w = iw;
    c.h = ih;
    if (kept) copy_pixels += px;
    c.rows = OpaqueRows(c.pixels.data(), iw, ih);
    return true;
  }

  // Draws a turned picture by our own turn-and-blend, straight into the
  // drawn surface; false when it is to be drawn otherwise.
  bool OwnTurn(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst, double angle, int flip, SDL_Color col) {
    if (!surface || SDL_GetRenderTarget(r)) return false;
    float sx = 1, sy = 1;
    SDL_RenderGetScale(r, &sx, &sy);
    if (sx != 1.f || sy != 1.f) return false;
    SDL_Rect vp{};
    SDL_RenderGetViewport(r, &vp);
    if (vp.x != 0 || vp.y != 0) return false;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    if (SDL_GetTextureBlendMode(tex, &mode) != 0 || mode != SDL_BLENDMODE_BLEND) return false;
    // The renderer works from whole pixels of the drawn rectangle.
    const int iw = static_cast<int>(dst.w), ih = static_cast<int>(dst.h);
    if (iw <= 0 || ih <= 0) return false;
    const CopyKey key{tex, src, static_cast<float>(iw), static_cast<float>(ih), 0, 0, CopyKind::kSource};
    KeptCopy once{key, nullptr, {}, {}, 0, 0, 0, 0, 1, frame_no};
    KeptCopy* c = &once;
    if (copy_on) {
      c = Seen(key);
      if (!c) c = &copies.back();
    }
    if (c->pixels.empty() && !MakeSource(*c, copy_on)) return false;
    SDL_ScaleMode scale_mode = SDL_ScaleModeLinear;
    SDL_GetTextureScaleMode(tex, &scale_mode);
    const SDL_Rect clip = current_clip.on ? clip_px : SDL_Rect{0, 0, surface->w, surface->h};
    // What the renderer holds back goes first.
    SDL_RenderFlush(r);
    TurnBlend({c->pixels.data(), c->w, c->h, c->rows.data()}, surface, clip, static_cast<int>(dst.x),
              static_cast<int>(dst.y), angle, {dst.w / 2, dst.h / 2}, (flip & SDL_FLIP_HORIZONTAL) != 0, (flip & SDL_FLIP_VERTICAL) != 0,
              scale_mode != SDL_ScaleModeNearest, col);
    return true;
  }

  // Makes the kept copy's texture as the renderer makes its intermediate.
  bool MakeCopy(KeptCopy& c) {
    const CopyKey& k = c.key;
    int tex_w = 0, tex_h = 0;
    Uint32 format = 0;
    if (SDL_QueryTexture(k.tex, &format, nullptr, &tex_w, &tex_h) != 0) return false;
    SDL_ScaleMode scale_mode = SDL_ScaleModeLinear;
    SDL_GetTextureScaleMode(k.tex, &scale_mode);
    const int iw = static_cast<int>(k.w), ih = static_cast<int>(k.h);
    int cw = iw, ch = ih;
    SDL_FRect at{0, 0, static_cast<float>(iw), static_cast<float>(ih)};
    // A turned picture is turned as it is when it needs no scaling, cutting
    // or conversion, else from a scaled ARGB8888 copy.
    if (k.kind != CopyKind::kScaled &&
        !(SDL_BITSPERPIXEL(format) == 32 && SDL_PIXELLAYOUT(format) == SDL_PACKEDLAYOUT_8888 &&
          SDL_ISPIXELFORMAT_ALPHA(format) && k.src.x == 0 && k.src.y == 0 && k.src.w == tex_w && k.src.h == tex_h &&
          iw == tex_w && ih == tex_h))
      format = SDL_PIXELFORMAT_ARGB8888;
    if (k.kind == CopyKind::kTurned) {
      // Room for the picture turned any way about its middle.
      int side = static_cast<int>(std::ceil(std::hypot(k.w, k.h))) + 4;
      cw = ch = side;
      c.ox = -((side - iw) / 2);
      c.oy = -((side - ih) / 2);
      at = {static_cast<float>(-c.ox), static_cast<float>(-c.oy), k.w, k.h};
    }
    if (cw <= 0 || ch <= 0) return false;
    const std::size_t px = static_cast<std::size_t>(cw) * ch;
    if (copy_pixels + px > kCopyBudget) return false;
    SDL_Texture* before = nullptr;
    SDL_Texture* t = NewClearedTarget(format, cw, ch, &before);
    if (!t) return false;
    // Drawn plain, a stretch is the plain stretch and a turned picture comes
    // out whole, transparency included.
    int ok;
    {
      DrawnPlain plain(k.tex);
      ok = k.kind == CopyKind::kTurned
               ? SDL_RenderCopyExF(r, k.tex, &k.src, &at, k.angle, nullptr, static_cast<SDL_RendererFlip>(k.flip))
               : SDL_RenderCopyF(r, k.tex, &k.src, &at);
    }
    SDL_SetRenderTarget(r, before);
    if (ok != 0) {
      SDL_DestroyTexture(t);
      return false;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, scale_mode);
    c.made = t;
    c.w = cw;
    c.h = ch;
    copy_pixels += px;
    return true;
  }

  // A blended fill of the drawn surface by our own code, with the
  // renderer's arithmetic (the same pixels); false when it is to be drawn as
  // usual.
  bool OwnFill(const SDL_FRect& rc, SDL_Color col) {
    if (!surface || SDL_GetRenderTarget(r)) return false;
    float sx = 1, sy = 1;
    SDL_RenderGetScale(r, &sx, &sy);
    SDL_Rect vp{};
    SDL_RenderGetViewport(r, &vp);
    if (sx != 1.f || sy != 1.f || vp.x != 0 || vp.y != 0) return false;
    // The renderer's whole pixels of the rectangle.
    const SDL_Rect px{static_cast<int>(rc.x), static_cast<int>(rc.y), std::max(static_cast<int>(rc.w), 1),
                      std::max(static_cast<int>(rc.h), 1)};
    const SDL_Rect clip = current_clip.on ? clip_px : SDL_Rect{0, 0, surface->w, surface->h};
    SDL_RenderFlush(r);
    return FillBlend(surface, clip, px, col);
  }

  // Whether our own blend may draw a straight, unscaled picture straight
  // into the drawn surface, with the renderer's own arithmetic, so the pixels
  // are its own: tinted or faded, or plain with red and blue the other way
  // round from the surface's (the renderer blends those in halves too).
  bool OwnTint(SDL_Texture* tex, SDL_Color col) {
    if (!surface || SDL_GetRenderTarget(r)) return false;
    float sx = 1, sy = 1;
    SDL_RenderGetScale(r, &sx, &sy);
    SDL_Rect vp{};
    SDL_RenderGetViewport(r, &vp);
    if (sx != 1.f || sy != 1.f || vp.x != 0 || vp.y != 0) return false;
    Uint32 format = 0;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    if (SDL_QueryTexture(tex, &format, nullptr, nullptr, nullptr) != 0 || SDL_BITSPERPIXEL(format) != 32 ||
        !SDL_ISPIXELFORMAT_ALPHA(format) || SDL_GetTextureBlendMode(tex, &mode) != 0 || mode != SDL_BLENDMODE_BLEND)
      return false;
    if ((col.r & col.g & col.b & col.a) != 255) return true;
    const SDL_PixelFormat* f = surface->format;
    return format == SDL_PIXELFORMAT_ABGR8888 && f->Rmask == 0x00FF0000u && f->Gmask == 0x0000FF00u &&
           f->Bmask == 0x000000FFu;
  }
  void TintKept(const KeptCopy& c, int x, int y, SDL_Color col) {
    const SDL_Rect clip = current_clip.on ? clip_px : SDL_Rect{0, 0, surface->w, surface->h};
    SDL_RenderFlush(r);
    if ((col.r & col.g & col.b & col.a) == 255)
      SwappedBlend({c.pixels.data(), c.w, c.h, c.rows.data()}, surface, clip, x, y);
    else
      TintBlend({c.pixels.data(), c.w, c.h, c.rows.data()}, surface, clip, x, y, col);
  }
  // Reads a kept copy's texture back as pixels.
  bool ReadBack(KeptCopy& c) {
    if (copy_pixels + static_cast<std::size_t>(c.w) * c.h > kCopyBudget) return false;
    SDL_Texture* before = SDL_GetRenderTarget(r);
    if (SDL_SetRenderTarget(r, c.made) != 0) return false;
    c.pixels.resize(static_cast<std::size_t>(c.w) * c.h);
    const bool ok = SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, c.pixels.data(), c.w * 4) == 0;
    SDL_SetRenderTarget(r, before);
    if (!ok) {
      c.pixels.clear();
      return false;
    }
    copy_pixels += c.pixels.size();
    c.rows = OpaqueRows(c.pixels.data(), c.w, c.h);
    return true;
  }

  // Draws a picture from a kept copy; false when it is to be drawn as usual.
  bool DrawKept(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst, double angle, int flip, bool turned,
                SDL_Color col) {
    if (turned && OwnTurn(tex, src, dst, angle, flip, col)) return true;
    if (!copy_on || !software) return false;
    float sx = 1, sy = 1;
    SDL_RenderGetScale(r, &sx, &sy);
    if (sx != 1.f || sy != 1.f) return false;
    const int ix = static_cast<int>(dst.x), iy = static_cast<int>(dst.y);
    const int iw = static_cast<int>(dst.w), ih = static_cast<int>(dst.h);
    if (iw <= 0 || ih <= 0) return false;
    auto blend = [&](KeptCopy& c) {
      if (OwnTint(c.made, col) && (!c.pixels.empty() || ReadBack(c))) {
        TintKept(c, ix + c.ox, iy + c.oy, col);
        return;
      }
      SDL_SetTextureColorMod(c.made, col.r, col.g, col.b);
      SDL_SetTextureAlphaMod(c.made, col.a);
      SDL_FRect at{static_cast<float>(ix + c.ox), static_cast<float>(iy + c.oy), static_cast<float>(c.w),
                   static_cast<float>(c.h)};
      SDL_RenderCopyF(r, c.made, nullptr, &at);
    };
    if (!turned) {
      // Drawn unscaled, it is a plain blend already: ours when it is tinted.
      if (iw == src.w && ih == src.h) {
        if (!OwnTint(tex, col)) return false;
        const CopyKey key{tex, src, static_cast<float>(iw), static_cast<float>(ih), 0, 0, CopyKind::kSource};
        KeptCopy* c = Seen(key);
        if (!c) c = &copies.back();
        if (c->pixels.empty() && !MakeSource(*c, true)) return false;
        TintKept(*c, ix, iy, col);
        return true;
      }
      // Cut by a clip rectangle the renderer scales only the part inside.
      if (current_clip.on && (ix < clip_px.x || iy < clip_px.y || ix + iw > clip_px.x + clip_px.w ||
                              iy + ih > clip_px.y + clip_px.h))
        return false;
      KeptCopy* c = Seen({tex, src, dst.w, dst.h, 0, 0, CopyKind::kScaled});
      if (!c || (!c->made && !MakeCopy(*c))) return false;
      blend(*c);
      return true;
    }
    if (KeptCopy* c = Seen({tex, src, dst.w, dst.h, angle, flip, CopyKind::kTurned});
        c && (c->made || (c->frames >= kTurnedAfter && MakeCopy(*c)))) {
      blend(*c);
      return true;
    }
    // A new turn of a picture drawn at the same size: the renderer turns its
    // kept stretch, which it would otherwise make first.
    KeptCopy* c = Seen({tex, src, static_cast<float>(iw), static_cast<float>(ih), 0, 0, CopyKind::kTurnedScaled});
    if (!c || (!c->made && !MakeCopy(*c))) return false;
    SDL_SetTextureColorMod(c->made, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(c->made, col.a);
    SDL_RenderCopyExF(r, c->made, nullptr, &dst, angle, nullptr, static_cast<SDL_RendererFlip>(flip));
    return true;
  }

  void Walk(Element* e, Aff wfx, float walpha, Aff ufx, float ualpha, Clip clip, std::vector<PendingClip> pending) {
    if (!e->active_self() || e->destroyed()) return;
    if (e != pass_root && layers.Deferred(e)) return;
    float scale = Engine::Get().UiScale();
    for (auto* an : e->GetAll<Animator>()) {
      if (!an->enabled()) continue;
      if (e->is_ui) {
        ufx = ufx.Then(AnimatorAff(e->Position().xy(), *an, scale));
        ualpha *= an->visual_alpha;
      } else {
        wfx = wfx.Then(AnimatorAff(e->Position().xy(), *an, 1.f / kWorldPixelsPerUnit));
        walpha *= an->visual_alpha;
      }
    }
    // Nothing of a fully faded panel shows.
    if ((e->is_ui ? ualpha : walpha) <= 0.001f) return;
    for (auto it = pending.begin(); it != pending.end();) {
      if (it->content == e->id()) {
        clip = clip.Intersect(it->rect);
        it = pending.erase(it);
      } else {
        ++it;
      }
    }
    if (clip.Empty()) return;
    for (auto* cam : e->GetAll<Camera>())
      if (cam->enabled()) cameras.push_back(cam);
    if (!e->is_ui) {
      if (auto* sr = e->Get<SpriteRenderer>(); sr && sr->enabled()) world.push_back({e, sr, wfx, walpha});
    } else {
      auto* img = e->Get<Image>();
      auto* txt = e->Get<Text>();
      if ((img && img->enabled()) || (txt && txt->enabled())) ui.push_back({e, ufx, ualpha, clip});
    }
    Clip child_clip = clip;
    if (auto* sv = e->Get<ScrollView>(); sv && sv->enabled() && e->is_ui) {
      // The view's own rectangle, as its animations show it.
      Rect rc = e->ScreenRect();
      Clip box{true, 1e30f, 1e30f, -1e30f, -1e30f};
      for (Vec2 corner : {Vec2{rc.cx - rc.hw, rc.cy - rc.hh}, Vec2{rc.cx + rc.hw, rc.cy - rc.hh},
                          Vec2{rc.cx - rc.hw, rc.cy + rc.hh}, Vec2{rc.cx + rc.hw, rc.cy + rc.hh}}) {
        Vec2 p = ufx.Apply(corner);
        box.x0 = std::min(box.x0, p.x);
        box.y0 = std::min(box.y0, p.y);
        box.x1 = std::max(box.x1, p.x);
        box.y1 = std::max(box.y1, p.y);
      }
      if (Element* content = sv->content.Get())
        pending.push_back({content->id(), box});
      else
        child_clip = child_clip.Intersect(box);
    }
    for (size_t i = 0; i < e->children().size(); ++i)
      Walk(e->children()[i].get(), wfx, walpha, ufx, ualpha, child_clip, pending);
  }

  void SetClip(const Clip& c) {
    if (c == current_clip) return;
    current_clip = c;
    if (!c.on) {
      SDL_RenderSetClipRect(r, nullptr);
      return;
    }
    SDL_Rect rc;
    rc.x = static_cast<int>(std::floor(c.x0));
    rc.y = static_cast<int>(std::floor(H - c.y1));
    rc.w = std::max(0, static_cast<int>(std::ceil(c.x1)) - rc.x);
    rc.h = std::max(0, static_cast<int>(std::ceil(H - c.y0)) - rc.y);
    SDL_RenderSetClipRect(r, &rc);
    clip_px = rc;
  }

  SDL_FPoint Sdl(Vec2 p) const { return {p.x, H - p.y}; }

  // Whole-pixel edges, so pieces that meet (9-slice cells, bars) leave no seam.
  static SDL_FRect Snap(SDL_FRect rc) {
    float x0 = std::round(rc.x), y0 = std::round(rc.y);
    return {x0, y0, std::round(rc.x + rc.w) - x0, std::round(rc.y + rc.h) - y0};
  }

  void FillQuad(const Quad& q, SDL_Color col) {
    if (col.a == 0) return;
    Touch(q);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    if (std::fabs(q.ux.y) < 1e-4f && std::fabs(q.uy.x) < 1e-4f) {
      float hw = std::fabs(q.ux.x), hh = std::fabs(q.uy.y);
      SDL_FRect rc = Snap({q.c.x - hw, H - q.c.y - hh, 2 * hw, 2 * hh});
      if (OwnFill(rc, col)) return;
      SDL_SetRenderDrawColor(r, col.r, col.g, col.b, col.a);
      SDL_RenderFillRectF(r, &rc);
      return;
    }
    SDL_Vertex v[4];
    Vec2 corners[4] = {q.c - q.ux + q.uy, q.c + q.ux + q.uy, q.c + q.ux - q.uy, q.c - q.ux - q.uy};
    for (int i = 0; i < 4; ++i) v[i] = {Sdl(corners[i]), col, {0, 0}};
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(r, nullptr, v, 4, idx, 6);
  }

  // Draws `src` (fractions of the texture) of a texture onto a quad.
  void TextureQuad(SDL_Texture* tex, int tw, int th, float sx0, float sy0, float sx1, float sy1, const Quad& q,
                   SDL_Color col) {
    if (col.a == 0) return;
    Vec2 ux = q.ux, uy = q.uy;
    bool mirrored = ux.x * uy.y - ux.y * uy.x < 0;
    if (mirrored) ux = ux * -1.f;
    float w = 2 * Len(ux), h = 2 * Len(uy);
    if (w < 0.25f || h < 0.25f) return;
    SDL_Rect src;
    src.x = static_cast<int>(std::lround(sx0 * tw));
    src.y = static_cast<int>(std::lround(sy0 * th));
    src.w = std::max(1, static_cast<int>(std::lround(sx1 * tw)) - src.x);
    src.h = std::max(1, static_cast<int>(std::lround(sy1 * th)) - src.y);
    SDL_FRect dst{q.c.x - w / 2, H - q.c.y - h / 2, w, h};
    float ang = std::atan2(ux.y, ux.x) * 180.f / kPi;
    Touch(q);
    SDL_SetTextureColorMod(tex, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(tex, col.a);
    bool straight = std::fabs(ang) < 0.01f;
    if (straight) dst = Snap(dst);
    if (straight && !mirrored) {
      if (!DrawKept(tex, src, dst, 0, SDL_FLIP_NONE, false, col)) SDL_RenderCopyF(r, tex, &src, &dst);
    } else {
      const double turn = straight ? 0.0 : -ang;
      const SDL_RendererFlip flip = mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
      if (!DrawKept(tex, src, dst, turn, flip, true, col)) SDL_RenderCopyExF(r, tex, &src, &dst, turn, nullptr, flip);
    }
  }

  // A pie of the quad from 12 o'clock, clockwise, `amount` of the full turn.
  void RadialQuad(SDL_Texture* tex, const Quad& q, float amount, SDL_Color col) {
    if (col.a == 0 || amount <= 0) return;
    Touch(q);
    float hw = Len(q.ux), hh = Len(q.uy);
    if (hw < 0.125f || hh < 0.125f) return;
    Vec2 eu = q.ux * (1.f / hw), ev = q.uy * (1.f / hh);
    float sweep = std::min(1.f, amount) * 2 * kPi;
    float a0 = std::atan2(hw, hh);
    std::vector<float> angles = {0.f};
    for (float c : {a0, kPi - a0, kPi + a0, 2 * kPi - a0})
      if (c > 0 && c < sweep) angles.push_back(c);
    angles.push_back(sweep);
    auto vertex = [&](Vec2 local) {
      Vec2 p = q.c + eu * local.x + ev * local.y;
      SDL_Vertex v;
      v.position = Sdl(p);
      v.color = col;
      v.tex_coord = {(local.x / hw + 1) / 2, (1 - local.y / hh) / 2};
      return v;
    };
    std::vector<SDL_Vertex> verts = {vertex({0, 0})};
    for (float a : angles) {
      Vec2 d{std::sin(a), std::cos(a)};
      float t = 1e30f;
      if (std::fabs(d.x) > 1e-6f) t = std::min(t, hw / std::fabs(d.x));
      if (std::fabs(d.y) > 1e-6f) t = std::min(t, hh / std::fabs(d.y));
      verts.push_back(vertex(d * t));
    }
    std::vector<int> idx;
    for (size_t i = 1; i + 1 < verts.size(); ++i) {
      idx.push_back(0);
      idx.push_back(static_cast<int>(i));
      idx.push_back(static_cast<int>(i + 1));
    }
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(r, tex, verts.data(), static_cast<int>(verts.size()), idx.data(), static_cast<int>(idx.size()));
  }

  void Placeholder(const Quad& q) {
    Touch(q);
    SDL_FPoint pts[5];
    Vec2 corners[4] = {q.c - q.ux + q.uy, q.c + q.ux + q.uy, q.c + q.ux - q.uy, q.c - q.ux - q.uy};
    for (int i = 0; i < 4; ++i) pts[i] = Sdl(corners[i]);
    pts[4] = pts[0];
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 255, 0, 255, 255);
    SDL_RenderDrawLinesF(r, pts, 5);
    // A second ring inside, so it stays visible when scaled down.
    Quad in = q;
    float lx = Len(q.ux), ly = Len(q.uy);
    if (lx > 2 && ly > 2) {
      in.ux = q.ux * ((lx - 1) / lx);
      in.uy = q.uy * ((ly - 1) / ly);
      Vec2 c2[4] = {in.c - in.ux + in.uy, in.c + in.ux + in.uy, in.c + in.ux - in.uy, in.c - in.ux - in.uy};
      for (int i = 0; i < 4; ++i) pts[i] = Sdl(c2[i]);
      pts[4] = pts[0];
      SDL_RenderDrawLinesF(r, pts, 5);
    }
  }

  // Draws a picture, part of it (horizontal / vertical fill) or a pie (radial fill).
  void Picture(const std::string& sprite, Quad q, const std::string& fill, float amount, SDL_Color col) {
    float f = std::clamp(amount, 0.f, 1.f);
    bool radial = false;
    float sx0 = 0, sy0 = 0, sx1 = 1, sy1 = 1;
    if (fill == "horizontal") {
      if (f <= 0) return;
      q.c = q.c + q.ux * (f - 1);
      q.ux = q.ux * f;
      sx1 = f;
    } else if (fill == "vertical") {
      if (f <= 0) return;
      q.c = q.c + q.uy * (f - 1);
      q.uy = q.uy * f;
      sy0 = 1 - f;
    } else if (fill == "radial") {
      if (f <= 0) return;
      radial = f < 1;
    }
    if (sprite.empty()) {
      if (radial)
        RadialQuad(nullptr, q, f, col);
      else
        FillQuad(q, col);
      return;
    }
    // Ask for the raster size the whole picture is drawn at.
    float full_w = 2 * Len(q.ux) / std::max(1e-3f, sx1 - sx0), full_h = 2 * Len(q.uy) / std::max(1e-3f, sy1 - sy0);
    ImageCache::Pic pic = images.Get(sprite, full_w, full_h);
    if (!pic.tex) {
      Placeholder(q);
      return;
    }
    if (radial)
      RadialQuad(pic.tex, q, f, col);
    else
      TextureQuad(pic.tex, pic.w, pic.h, sx0, sy0, sx1, sy1, q, col);
  }

  // A picture whose border keeps its size while the middle stretches (9-slice).
  // `border` is the border's drawn size in screen pixels.
  void Sliced(const std::string& sprite, const Quad& q, int slice, float border, SDL_Color col) {
    float hw = Len(q.ux), hh = Len(q.uy);
    int nw = 0, nh = 0;
    if (hw < 0.125f || hh < 0.125f || !images.NaturalSize(sprite, &nw, &nh)) return;
    float per = border / slice;  // screen pixels per picture pixel
    ImageCache::Pic pic = images.Get(sprite, nw * per, nh * per);
    if (!pic.tex) {
      Placeholder(q);
      return;
    }
    float bx = std::min(border, hw), by = std::min(border, hh);
    float tx = static_cast<float>(slice) / nw, ty = static_cast<float>(slice) / nh;
    const float fxe[4] = {0, tx, 1 - tx, 1}, fye[4] = {0, ty, 1 - ty, 1};
    const float xe[4] = {-hw, -hw + bx, hw - bx, hw}, ye[4] = {hh, hh - by, -hh + by, -hh};
    Vec2 eu = q.ux * (1.f / hw), ev = q.uy * (1.f / hh);
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        float cw = (xe[i + 1] - xe[i]) / 2, ch = (ye[j] - ye[j + 1]) / 2;
        if (cw < 0.01f || ch < 0.01f) continue;
        Vec2 mid = q.c + eu * ((xe[i] + xe[i + 1]) / 2) + ev * ((ye[j] + ye[j + 1]) / 2);
        TextureQuad(pic.tex, pic.w, pic.h, fxe[i], fye[j], fxe[i + 1], fye[j + 1], {mid, eu * cw, ev * ch}, col);
      }
  }

  SDL_Color Col(Color c, float alpha) {
    return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a * alpha)};
  }

  // One world sprite as it is drawn this frame.
  struct WorldDraw {
    std::string sprite;  // a copy: the kept frames outlive their elements
    Quad q;
    SDL_Color col;
    std::string glow;  // a halo behind it, which breathes: never cached
    Uint8 glow_alpha = 255;
    Element* e = nullptr;
    float shown = 0;  // how opaque it shows, for the listing
    bool Same(const WorldDraw& o) const {
      return sprite == o.sprite && glow.empty() && o.glow.empty() && q.c.x == o.q.c.x && q.c.y == o.q.c.y &&
             q.ux.x == o.q.ux.x && q.ux.y == o.q.ux.y && q.uy.x == o.q.uy.x && q.uy.y == o.q.uy.y &&
             col.r == o.col.r && col.g == o.col.g && col.b == o.col.b && col.a == o.col.a;
    }
  };
  std::vector<WorldDraw> draws;

  // Fills `out`, reusing its strings' room from frame to frame.
  void WorldDraws(Camera* cam, float W, std::vector<WorldDraw>& out) {
    std::size_t n = 0;
    struct Trim {
      std::vector<WorldDraw>& v;
      std::size_t& n;
      ~Trim() { v.resize(n); }
    } trim{out, n};
    float half = cam->HalfHeight(static_cast<int>(W), static_cast<int>(H));
    if (half <= 0) return;
    float ppu = H / (2 * half);
    Vec3 cc = cam->element()->Position();
    int mask = cam->culling_mask;
    for (auto& it : world) {
      Element* e = it.e;
      SpriteRenderer* sr = it.sr;
      if (mask != -1 && (e->layer < 0 || e->layer > 31 || !(mask & (1 << e->layer)))) continue;
      if (sr->sprite.empty()) continue;
      Quad q = Map(it.fx, SpriteQuad(e, *sr));
      q.c = {(q.c.x - cc.x) * ppu + W / 2, (q.c.y - cc.y) * ppu + H / 2};
      q.ux = q.ux * ppu;
      q.uy = q.uy * ppu;
      float alpha = it.alpha * (IsFadedMaterial(sr->material) ? kFaded : 1.f);
      if (n == out.size()) out.emplace_back();
      WorldDraw& d = out[n++];
      d.sprite = sr->sprite;
      d.q = q;
      d.col = Col(sr->color, alpha);
      d.glow.clear();
      if (!sr->material.empty()) d.glow = GlowPicture(sr->material);
      d.glow_alpha = Byte(alpha);
      d.e = e;
      d.shown = alpha * sr->color.a;
    }
  }

  void DrawOne(const WorldDraw& d) {
    if (!pixels) return;
    if (!d.glow.empty()) {
      // A halo behind the picture that breathes a little.
      float k = 1.7f + 0.15f * std::sin(static_cast<float>(Time().realtime) * 6.f);
      Picture(d.glow, {d.q.c, d.q.ux * k, d.q.uy * k}, "none", 1, SDL_Color{255, 255, 255, d.glow_alpha});
    }
    Picture(d.sprite, d.q, "none", 1, d.col);
  }

  // The drawn sprites for the listing, each once, in drawing order.
  void ListWorld(const std::vector<WorldDraw>& drawn, float W) {
    if (!listing) return;
    for (const auto& d : drawn)
      if (d.shown > 0.001f && std::find(listed_world.begin(), listed_world.end(), d.e->id()) == listed_world.end()) {
        listed_world.push_back(d.e->id());
        List(d.e, d.q, Clip{}, true, W);
      }
  }

  void DrawWorld(Camera* cam, float W) {
    WorldDraws(cam, W, draws);
    for (const auto& d : draws) DrawOne(d);
    ListWorld(draws, W);
  }

  // The bottom of the world (the ground, the track, the slots) rarely
  // changes: the cleared screen and the sprites below the first one that
  // moved are kept in a texture of the screen's size and copied, unscaled
  // and unblended, so only what lies above is drawn again. The texture has
  // the screen's pixel format, so its pixels are the ones a direct drawing
  // gives. A run of sprites goes in once it is the same two frames running.
  // Where our own turn draws into the window's surface, the layer is a copy
  // of that surface's pixels instead, taken right after drawing them there,
  // so turned pictures in it are drawn the one way.
  struct LayerCache {
    SDL_Texture* tex = nullptr;
    std::vector<uint8_t> snap;  // the surface's rows, when not in a texture
    int w = 0, h = 0;
    SDL_Color clear{};
    std::vector<WorldDraw> drawn;  // what the texture holds, bottom first
    std::vector<WorldDraw> last;   // the previous frame's sprites
    ~LayerCache() {
      if (tex) SDL_DestroyTexture(tex);
    }
  };
  LayerCache cache;
  bool cache_on = true;

  // Where the window's surface was drawn over since the kept layer last went
  // onto it, in tiles: the next frame puts back only those. Every drawing
  // goes through FillQuad, TextureQuad, RadialQuad or Placeholder, which
  // mark their box and a margin (a turn's and a filter's reach); anything
  // else (a clear, a layer from a texture, another surface) marks it all.
  static constexpr int kTile = 32;
  static constexpr float kTouchMargin = 2;
  struct Touched {
    bool all = true;
    const SDL_Surface* on = nullptr;
    const void* px = nullptr;
    int w = 0, h = 0, pitch = 0, cols = 0, rows = 0;
    std::vector<uint8_t> tiles;
  };
  Touched touched;
  bool partial_restore = true;
  float px_sx = 1, px_sy = 1;  // the renderer's scale, this frame

  void Touch(const Quad& q) {
    if (touched.all) return;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (Vec2 p : {q.c - q.ux - q.uy, q.c + q.ux - q.uy, q.c + q.ux + q.uy, q.c - q.ux + q.uy}) {
      x0 = std::min(x0, p.x);
      x1 = std::max(x1, p.x);
      y0 = std::min(y0, H - p.y);
      y1 = std::max(y1, H - p.y);
    }
    if (!(x0 <= x1 && y0 <= y1)) {  // not a number
      touched.all = true;
      return;
    }
    const float fx0 = std::floor(x0 * px_sx) - kTouchMargin, fx1 = std::ceil(x1 * px_sx) + kTouchMargin;
    const float fy0 = std::floor(y0 * px_sy) - kTouchMargin, fy1 = std::ceil(y1 * px_sy) + kTouchMargin;
    if (fx1 < 0 || fy1 < 0 || fx0 >= static_cast<float>(touched.w) || fy0 >= static_cast<float>(touched.h)) return;
    // Cut to the surface before leaving floats (a huge quad stays in range).
    const int c0 = static_cast<int>(std::max(0.f, fx0)) / kTile;
    const int c1 = static_cast<int>(std::min(static_cast<float>(touched.w - 1), fx1)) / kTile;
    const int r0 = static_cast<int>(std::max(0.f, fy0)) / kTile;
    const int r1 = static_cast<int>(std::min(static_cast<float>(touched.h - 1), fy1)) / kTile;
    for (int row = r0; row <= r1; ++row)
      std::memset(touched.tiles.data() + static_cast<std::size_t>(row) * touched.cols + c0, 1,
                  static_cast<std::size_t>(c1 - c0 + 1));
  }

  // The kept layer is all there is on the surface: marks start afresh.
  void Untouched() {
    touched.on = surface;
    touched.px = surface->pixels;
    touched.w = surface->w;
    touched.h = surface->h;
    touched.pitch = surface->pitch;
    touched.cols = (surface->w + kTile - 1) / kTile;
    touched.rows = (surface->h + kTile - 1) / kTile;
    touched.tiles.assign(static_cast<std::size_t>(touched.cols) * touched.rows, 0);
    touched.all = false;
  }

  // Whether the marks tell what differs from the kept layer on this surface.
  bool TouchedHolds() const {
    return partial_restore && !touched.all && surface && touched.on == surface && touched.px == surface->pixels &&
           touched.w == surface->w && touched.h == surface->h && touched.pitch == surface->pitch &&
           cache.snap.size() == static_cast<std::size_t>(surface->w) * 4 * surface->h;
  }

  // Puts the kept layer back where it was drawn over (runs of marked tiles).
  void RestoreTouched() {
    SDL_RenderFlush(r);
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    const std::size_t row = static_cast<std::size_t>(surface->w) * 4;
    for (int tr = 0; tr < touched.rows; ++tr) {
      const uint8_t* t = touched.tiles.data() + static_cast<std::size_t>(tr) * touched.cols;
      const int y0 = tr * kTile, y1 = std::min(surface->h, y0 + kTile);
      for (int c = 0; c < touched.cols;) {
        if (!t[c]) {
          ++c;
          continue;
        }
        int e = c;
        while (e < touched.cols && t[e]) ++e;
        const std::size_t x0 = static_cast<std::size_t>(c) * kTile * 4;
        const std::size_t n = std::min(static_cast<std::size_t>(e) * kTile * 4, row) - x0;
        for (int y = y0; y < y1; ++y)
          std::memcpy(static_cast<uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch + x0,
                      cache.snap.data() + row * y + x0, n);
        c = e;
      }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  }

  static bool SameColor(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

  bool MakeCacheTexture(int w, int h) {
    if (cache.tex && cache.w == w && cache.h == h) return true;
    if (cache.tex) SDL_DestroyTexture(cache.tex);
    cache.tex = nullptr;
    cache.drawn.clear();
    // Only a window's format is known for sure (an offscreen drawing draws
    // one frame anyway).
    SDL_Window* win = SDL_RenderGetWindow(r);
    Uint32 format = win ? SDL_GetWindowPixelFormat(win) : SDL_PIXELFORMAT_UNKNOWN;
    if (format == SDL_PIXELFORMAT_UNKNOWN) return false;
    cache.tex = SDL_CreateTexture(r, format, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!cache.tex) return false;
    SDL_SetTextureBlendMode(cache.tex, SDL_BLENDMODE_NONE);
    cache.w = w;
    cache.h = h;
    return true;
  }

  // Copies the layer's pixels from or to the window's surface.
  void SnapLayer(bool take) {
    SDL_RenderFlush(r);
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    const std::size_t row = static_cast<std::size_t>(surface->w) * 4;
    if (take) cache.snap.resize(row * surface->h);
    for (int y = 0; y < surface->h; ++y) {
      uint8_t* px = static_cast<uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch;
      uint8_t* kept = cache.snap.data() + row * y;
      if (take)
        std::memcpy(kept, px, row);
      else
        std::memcpy(px, kept, row);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  }

  // Clears to `clear` and draws the world of `cam`, the unchanged bottom
  // from the cache.
  void DrawWorldCached(Camera* cam, float W, SDL_Color clear) {
    WorldDraws(cam, W, draws);
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(r, &ow, &oh);
    const bool snapped = surface && SDL_RenderGetWindow(r) && !SDL_GetRenderTarget(r);
    // The run of sprites that did not change since the last frame.
    std::size_t same = 0;
    while (same < draws.size() && same < cache.last.size() && draws[same].Same(cache.last[same])) ++same;
    auto holds = [&] {
      if ((snapped ? cache.snap.empty() : !cache.tex) || cache.w != ow || cache.h != oh ||
          !SameColor(cache.clear, clear))
        return false;
      if (cache.drawn.empty() || cache.drawn.size() > draws.size()) return false;
      for (std::size_t i = 0; i < cache.drawn.size(); ++i)
        if (!draws[i].Same(cache.drawn[i])) return false;
      return true;
    };
    std::size_t from = 0;
    bool shown = false;  // the kept bottom is on the screen already
    // Kept while it holds and nothing more has stayed still since.
    if (holds() && cache.drawn.size() >= same) {
      from = cache.drawn.size();
    } else if (same > 0 && ow > 0 && oh > 0 && snapped) {
      if (cache.tex) SDL_DestroyTexture(cache.tex);
      cache.tex = nullptr;
      SDL_SetRenderDrawColor(r, clear.r, clear.g, clear.b, 255);
      SDL_RenderClear(r);
      for (std::size_t i = 0; i < same; ++i) DrawOne(draws[i]);
      SnapLayer(true);
      cache.w = ow;
      cache.h = oh;
      cache.drawn.assign(draws.begin(), draws.begin() + static_cast<std::ptrdiff_t>(same));
      cache.clear = clear;
      from = same;
      shown = true;
    } else if (same > 0 && !snapped && ow > 0 && oh > 0 && MakeCacheTexture(ow, oh) &&
               SDL_SetRenderTarget(r, cache.tex) == 0) {
      cache.snap = {};
      SDL_RenderSetScale(r, ow / W, oh / H);
      SDL_SetRenderDrawColor(r, clear.r, clear.g, clear.b, 255);
      SDL_RenderClear(r);
      for (std::size_t i = 0; i < same; ++i) DrawOne(draws[i]);
      SDL_SetRenderTarget(r, nullptr);
      SDL_RenderSetScale(r, ow / W, oh / H);
      cache.drawn.assign(draws.begin(), draws.begin() + static_cast<std::ptrdiff_t>(same));
      cache.clear = clear;
      from = same;
    }
    if (from > 0 && snapped) {
      if (!shown) {
        if (TouchedHolds())
          RestoreTouched();
        else
          SnapLayer(false);
      }
      Untouched();
    } else if (from > 0) {
      SDL_RenderSetScale(r, 1, 1);
      SDL_RenderCopy(r, cache.tex, nullptr, nullptr);
      SDL_RenderSetScale(r, ow / W, oh / H);
      touched.all = true;
    } else {
      SDL_SetRenderDrawColor(r, clear.r, clear.g, clear.b, 255);
      SDL_RenderClear(r);
      touched.all = true;
    }
    for (std::size_t i = from; i < draws.size(); ++i) DrawOne(draws[i]);
    ListWorld(draws, W);
    cache.last.swap(draws);
  }

  // Lists a drawn quad (screen pixels, y up) in top-left pixels, cut to its
  // clip; false when nothing of it is on the screen.
  ListedElement* List(Element* e, const Quad& q, const Clip& clip, bool world, float W) {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    const std::array<Vec2, 4> corners{q.c - q.ux - q.uy, q.c + q.ux - q.uy, q.c + q.ux + q.uy, q.c - q.ux + q.uy};
    for (Vec2 p : corners) {
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
    if (clip.on) {
      x0 = std::max(x0, clip.x0);
      y0 = std::max(y0, clip.y0);
      x1 = std::min(x1, clip.x1);
      y1 = std::min(y1, clip.y1);
    }
    if (x1 <= x0 || y1 <= y0 || x1 <= 0 || y1 <= 0 || x0 >= W || y0 >= H) return nullptr;
    ListedElement item;
    item.element = e;
    item.name = e->name;
    item.x = x0;
    item.y = H - y1;
    item.w = x1 - x0;
    item.h = y1 - y0;
    item.world = world;
    for (int i = 0; i < 4; ++i) item.quad[i] = {corners[i].x, H - corners[i].y};
    listing->push_back(std::move(item));
    return &listing->back();
  }

  // The size at which a label fits its box; remembered per text and box.
  TextFit FittedSize(const Text& t, int px, int wrap, int box_h, bool rtl) {
    std::string key = t.text;
    key += '\x1f';
    key += std::to_string(px) + (t.bold ? "b" : "r") + std::to_string(wrap) + "x" + std::to_string(box_h) +
           (rtl ? "<" : ">");
    if (auto it = fitted.find(key); it != fitted.end()) return it->second;
    if (fitted.size() > 4096) fitted.clear();
    TextFit fit = text.Fit(t.text, px, t.bold, wrap, box_h, rtl);
    fitted.emplace(std::move(key), fit);
    return fit;
  }

  const TextureLru::Entry* TextTexture(const Text& t, int px, int wrap, const std::string& align, bool rtl) {
    std::string key = t.text;
    key += '\x1f';
    key += std::to_string(px) + (t.bold ? "b" : "r") + std::to_string(wrap) + align + (rtl ? "<" : ">");
    if (auto* e = text_lru.Find(key)) return e;
    std::string err;
    SDL_Surface* s = text.Render(t.text, px, t.bold, wrap, AlignOf(align), &err, rtl);
    TextureLru::Entry entry;
    if (s) {
      entry.tex = SDL_CreateTextureFromSurface(r, s);
      if (entry.tex) {
        SDL_SetTextureBlendMode(entry.tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(entry.tex, SDL_ScaleModeLinear);
        entry.w = s->w;
        entry.h = s->h;
      } else {
        LogOnce("text-texture-" + std::to_string(s->w) + "x" + std::to_string(s->h),
                "text: cannot make a " + std::to_string(s->w) + "x" + std::to_string(s->h) +
                    " text texture: " + SDL_GetError());
      }
      SDL_FreeSurface(s);
    } else if (!err.empty()) {
      LogOnce("text-fail-" + err, "text: cannot draw text (" + err + ")");
    }
    return text_lru.Put(key, entry);
  }

  void DrawUi(const UiItem& it, float W) {
    Element* e = it.e;
    SetClip(it.clip);
    Rect rc = e->ScreenRect();
    Vec2 ls = e->LossyScale();
    float rot = e->Rotation();
    float mx = ls.x < 0 ? -1.f : 1.f, my = ls.y < 0 ? -1.f : 1.f;
    ListedElement* listed = nullptr;
    if (listing) {
      // Seen: a picture or text that shows, or a control a finger can find.
      bool seen = e->Get<Button>() || e->Get<Toggle>() || e->Get<InputField>();
      if (auto* img = e->Get<Image>(); img && img->enabled() && img->color.a * it.alpha > 0.001f) seen = true;
      if (auto* t = e->Get<Text>(); t && t->enabled() && !t->text.empty() && t->color.a * it.alpha > 0.001f)
        seen = true;
      Quad box{{rc.cx, rc.cy}, Rot({rc.hw, 0}, rot), Rot({0, rc.hh}, rot)};
      if (seen) listed = List(e, Map(it.fx, box), it.clip, false, W);
    }
    if (auto* img = e->Get<Image>(); pixels && img && img->enabled()) {
      Quad q{{rc.cx, rc.cy}, Rot({rc.hw * mx, 0}, rot), Rot({0, rc.hh * my}, rot)};
      int nw = 0, nh = 0;
      if (!img->sprite.empty() && img->preserve_aspect && rc.hw > 0 && rc.hh > 0 &&
          images.NaturalSize(img->sprite, &nw, &nh)) {
        float aspect = static_cast<float>(nw) / nh;
        if (rc.hw / rc.hh > aspect)
          q.ux = q.ux * (rc.hh * aspect / rc.hw);
        else
          q.uy = q.uy * (rc.hw / aspect / rc.hh);
      }
      Color c = img->color;
      if (auto* b = e->Get<Button>(); (b && !b->interactable) || (e->Get<Toggle>() && !e->Get<Toggle>()->interactable))
        c = {c.r * kDisabledTint.r, c.g * kDisabledTint.g, c.b * kDisabledTint.b, c.a * kDisabledTint.a};
      float alpha = it.alpha * (IsFadedMaterial(img->material) ? kFaded : 1.f);
      bool filled = (img->fill_method == "horizontal" || img->fill_method == "vertical" ||
                     img->fill_method == "radial") && img->fill_amount < 1;
      int slice = img->sprite.empty() || img->preserve_aspect || filled ? 0 : images.SliceBorder(img->sprite);
      if (slice > 0) {
        float fx_scale = std::sqrt(std::fabs(it.fx.a * it.fx.d - it.fx.b * it.fx.c));
        float border = slice * Engine::Get().UiScale() * std::fabs(ls.y) * fx_scale;
        Sliced(img->sprite, Map(it.fx, q), slice, border, Col(c, alpha));
      } else {
        Picture(img->sprite, Map(it.fx, q), img->fill_method, img->fill_amount, Col(c, alpha));
      }
    }
    if (auto* t = e->Get<Text>(); t && t->enabled() && !t->text.empty()) {
      float px_f = t->font_size * Engine::Get().UiScale() * std::fabs(ls.y);
      int px = std::min(512, static_cast<int>(std::lround(px_f)));
      if (px < 1) return;
      int wrap = static_cast<int>(std::lround(2 * rc.hw));
      // A right-to-left sentence starts at the right: its left and right swap
      // (a figure with a unit stays where the layout put it).
      bool rtl = t->rtl && HasRightToLeftLetters(t->text);
      std::string align = t->align;
      if (rtl && MostlyRightToLeft(t->text)) {
        if (align == "left") align = "right";
        else if (align == "right") align = "left";
      }
      // Long translations shrink to their box rather than spill out of it.
      TextFit fit = FittedSize(*t, px, wrap, static_cast<int>(std::lround(2 * rc.hh)), rtl);
      px = fit.size;
      if (listed) {
        static const char* const kVerdict[] = {"fit", "shrunk", "wrapped", "overflow"};
        listed->fit = kVerdict[fit.verdict];
        listed->text = t->text;
      }
      if (!pixels) return;
      const TextureLru::Entry* tex = TextTexture(*t, px, wrap, align, rtl);
      if (!tex || !tex->tex) return;
      SDL_Texture* handle = tex->tex;
      float tw = static_cast<float>(tex->w), th = static_cast<float>(tex->h);
      float ox = 0;
      if (align == "left") ox = -rc.hw + tw / 2;
      if (align == "right") ox = rc.hw - tw / 2;
      Quad q{Vec2{rc.cx, rc.cy} + Rot({ox * mx, 0}, rot), Rot({tw / 2 * mx, 0}, rot), Rot({0, th / 2 * my}, rot)};
      float alpha = it.alpha * (IsFadedMaterial(t->material) ? kFaded : 1.f);
      TextureQuad(handle, tex->w, tex->h, 0, 0, 1, 1, Map(it.fx, q), Col(t->color, alpha));
    }
  }

  void Draw(Engine& eng) {
    DropCopies(false);
    ++frame_no;
    surface = pixels ? DrawnSurface() : nullptr;
    listed_world.clear();
    float W = static_cast<float>(eng.screen_w());
    H = static_cast<float>(eng.screen_h());
    world.clear();
    ui.clear();
    cameras.clear();
    current_clip = Clip{};
    SDL_RenderSetClipRect(r, nullptr);
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(r, &ow, &oh) == 0 && ow > 0 && oh > 0) {
      px_sx = ow / W;
      px_sy = oh / H;
      SDL_RenderSetScale(r, px_sx, px_sy);
    }
    // Marks hold only for the surface they were made on.
    if (!surface || touched.on != surface) touched.all = true;
    layers = PanelStack::Current();
    for (const PanelStack::Pass& p : layers.passes) {
      pass_root = p.root;
      // A panel's pass starts from what its parents' animations do to it.
      Aff wfx, ufx;
      float walpha = 1, ualpha = 1;
      std::vector<Element*> chain;
      for (Element* a = p.root->parent(); a; a = a->parent()) chain.push_back(a);
      float scale = Engine::Get().UiScale();
      for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (auto* an : (*it)->GetAll<Animator>()) {
          if (!an->enabled()) continue;
          if ((*it)->is_ui) {
            ufx = ufx.Then(AnimatorAff((*it)->Position().xy(), *an, scale));
            ualpha *= an->visual_alpha;
          } else {
            wfx = wfx.Then(AnimatorAff((*it)->Position().xy(), *an, 1.f / kWorldPixelsPerUnit));
            walpha *= an->visual_alpha;
          }
        }
      Walk(p.root, wfx, walpha, ufx, ualpha, {}, {});
    }
    pass_root = nullptr;
    layers = {};
    std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    std::stable_sort(world.begin(), world.end(),
                     [](const WorldItem& a, const WorldItem& b) { return a.sr->order < b.sr->order; });
    if (cameras.empty()) {
      SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
      SDL_RenderClear(r);
      touched.all = true;
    }
    // The last camera that clears wipes what the ones before drew: its world
    // may come from the cache.
    Camera* base = nullptr;
    for (Camera* cam : cameras)
      if (cam->clear) base = cam;
    const bool cached = pixels && cache_on && base && base->culling_mask != 0;
    bool before_base = true;
    for (Camera* cam : cameras) {
      SDL_Color bg{Byte(cam->background.r), Byte(cam->background.g), Byte(cam->background.b), 255};
      if (cached && cam == base) {
        DrawWorldCached(cam, W, bg);
        before_base = false;
        continue;
      }
      // The base's layer covers the whole screen: a clear under it would
      // only undo the marks of what needs putting back.
      if (cam->clear && !(cached && before_base)) {
        SDL_SetRenderDrawColor(r, bg.r, bg.g, bg.b, 255);
        SDL_RenderClear(r);
        touched.all = true;
      }
      if (cam->culling_mask != 0) DrawWorld(cam, W);
    }
    if (!cached) {
      cache.last.clear();
      touched.all = true;
    }
    for (auto& it : ui) DrawUi(it, W);
    SetClip(Clip{});
    world.clear();
    ui.clear();
    cameras.clear();
  }
};

SceneDrawer::SceneDrawer(SDL_Renderer* r, SDL_Surface* target) : images_(r) {
  impl_ = std::make_unique<Impl>(r, images_, target);
}
SceneDrawer::~SceneDrawer() { impl_.reset(); }

void SceneDrawer::Draw(Engine& e, std::vector<ListedElement>* listing, bool pixels) {
  impl_->listing = listing;
  impl_->pixels = pixels || !listing;
  impl_->Draw(e);
  impl_->listing = nullptr;
  impl_->pixels = true;
}
void SceneDrawer::SetLayerCache(bool on) {
  impl_->cache_on = on;
  if (!on) impl_->cache.last.clear();
}
void SceneDrawer::SetPartialRestore(bool on) { impl_->partial_restore = on; }
void SceneDrawer::SetOwnTurn(bool on) {
  impl_->own_turn = on;
  impl_->cache.last.clear();
}
void SceneDrawer::SetCopyCache(bool on) {
  impl_->copy_on = on;
  if (!on) impl_->DropCopies(true);
}

}  // namespace motos::sdl
