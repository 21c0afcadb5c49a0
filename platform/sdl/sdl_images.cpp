// Pictures from data/art: SVG rasterised near the size it is drawn at, PNG as is.
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/engine.h"
#include "platform/sdl/sdl_internal.h"

namespace motos::sdl {

namespace {
// Textures of pictures kept per renderer: about 64 MB of pixels.
constexpr size_t kPictureBudget = 16u << 20;
constexpr size_t kPictureEntries = 512;
constexpr int kMaxRaster = 2048;

bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  *out = ss.str();
  return static_cast<bool>(in) || in.eof();
}

// A whole document ends with its closing tag (and maybe blank space or comments after it).
bool SvgComplete(const std::string& svg) {
  const size_t close = svg.rfind("</svg>");
  return close != std::string::npos && svg.find('<', close + 6) == std::string::npos;
}

// The data-slice="N" attribute of the document's <svg> tag.
int SliceOf(const std::string& svg) {
  size_t tag = svg.find("<svg");
  if (tag == std::string::npos) return 0;
  size_t end = svg.find('>', tag);
  size_t at = svg.find("data-slice=\"", tag);
  if (at == std::string::npos || at > end) return 0;
  int v = std::atoi(svg.c_str() + at + 12);
  return std::clamp(v, 0, 4096);
}

bool EndsWith(const std::string& s, const char* suffix) {
  size_t n = std::char_traits<char>::length(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}
}  // namespace

int SizeBucket(float px) {
  static const int kSteps[] = {16, 24, 32, 48, 64, 96, 128, 192, 256, 384, 512, 768, 1024, 1536, 2048};
  for (int s : kSteps)
    if (px <= s) return s;
  return kMaxRaster;
}

ImageCache::ImageCache(SDL_Renderer* r) : r_(r), lru_(kPictureBudget, kPictureEntries) {}
ImageCache::~ImageCache() { lru_.Clear(); }

const ImageCache::Info& ImageCache::Lookup(const std::string& sprite) {
  auto it = info_.find(sprite);
  if (it != info_.end()) return it->second;
  Info info;
  std::vector<std::string> tries;
  if (EndsWith(sprite, ".svg") || EndsWith(sprite, ".png")) {
    tries.push_back(sprite);
  } else {
    tries.push_back(sprite + ".svg");
    tries.push_back(sprite + ".png");
  }
  std::string found;
  for (auto& t : tries) {
    std::string p = Engine::Exists() ? Engine::Get().DataPath("art/" + t) : "art/" + t;
    std::ifstream probe(p, std::ios::binary);
    if (probe) {
      found = p;
      break;
    }
  }
  if (found.empty()) {
    LogOnce("art-missing-" + sprite, "art: missing picture '" + sprite + "' (no art/" + sprite + ".svg or .png)");
    return info_[sprite] = info;
  }
  info.path = found;
  info.svg = EndsWith(found, ".svg");
  SDL_Surface* s = nullptr;
  std::string why;
  if (info.svg) {
    // The SVG reader draws whatever it parsed of a file cut short; a picture
    // without its closing tag is as unreadable as one that fails to parse.
    if (ReadFile(found, &info.bytes) && !SvgComplete(info.bytes)) {
      why = info.bytes.empty() ? "empty file" : "truncated (no closing </svg>)";
    } else if (!info.bytes.empty()) {
      SDL_RWops* rw = SDL_RWFromConstMem(info.bytes.data(), static_cast<int>(info.bytes.size()));
      s = rw ? IMG_LoadSizedSVG_RW(rw, 0, 0) : nullptr;
      if (rw) SDL_RWclose(rw);
    }
  } else {
    s = IMG_Load(found.c_str());
  }
  if (!s || s->w <= 0 || s->h <= 0) {
    if (why.empty()) why = SDL_GetError();
    LogOnce("art-bad-" + sprite, "art: cannot read picture '" + sprite + "' (" + found + "): " + why);
    if (s) SDL_FreeSurface(s);
    info.bytes.clear();
    return info_[sprite] = info;
  }
  info.ok = true;
  info.w = s->w;
  info.h = s->h;
  if (info.svg) info.slice = std::min(SliceOf(info.bytes), std::min(info.w, info.h) / 2);
  // The first raster is kept when it is one Get would ask for (PNG always is).
  int longest = std::max(s->w, s->h);
  if (!info.svg || SizeBucket(static_cast<float>(longest)) == longest) {
    std::string key = info.svg ? sprite + "@" + std::to_string(longest) : sprite;
    if (SDL_Texture* t = MakeTexture(s)) lru_.Put(key, {t, s->w, s->h});
  }
  SDL_FreeSurface(s);
  return info_[sprite] = info;
}

SDL_Texture* ImageCache::MakeTexture(SDL_Surface* s) {
  SDL_Texture* t = SDL_CreateTextureFromSurface(r_, s);
  if (!t) return nullptr;
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return t;
}

bool ImageCache::NaturalSize(const std::string& sprite, int* w, int* h) {
  const Info& i = Lookup(sprite);
  if (!i.ok) return false;
  *w = i.w;
  *h = i.h;
  return true;
}

int ImageCache::SliceBorder(const std::string& sprite) { return Lookup(sprite).slice; }

ImageCache::Pic ImageCache::Get(const std::string& sprite, float want_w, float want_h) {
  const Info& info = Lookup(sprite);
  if (!info.ok) return {};
  std::string key = sprite;
  int bucket = 0;
  if (info.svg) {
    // The raster that covers the drawn size along the picture's longer side.
    float scale = std::max(want_w / info.w, want_h / info.h);
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    bucket = SizeBucket(scale * std::max(info.w, info.h));
    key += "@" + std::to_string(bucket);
  }
  if (const TextureLru::Entry* e = lru_.Find(key)) return {e->tex, e->w, e->h};
  SDL_Surface* s = nullptr;
  if (info.svg) {
    SDL_RWops* rw = SDL_RWFromConstMem(info.bytes.data(), static_cast<int>(info.bytes.size()));
    s = rw ? IMG_LoadSizedSVG_RW(rw, bucket, bucket) : nullptr;
    if (rw) SDL_RWclose(rw);
  } else {
    s = IMG_Load(info.path.c_str());
  }
  if (!s) {
    LogOnce("art-bad-" + sprite, "art: cannot read picture '" + sprite + "' (" + info.path + "): " + SDL_GetError());
    return {};
  }
  SDL_Texture* t = MakeTexture(s);
  Pic p{t, s->w, s->h};
  SDL_FreeSurface(s);
  if (!t) return {};
  lru_.Put(key, {t, p.w, p.h});
  return p;
}

}  // namespace motos::sdl
