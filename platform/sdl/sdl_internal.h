// Pieces of the SDL backend shared between its files: text layout, picture
// and text caches, the scene drawer and the mixer output.
#pragma once
#include <algorithm>
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/backend.h"
#include "platform/math.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace motos {

class Engine;
struct ListedElement;

namespace sdl {

// Logs a line only the first time this key is seen in the process.
void LogOnce(const std::string& key, const std::string& line);

// A least-recently-used cache of SDL textures with a pixel budget.
class TextureLru {
 public:
  explicit TextureLru(size_t max_pixels, size_t max_entries) : max_pixels_(max_pixels), max_entries_(max_entries) {}
  ~TextureLru() { Clear(); }
  TextureLru(const TextureLru&) = delete;
  TextureLru& operator=(const TextureLru&) = delete;
  struct Entry {
    SDL_Texture* tex = nullptr;  // may be null: a remembered failure
    int w = 0, h = 0;
  };
  // Null when the key is not cached.
  const Entry* Find(const std::string& key);
  const Entry* Put(const std::string& key, Entry e);
  void Clear();
  size_t size() const { return map_.size(); }
  // Told of every texture just before the cache destroys it.
  void OnDestroy(std::function<void(SDL_Texture*)> f) { on_destroy_ = std::move(f); }

 private:
  void Destroy(SDL_Texture* t) {
    if (!t) return;
    if (on_destroy_) on_destroy_(t);
    SDL_DestroyTexture(t);
  }
  std::function<void(SDL_Texture*)> on_destroy_;
  using List = std::list<std::pair<std::string, Entry>>;
  List order_;  // most recent first
  std::unordered_map<std::string, List::iterator> map_;
  size_t pixels_ = 0;
  size_t max_pixels_, max_entries_;
};

// ---- text ----------------------------------------------------------------

// One directional run of a line, in visual order; its text stays in logical order.
struct TextRun {
  std::u32string text;
  bool rtl = false;
};
// Splits a logical line into directional runs, ordered left to right on screen.
// `rtl_paragraph` tells whether the line's base direction is right to left:
// from its first strong letter, or right to left when `force_rtl`.
std::vector<TextRun> VisualRuns(const std::u32string& line, bool* rtl_paragraph = nullptr, bool force_rtl = false);
// Whether a text holds Hebrew or Arabic letters.
bool HasRightToLeftLetters(const std::string& utf8);
// Whether it reads as a right-to-left sentence rather than a figure with a
// unit ("3 /ث"): its Hebrew or Arabic letters outnumber its other letters and
// digits twice over.
bool MostlyRightToLeft(const std::string& utf8);

std::u32string Utf8ToU32(const std::string& s);
std::string U32ToUtf8(const std::u32string& s);

enum class TextAlign { Left, Center, Right };

// Texts never shrink below this size of the 540x960 layout to fit their box.
constexpr float kMinReadableLayoutPx = 16.f;

// The size a text is drawn at in its box, and how it got there.
struct TextFit {
  int size = 0;
  enum Verdict { kFit, kShrunk, kWrapped, kOverflow } verdict = kFit;
};

// The fonts, found at run time, and the layout of text blocks.
class TextLayout {
 public:
  TextLayout();
  ~TextLayout();
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;
  // A white block of text (alpha carries the glyphs), lines broken to fit
  // `wrap_width` pixels (0: only at new lines). Null with a reason on failure.
  // `rtl`: a right-to-left paragraph (the element's shaping companion).
  SDL_Surface* Render(const std::string& utf8, int px, bool bold, int wrap_width, TextAlign align,
                      std::string* error, bool rtl = false);
  // The largest size from `px` down to the smallest readable one (`min_px`;
  // 0: 16 px of the 540x960 layout, kMinReadableLayoutPx) at which the text
  // fits a box `wrap_width` x `box_h`, no word broken inside (Chinese and
  // Japanese break between characters, Thai at its word marks): a box of one
  // line shrinks its text first and wraps it after; a box of several lines
  // wraps first and shrinks after. The verdict tells whether the text was
  // shrunk, wrapped onto more lines than it was written in, or does not fit
  // even at the smallest size.
  TextFit Fit(const std::string& utf8, int px, bool bold, int wrap_width, int box_h, bool rtl = false, int min_px = 0);
  int FitSize(const std::string& utf8, int px, bool bold, int wrap_width, int box_h, bool rtl = false) {
    return Fit(utf8, px, bold, wrap_width, box_h, rtl).size;
  }
  // The smallest size a text of `px` shrinks to on this screen.
  static int MinReadablePx(int px);
  // The lines Render draws a text in at `wrap_width`.
  std::vector<std::string> LinesOf(const std::string& utf8, int px, bool bold, int wrap_width, bool* broke_word = nullptr);
  // Width in pixels of a line laid out as Render would.
  int MeasureLine(const std::u32string& line, int px, bool bold);
  // The characters of a text that no font of the chain draws (they would show
  // as empty boxes); spaces and invisible controls aside.
  std::u32string MissingGlyphs(const std::string& utf8, bool bold);

 private:
  struct Segment {
    std::u32string text;
    TTF_Font* font = nullptr;
    bool rtl = false;
    const char* script = "Latn";
  };
  TTF_Font* Font(int slot, bool bold, int px);
  int SlotFor(char32_t c, int px, bool bold, int preferred);
  // A line's runs broken further by the font that has their characters.
  std::vector<Segment> Segments(const std::u32string& line, int px, bool bold);
  // `broke_word` (when given) is set when a word had to be broken inside.
  std::vector<std::u32string> Wrap(const std::u32string& paragraph, int px, bool bold, int wrap_width,
                                   bool* broke_word = nullptr);
  // The wrapped lines of a whole text and the block's height.
  std::vector<std::u32string> Lines(const std::u32string& all, int px, bool bold, int wrap_width, bool* broke_word);
  int LineHeight(const std::u32string& line, int px, bool bold);
  int MeasureLogical(const std::u32string& s, int px, bool bold);

  struct Face {
    std::string path;
    bool tried = false;
    bool missing = false;
    std::map<int, TTF_Font*> sizes;
  };
  std::vector<Face> regular_, bold_;
  bool ttf_ok_ = false;
  bool rtl_ = false;  // the paragraph direction of the text being laid out
};

// ---- pictures ------------------------------------------------------------

// Pictures by sprite path ("icons/coin" -> data/art/icons/coin.svg or .png),
// as textures of one renderer. SVG is rasterised near the drawn size.
class ImageCache {
 public:
  explicit ImageCache(SDL_Renderer* r);
  ~ImageCache();
  struct Pic {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;  // texture pixels
  };
  // The picture's own size (SVG: its document size); false when it is missing.
  bool NaturalSize(const std::string& sprite, int* w, int* h);
  // The border a picture keeps unstretched (9-slice), in its own pixels; 0: it stretches.
  // An SVG declares it on its root: <svg data-slice="32" ...>.
  int SliceBorder(const std::string& sprite);
  // A texture good for drawing at about want_w x want_h pixels; tex null when missing.
  Pic Get(const std::string& sprite, float want_w, float want_h);
  size_t cached() const { return lru_.size(); }
  // Told of every picture texture just before it is destroyed.
  void OnTextureGone(std::function<void(SDL_Texture*)> f) { lru_.OnDestroy(std::move(f)); }

 private:
  struct Info {
    bool ok = false;
    bool svg = false;
    std::string path;
    std::string bytes;  // the SVG document
    int w = 0, h = 0;
    int slice = 0;
  };
  const Info& Lookup(const std::string& sprite);
  SDL_Texture* MakeTexture(SDL_Surface* s);
  SDL_Renderer* r_;
  std::unordered_map<std::string, Info> info_;
  TextureLru lru_;
};

// Rounds a wanted raster size up to one of a few steps, so an animated size
// does not rasterise a new picture every frame.
int SizeBucket(float px);

// ---- turned pictures -----------------------------------------------------

// A picture's pixels: ARGB8888 words, straight alpha, rows of `w`.
struct TurnPicture {
  const uint32_t* px = nullptr;
  int w = 0, h = 0;
  // Optional: per row, the first and one past the last pixel that is not
  // fully transparent (the straight blends skip the rest).
  const std::pair<int, int>* rows = nullptr;
};
// The rows' spans of a picture's pixels that are not fully transparent.
std::vector<std::pair<int, int>> OpaqueRows(const uint32_t* px, int w, int h);
// Whether TurnBlend can draw on a surface: 32-bit pixels with 8-bit channels.
bool CanTurnOnto(const SDL_Surface* s);
// Draws `pic`, laid out with its top-left corner at (x, y), turned `angle`
// degrees clockwise about `center` (from that corner), mirrored as asked, and
// blends it into `dst` inside `clip`, its colours and alpha multiplied by
// `mod`. `smooth`: bilinear filtering, else the nearest pixel.
void TurnBlend(const TurnPicture& pic, SDL_Surface* dst, const SDL_Rect& clip, int x, int y, double angle,
               SDL_FPoint center, bool flip_x, bool flip_y, bool smooth, SDL_Color mod);
// Blends `pic` unscaled with its top-left corner at (x, y) into `dst` inside
// `clip`, its colours and alpha multiplied by `mod`; each product rounded
// down, as SDL's own blend of a tinted or faded picture rounds it.
void TintBlend(const TurnPicture& pic, SDL_Surface* dst, const SDL_Rect& clip, int x, int y, SDL_Color mod);
// The same, not tinted, onto a target with red and blue where `pic` has
// them, with SDL's arithmetic for a picture stored with red and blue the
// other way round (ABGR8888) onto such a target: in 256ths, two channels at
// once, the target's alpha bits kept as it keeps them.
void SwappedBlend(const TurnPicture& pic, SDL_Surface* dst, const SDL_Rect& clip, int x, int y);
// Blends a rectangle of colour `col` into `dst` inside `clip` with SDL's
// arithmetic for a blended fill; false (nothing drawn) unless `dst` is
// RGB888.
bool FillBlend(SDL_Surface* dst, const SDL_Rect& clip, const SDL_Rect& rect, SDL_Color col);

// ---- drawing -------------------------------------------------------------

// Draws an engine's running scene with one renderer, keeping that renderer's caches.
class SceneDrawer {
 public:
  // `target`: the surface a software renderer of our own draws on, when it
  // is not a window's (offscreen drawings).
  explicit SceneDrawer(SDL_Renderer* r, SDL_Surface* target = nullptr);
  ~SceneDrawer();
  // Draws the whole frame (no present); with `listing`, adds what it drew
  // there in drawing order (world sprites, then screen controls); `pixels`
  // false then spares the drawing itself.
  void Draw(Engine& e, std::vector<ListedElement>* listing = nullptr, bool pixels = true);
  // The unchanged bottom of the world kept in a texture (on by default).
  void SetLayerCache(bool on);
  // With the kept layer on a window, only what the last frame drew over is
  // put back from it (on by default); off: all of it, every frame.
  void SetPartialRestore(bool on);
  // Turned and scaled pictures kept as the software renderer makes them, so
  // a picture drawn the same way twice running is copied as is (on by
  // default; only the software renderer makes such copies).
  void SetCopyCache(bool on);
  // Turned pictures turned and blended by our own code in one pass straight
  // into the drawn surface (on by default; only with the software renderer
  // drawing into a window or a surface of its own). Off: the renderer's own
  // turn.
  void SetOwnTurn(bool on);
  ImageCache& images() { return images_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  ImageCache images_;
};

// ---- sound ---------------------------------------------------------------

// SDL2_mixer output: clips from data/sounds, 32 channels. Channel numbers handed
// out carry a generation, so a stale one never stops a newer sound. A long
// clip that loops (the music) is read from its file as it plays, through
// the mixer's one music stream, rather than decoded into memory whole.
class MixerAudio : public AudioOut {
 public:
  MixerAudio();
  ~MixerAudio() override;
  bool open() const { return open_; }
  int Play(const std::string& clip, bool loop, float volume) override;
  void Stop(int channel) override;
  void SetVolume(int channel, float volume) override;
  bool Playing(int channel) const override;
  void PauseAll(bool paused);
  static constexpr int kChannels = 32;
  // Handles name a channel or, past the channels, the music stream.
  static constexpr int kStream = kChannels;
  static constexpr int kSlots = kChannels + 1;
  // Looping clips from this size of file up are streamed.
  static constexpr long kStreamBytes = 128 * 1024;
  // Whether a handle is the music stream's.
  static bool Streamed(int handle) { return handle >= 0 && handle % kSlots == kStream; }

 private:
  Mix_Chunk* Chunk(const std::string& clip);
  // The clip's music stream when it is one to stream, else null.
  Mix_Music* Stream(const std::string& clip);
  int Handle(int slot);
  // The slot of a handle that is still current, else -1.
  int Live(int handle) const;
  bool open_ = false;
  bool subsystem_ = false;
  std::unordered_map<std::string, Mix_Chunk*> chunks_;
  std::unordered_map<std::string, Mix_Music*> streams_;  // null: not one to stream
  std::vector<int> generation_;
};

}  // namespace sdl
}  // namespace motos
