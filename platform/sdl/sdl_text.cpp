// Text: bidi runs with FriBidi, shaping per run by SDL2_ttf (HarfBuzz), a
// font chain chosen by script, word wrap, and blocks of several lines.
#include <fribidi.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/sdl/sdl_internal.h"

namespace motos::sdl {

// Turns UTF-8 text into blocks of white pixels, and holds the texture cache and the once-only log
// shared by the backend. Render and Fit decode the text and send it through Lines to Wrap, which
// measures candidate lines with the same Segments that Render later draws from, so measured and
// drawn widths agree. Segments splits a line by direction with VisualRuns, then by font with
// SlotFor, and Font opens faces on demand. The paragraph direction travels through the member
// rtl_, which Fit and Render set and reset. SDL_ttf has to be started before a TextLayout is
// constructed.
void LogOnce(const std::string& key, const std::string& line) {
  static std::mutex m;
  static std::set<std::string> seen;
  // The lock is held during Log as well and is not recursive, so Log must not come back into
  // LogOnce.
  std::lock_guard<std::mutex> lock(m);
  if (seen.insert(key).second) Log(line);
}

// ---- texture LRU ------------------------------------------------------------

const TextureLru::Entry* TextureLru::Find(const std::string& key) {
  // A hit also moves the entry to the front, so looking a key up protects it from eviction. splice
  // relinks the list node without copying it, so the iterators in map_ stay valid. The returned
  // pointer lasts until the entry is replaced, evicted or cleared.
  auto it = map_.find(key);
  if (it == map_.end()) return nullptr;
  order_.splice(order_.begin(), order_, it->second);
  return &it->second->second;
}

// The cache takes over the texture and destroys it on replacement, eviction or Clear. An old entry
// under the same key goes first, so its pixels are not counted twice. An entry larger than the
// whole budget empties the cache and is still stored, so the total can exceed max_pixels_ while it
// is the only one.
const TextureLru::Entry* TextureLru::Put(const std::string& key, Entry e) {
  auto old = map_.find(key);
  if (old != map_.end()) {
    pixels_ -= static_cast<size_t>(old->second->second.w) * old->second->second.h;
    Destroy(old->second->second.tex);
    order_.erase(old->second);
    map_.erase(old);
  }
  size_t px = static_cast<size_t>(e.w) * e.h;
  // Evict the least recently used, but never the entry being added.
  while (!order_.empty() && (pixels_ + px > max_pixels_ || map_.size() + 1 > max_entries_)) {
    auto& last = order_.back();
    pixels_ -= static_cast<size_t>(last.second.w) * last.second.h;
    Destroy(last.second.tex);
    // The key is read from the list node, so the map entry has to go before pop_back frees that
    // node.
    map_.erase(last.first);
    order_.pop_back();
  }
  order_.emplace_front(key, e);
  map_[key] = order_.begin();
  pixels_ += px;
  return &order_.front().second;
}

void TextureLru::Clear() {
  // Textures are destroyed while the list still holds them; the counters and the map are reset
  // after that, leaving a cache that can be filled again.
  for (auto& [k, e] : order_) Destroy(e.tex);
  order_.clear();
  map_.clear();
  pixels_ = 0;
}

// ---- UTF-8 ---------------------------------------------------------------

std::u32string Utf8ToU32(const std::string& s) {
  // Decodes by lead byte, then adds six bits per continuation byte: E2 82 AC starts as 2, becomes
  // 0x82, then 0x20AC. Bad input never stops the decoding; it leaves 0xFFFD marks in the result.
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int extra;
    if (c < 0x80) {
      cp = c;
      extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      out.push_back(0xFFFD);  // a stray byte
      ++i;
      continue;
    }
    bool bad = false;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= s.size()) {
        bad = true;
        break;
      }
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) {
        bad = true;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    // After a bad sequence only one byte is skipped, so a valid character right behind a cut one
    // is still read. The two bytes E2 82 at the end of a text give two 0xFFFD marks, one for the
    // lead and one for the stray continuation.
    if (bad || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += extra + 1;
  }
  return out;
}

std::string U32ToUtf8(const std::u32string& s) {
  // The reverse of Utf8ToU32, choosing one to four bytes by the size of the code point: 0x20AC is
  // below 0x10000 and becomes E2 82 AC. Values are not checked here; Utf8ToU32 yields no
  // surrogates and nothing above 0x10FFFF.
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// ---- bidi ----------------------------------------------------------------

bool HasRightToLeftLetters(const std::string& utf8) {
  // Whole blocks are tested, so a single character in these ranges is enough, marks and
  // Arabic-Indic digits included. MostlyRightToLeft counts narrower ranges.
  for (char32_t c : Utf8ToU32(utf8))
    if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)) return true;
  return false;
}

bool MostlyRightToLeft(const std::string& utf8) {
  // Spaces, punctuation and characters outside both sets of ranges count for neither side. Seven
  // right-to-left letters beside three digits pass, as 7 > 6, while six do not; a single letter
  // beside one digit fails the minimum of three.
  int rtl = 0, other = 0;
  for (char32_t c : Utf8ToU32(utf8)) {
    if ((c >= 0x05D0 && c <= 0x05EA) || (c >= 0x0620 && c <= 0x064A) || (c >= 0x0671 && c <= 0x06D3) ||
        (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF))
      ++rtl;  // letters, not marks or punctuation
    else if ((c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= 0xC0 && c < 0x0590))
      ++other;
  }
  // Words only, or a word or more and more than twice the figures around it.
  return rtl > 0 && (other == 0 || (rtl >= 3 && rtl > 2 * other));
}

// Follows the Unicode bidi algorithm: FriBidi classifies the characters, some classes are
// overridden for figures, FriBidi resolves the levels, and equal levels are grouped into runs and
// reordered. The overrides must come before the bracket types and levels are computed, because
// both are derived from the classes.
std::vector<TextRun> VisualRuns(const std::u32string& line, bool* rtl_paragraph, bool force_rtl) {
  std::vector<TextRun> out;
  if (rtl_paragraph) *rtl_paragraph = false;
  if (line.empty()) return out;
  const int n = static_cast<int>(line.size());
  std::vector<FriBidiChar> chars(line.begin(), line.end());
  std::vector<FriBidiCharType> types(n);
  std::vector<FriBidiBracketType> brackets(n);
  std::vector<FriBidiLevel> levels(n);
  fribidi_get_bidi_types(chars.data(), n, types.data());
  // A sign that opens a number ("+5%", "-10%") reads with it, not as the
  // punctuation a right-to-left sentence would move to the number's far side.
  auto digit = [&](int i) { return i >= 0 && i < n && line[i] >= '0' && line[i] <= '9'; };
  for (int i = 0; i < n; ++i) {
    bool sign = (line[i] == '+' || line[i] == '-' || line[i] == 0x2212) && digit(i + 1) &&
                (i == 0 || line[i - 1] == ' ' || line[i - 1] == 0xA0);
    bool percent = (line[i] == '%' || line[i] == 0x066A) && digit(i - 1);
    // European number is the class digits have, so the sign joins them in one run. A minus counts
    // only at the start or after a space, so the one in "10-5" keeps its own class.
    if (sign || percent) types[i] = FRIBIDI_TYPE_EN;
  }
  // An amount with its letter ("2.697 T", "10 K", "+5 aa") is one left-to-right
  // piece wherever it stands, as if isolated: else a right-to-left sentence
  // puts the letter before the figure.
  auto latin = [&](int i) { return i < n && (((line[i] | 0x20) >= 'a' && (line[i] | 0x20) <= 'z')); };
  for (int i = 0; i < n; ++i) {
    // Starts only at the first digit of a figure, and not at digits glued behind a Latin letter,
    // as in "x10".
    if (!digit(i) || (i > 0 && (digit(i - 1) || latin(i - 1)))) continue;
    int start = i > 0 && (line[i - 1] == '+' || line[i - 1] == '-' || line[i - 1] == 0x2212) ? i - 1 : i;
    int j = i;
    while (j < n && (digit(j) || ((line[j] == '.' || line[j] == ',') && digit(j + 1)))) ++j;
    int k = j;
    if (k < n && (line[k] == ' ' || line[k] == 0xA0 || line[k] == 0x202F)) ++k;
    int letters = 0;
    while (latin(k + letters)) ++letters;
    // Only one to three letters count as a unit. In "2.697 T" the figure ends at index 5, the
    // space is skipped and one letter follows, so indexes 0 to 6 become left-to-right; "5 coins"
    // has five letters and is left alone.
    if (letters == 0 || letters > 3) {
      i = j;
      continue;
    }
    for (int q = start; q < k + letters; ++q) types[q] = FRIBIDI_TYPE_LTR;
    i = k + letters;
  }
  fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
  // With the neutral base FriBidi takes the direction from the first strong character. It writes
  // the resolved direction back into base, which is read below.
  FriBidiParType base = force_rtl ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_ON;
  // If FriBidi fails, the line is still returned, as one left-to-right run in its logical order,
  // and rtl_paragraph stays false.
  if (!fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data())) {
    out.push_back({line, false});
    return out;
  }
  const FriBidiLevel par_level = FRIBIDI_IS_RTL(base) ? 1 : 0;
  if (rtl_paragraph) *rtl_paragraph = par_level == 1;
  // Trailing white space takes the paragraph's level (rule L1).
  for (int i = n - 1; i >= 0 && FRIBIDI_IS_EXPLICIT_OR_BN_OR_WS(types[i]); --i) levels[i] = par_level;

  struct Run {
    int start, len;
    int level;
  };
  std::vector<Run> runs;
  for (int i = 0; i < n;) {
    int j = i;
    while (j < n && levels[j] == levels[i]) ++j;
    runs.push_back({i, j - i, levels[i]});
    i = j;
  }
  // Rule L2: from the highest level down to the lowest odd one, reverse every
  // stretch of runs at that level or above.
  int max_level = 0, min_odd = 127;
  for (auto& r : runs) {
    max_level = std::max(max_level, r.level);
    if (r.level % 2) min_odd = std::min(min_odd, r.level);
  }
  // Runs A, B, C at levels 1, 2, 1 show the effect: level 2 reverses B alone, which changes
  // nothing, and level 1 reverses all three to C, B, A. Only whole runs move; the text inside each
  // keeps its logical order for the shaper.
  for (int lev = max_level; lev >= min_odd && lev > 0; --lev) {
    for (size_t i = 0; i < runs.size();) {
      if (runs[i].level < lev) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < runs.size() && runs[j].level >= lev) ++j;
      std::reverse(runs.begin() + static_cast<long>(i), runs.begin() + static_cast<long>(j));
      i = j;
    }
  }
  for (auto& r : runs) out.push_back({line.substr(r.start, r.len), (r.level % 2) == 1});
  return out;
}

// ---- scripts and fonts -----------------------------------------------------

namespace {

// Common covers characters without a script of their own, such as digits, spaces and punctuation;
// Segments gives them a font by looking at their neighbours.
enum class Sc { Common, Latin, Greek, Cyrillic, Arabic, Hebrew, Thai, Han, Kana, Hangul };

Sc ScriptOf(char32_t c) {
  if (c < 0x80) return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ? Sc::Latin : Sc::Common;
  if (c < 0xC0) return Sc::Common;
  // The multiplication and division signs sit among the accented Latin letters but belong to no
  // script.
  if (c <= 0x024F) return (c == 0xD7 || c == 0xF7) ? Sc::Common : Sc::Latin;
  if (c >= 0x0300 && c <= 0x036F) return Sc::Common;  // combining marks follow their letter
  if (c >= 0x0370 && c <= 0x03FF) return Sc::Greek;
  if (c >= 0x0400 && c <= 0x052F) return Sc::Cyrillic;
  if (c >= 0x0590 && c <= 0x05FF) return Sc::Hebrew;
  // The Arabic-Indic digits are Common, so they take a neighbour's font as ASCII digits do.
  if (c >= 0x0600 && c <= 0x06FF) return (c >= 0x0660 && c <= 0x0669) ? Sc::Common : Sc::Arabic;
  if (c >= 0x0750 && c <= 0x077F) return Sc::Arabic;
  if (c >= 0x08A0 && c <= 0x08FF) return Sc::Arabic;
  if (c >= 0x0E00 && c <= 0x0E7F) return Sc::Thai;
  if (c >= 0x1100 && c <= 0x11FF) return Sc::Hangul;
  if (c >= 0x1E00 && c <= 0x1EFF) return Sc::Latin;
  if (c >= 0x1F00 && c <= 0x1FFF) return Sc::Greek;
  if (c >= 0x2000 && c <= 0x2BFF) return Sc::Common;  // punctuation, currency, arrows, symbols
  if (c >= 0x2E80 && c <= 0x303F) return Sc::Han;
  if (c >= 0x3040 && c <= 0x30FF) return Sc::Kana;
  if (c >= 0x3100 && c <= 0x31FF) return Sc::Han;
  if (c >= 0x3130 && c <= 0x318F) return Sc::Hangul;
  if (c >= 0x3200 && c <= 0x9FFF) return Sc::Han;
  if (c >= 0xAC00 && c <= 0xD7AF) return Sc::Hangul;
  if (c >= 0xF900 && c <= 0xFAFF) return Sc::Han;
  if (c >= 0xFB1D && c <= 0xFB4F) return Sc::Hebrew;
  if (c >= 0xFB50 && c <= 0xFDFF) return Sc::Arabic;
  if (c >= 0xFE70 && c <= 0xFEFF) return Sc::Arabic;
  if (c >= 0xFF00 && c <= 0xFFEF) return Sc::Han;
  if (c >= 0x20000 && c <= 0x3FFFF) return Sc::Han;
  return Sc::Common;
}

// Four-letter ISO 15924 codes, the form SDL_ttf expects for a script name. Common maps to the code
// for an undetermined script.
const char* ScriptTag(Sc s) {
  switch (s) {
    case Sc::Latin: return "Latn";
    case Sc::Greek: return "Grek";
    case Sc::Cyrillic: return "Cyrl";
    case Sc::Arabic: return "Arab";
    case Sc::Hebrew: return "Hebr";
    case Sc::Thai: return "Thai";
    case Sc::Han: return "Hani";
    case Sc::Kana: return "Kana";
    case Sc::Hangul: return "Hang";
    case Sc::Common: break;
  }
  return "Zyyy";
}

// The values index regular_ and bold_, and their order is the fallback order in SlotFor and
// LineHeight. A new face goes before kSlots, which is the count, and needs its file names in
// Candidates.
enum Slot { kDejaVu, kNoto, kArabic, kHebrew, kThai, kCjk, kSlots };

int PreferredSlot(Sc s) {
  switch (s) {
    case Sc::Arabic: return kArabic;
    case Sc::Hebrew: return kHebrew;
    case Sc::Thai: return kThai;
    case Sc::Han:
    case Sc::Kana:
    case Sc::Hangul: return kCjk;
    // Latin, Greek, Cyrillic and Common start at DejaVu. No script prefers kNoto; it is reached
    // through the fallback in SlotFor.
    default: return kDejaVu;
  }
}

bool FileExists(const std::string& p) {
  struct stat st;
  // stat follows symbolic links, so a link to a font file counts, while a directory of that name
  // does not.
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Candidates of a face: the game's own data/fonts first (phones carry them), then Debian's.
std::vector<std::string> Candidates(int slot, bool bold) {
  const std::string tt = "/usr/share/fonts/truetype/";
  const std::string ot = "/usr/share/fonts/opentype/";
  std::vector<std::string> names;
  switch (slot) {
    case kDejaVu: names = {bold ? "dejavu/DejaVuSans-Bold.ttf" : "dejavu/DejaVuSans.ttf"}; break;
    case kNoto: names = {bold ? "noto/NotoSans-Bold.ttf" : "noto/NotoSans-Regular.ttf"}; break;
    case kArabic: names = {bold ? "noto/NotoSansArabic-Bold.ttf" : "noto/NotoSansArabic-Regular.ttf"}; break;
    case kHebrew: names = {bold ? "noto/NotoSansHebrew-Bold.ttf" : "noto/NotoSansHebrew-Regular.ttf"}; break;
    case kThai: names = {bold ? "noto/NotoSansThai-Bold.ttf" : "noto/NotoSansThai-Regular.ttf"}; break;
    case kCjk:
      names = {"wqy/wqy-microhei.ttc", "wqy/wqy-zenhei.ttc",
               bold ? "noto/NotoSansCJK-Bold.ttc" : "noto/NotoSansCJK-Regular.ttc", "droid/DroidSansFallbackFull.ttf"};
      break;
  }
  std::vector<std::string> out;
  // Each name is tried in all its places before the next name, so the order of names outranks the
  // folder. The game's own folder is flat: "noto/NotoSans-Bold.ttf" is looked for there as
  // "NotoSans-Bold.ttf".
  for (auto& n : names) {
    std::string base = n.substr(n.find('/') + 1);
    if (Engine::Exists()) out.push_back(Engine::Get().DataPath("fonts/" + base));
    out.push_back(tt + n);
    out.push_back(ot + n);
  }
  return out;
}

// Animated or fitted text asks for many sizes, so open fonts per face are capped; Font closes all
// sizes of a face when one more would pass the cap.
constexpr size_t kMaxSizesPerFace = 24;

}  // namespace

TextLayout::TextLayout() : regular_(kSlots), bold_(kSlots) {
  // Read once: starting SDL_ttf later does not enable an existing layout, whose Font then keeps
  // returning null.
  ttf_ok_ = TTF_WasInit() > 0;
  if (!ttf_ok_) LogOnce("ttf-init", "text: SDL_ttf is not started; texts are not drawn");
}

TextLayout::~TextLayout() {
  // The fonts are closed through SDL_ttf, so the layout has to be destroyed before SDL_ttf is shut
  // down.
  for (auto* faces : {&regular_, &bold_})
    for (auto& f : *faces)
      for (auto& [px, font] : f.sizes) TTF_CloseFont(font);
}

// Finds the face's file on first use, then opens and keeps one font per size. Null means a gap
// that callers must step over. The layout keeps ownership, and a returned font is valid only until
// a request for a new size of that face closes the kept ones, so a caller holding fonts must stay
// with one size, as Segments and its users do.
TTF_Font* TextLayout::Font(int slot, bool bold, int px) {
  if (!ttf_ok_) return nullptr;
  Face& f = (bold ? bold_ : regular_)[slot];
  if (!f.tried) {
    f.tried = true;
    for (auto& c : Candidates(slot, bold))
      if (FileExists(c)) {
        f.path = c;
        break;
      }
    if (f.path.empty()) {
      f.missing = true;
      // A missing bold face uses the regular one; a missing regular one is a gap in the chain.
      if (!bold) {
        auto c = Candidates(slot, false);
        LogOnce("font-missing-" + std::to_string(slot),
                "text: font missing (" + c[c.size() > 1 ? 1 : 0] + "); falling back to the next font");
      }
    }
  }
  if (f.missing) return bold ? Font(slot, false, px) : nullptr;
  auto it = f.sizes.find(px);
  if (it != f.sizes.end()) return it->second;
  if (f.sizes.size() >= kMaxSizesPerFace) {
    for (auto& [s, font] : f.sizes) TTF_CloseFont(font);
    f.sizes.clear();
  }
  TTF_Font* font = TTF_OpenFont(f.path.c_str(), px);
  if (!font) {
    LogOnce("font-open-" + f.path, "text: cannot open font " + f.path + ": " + TTF_GetError());
    // A file that cannot be opened marks the face missing for good, so it is not tried again for
    // each text.
    f.missing = true;
    return bold ? Font(slot, false, px) : nullptr;
  }
  f.sizes[px] = font;
  return font;
}

// Tries the script's own face first, then the chain in Slot order. The result is -1 only when no
// font at all can be opened.
int TextLayout::SlotFor(char32_t c, int px, bool bold, int preferred) {
  if (TTF_Font* f = Font(preferred, bold, px); f && TTF_GlyphIsProvided32(f, c)) return preferred;
  int first = -1;
  for (int s = 0; s < kSlots; ++s) {
    TTF_Font* f = Font(s, bold, px);
    if (!f) continue;
    if (first < 0) first = s;
    if (TTF_GlyphIsProvided32(f, c)) return s;
  }
  return first;  // nothing has it: the first font draws its missing-glyph box
}

// Produces pieces in screen order, left to right, each with one font and one direction. Letters
// choose their font first, because the second pass gives Common characters the font of a letter
// near them.
std::vector<TextLayout::Segment> TextLayout::Segments(const std::u32string& line, int px, bool bold) {
  std::vector<Segment> out;
  for (auto& run : VisualRuns(line, nullptr, rtl_)) {
    const std::u32string& t = run.text;
    const size_t n = t.size();
    std::vector<int> slot(n, -1);
    std::vector<Sc> sc(n);
    for (size_t i = 0; i < n; ++i) {
      sc[i] = ScriptOf(t[i]);
      if (sc[i] != Sc::Common) slot[i] = SlotFor(t[i], px, bold, PreferredSlot(sc[i]));
    }
    // Spaces, digits and punctuation stay in the font of their neighbours when it has them.
    for (size_t i = 0; i < n; ++i) {
      if (slot[i] >= 0 || sc[i] != Sc::Common) continue;
      int pick = -1;
      // The nearest character to the left with a slot decides, and Common ones already have
      // theirs, so a font is handed along through "10, 20". Looking right, only letters count,
      // since the Common characters there are not settled yet.
      for (size_t j = i; j-- > 0;)
        if (slot[j] >= 0) {
          TTF_Font* f = Font(slot[j], bold, px);
          if (f && TTF_GlyphIsProvided32(f, t[i])) pick = slot[j];
          break;
        }
      if (pick < 0)
        for (size_t j = i + 1; j < n; ++j)
          if (sc[j] != Sc::Common && slot[j] >= 0) {
            TTF_Font* f = Font(slot[j], bold, px);
            if (f && TTF_GlyphIsProvided32(f, t[i])) pick = slot[j];
            break;
          }
      slot[i] = pick >= 0 ? pick : SlotFor(t[i], px, bold, kDejaVu);
    }
    std::vector<Segment> segs;
    for (size_t i = 0; i < n;) {
      size_t j = i;
      while (j < n && slot[j] == slot[i]) ++j;
      Segment s;
      s.text = t.substr(i, j - i);
      // Pieces without a font are dropped below, so users of the result can use seg.font without a
      // null check.
      s.font = slot[i] >= 0 ? Font(slot[i], bold, px) : nullptr;
      s.rtl = run.rtl;
      s.script = "Zyyy";
      for (size_t k = i; k < j; ++k)
        if (sc[k] != Sc::Common) {
          s.script = ScriptTag(sc[k]);
          break;
        }
      if (s.font) segs.push_back(std::move(s));
      i = j;
    }
    // The pieces were cut in logical order, and in a right-to-left run the first one stands
    // furthest right.
    if (run.rtl) std::reverse(segs.begin(), segs.end());
    for (auto& s : segs) out.push_back(std::move(s));
  }
  return out;
}

namespace {
// Direction and script are settings of the font object, and several segments share one font, so
// this has to run right before each measuring or drawing.
void Prepare(TTF_Font* f, bool rtl, const char* script) {
  TTF_SetFontDirection(f, rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
  TTF_SetFontScriptName(f, script);
}
}  // namespace

// Adds up the widths of the separately shaped pieces, as Render does when placing them. A piece
// that cannot be measured adds nothing. The result depends on rtl_, because direction changes how
// the line is split.
int TextLayout::MeasureLogical(const std::u32string& s, int px, bool bold) {
  int total = 0;
  for (auto& seg : Segments(s, px, bold)) {
    Prepare(seg.font, seg.rtl, seg.script);
    int w = 0, h = 0;
    if (TTF_SizeUTF8(seg.font, U32ToUtf8(seg.text).c_str(), &w, &h) == 0) total += w;
  }
  return total;
}

// Outside Fit and Render rtl_ is false, so a call from elsewhere takes the direction from the
// line's first strong letter.
int TextLayout::MeasureLine(const std::u32string& line, int px, bool bold) { return MeasureLogical(line, px, bold); }

std::u32string TextLayout::MissingGlyphs(const std::string& utf8, bool bold) {
  std::u32string out;
  for (char32_t c : Utf8ToU32(utf8)) {
    if (c <= ' ' || c == 0xA0 || (c >= 0x200B && c <= 0x200F) || (c >= 0x2066 && c <= 0x2069)) continue;
    bool drawn = false;
    for (int s = 0; s < kSlots && !drawn; ++s)
      if (TTF_Font* f = Font(s, bold, 24)) drawn = TTF_GlyphIsProvided32(f, c) != 0;
    if (!drawn && out.find(c) == std::u32string::npos) out.push_back(c);
  }
  return out;
}

namespace {
// A zero-width space marks where a line may break in scripts written without
// spaces (Thai); it is never drawn.
constexpr char32_t kBreakHint = 0x200B;
// No-break spaces (French "Compris !", « ») join; they are never a break.
bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000 || c == kBreakHint; }
std::u32string WithoutBreakHints(std::u32string s) {
  s.erase(std::remove(s.begin(), s.end(), kBreakHint), s.end());
  return s;
}
// Marks that must stay with the character before them when a word is broken.
bool IsMark(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0591 && c <= 0x05C7) || (c >= 0x064B && c <= 0x065F) ||
         c == 0x0670 || c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E) ||
         c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F);
}
bool BreaksAlone(char32_t c) {
  Sc s = ScriptOf(c);
  return s == Sc::Han || s == Sc::Kana;  // Korean breaks at spaces
}
// Kinsoku: what may not start a line (closing marks, stops, small kana, the
// long vowel mark) and what may not end one (opening marks).
// (Code points, not text: they are characters of the rules, not of a screen.)
bool NoLineStart(char32_t c) {
  static const char32_t set[] = {
      ')',    ']',    '}',    '?',    '!',    ',',    '.',    ':',    ';',    '%',    0x00BB, 0x2010, 0x2013,
      0x2019, 0x201D, 0x2025, 0x2026, 0x203C, 0x2047, 0x2048, 0x2049, 0x3001, 0x3002, 0x3005, 0x3009, 0x300B,
      0x300D, 0x300F, 0x3011, 0x3015, 0x3017, 0x3019, 0x301C, 0x301F, 0x303B, 0x3041, 0x3043, 0x3045, 0x3047,
      0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x3095, 0x3096, 0x309D, 0x309E, 0x30A0, 0x30A1, 0x30A3,
      0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6, 0x30FB, 0x30FC, 0x30FD,
      0x30FE, 0xFF01, 0xFF05, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF5E, 0xFF60};
  return (c >= 0x31F0 && c <= 0x31FF) || std::find(std::begin(set), std::end(set), c) != std::end(set);
}
bool NoLineEnd(char32_t c) {
  static const char32_t set[] = {'(',    '[',    '{',    0x00AB, 0x2018, 0x201C, 0x3008, 0x300A, 0x300C,
                                 0x300E, 0x3010, 0x3014, 0x3016, 0x3018, 0x301D, 0xFF04, 0xFF08, 0xFF3B,
                                 0xFF5B, 0xFF5F, 0xFFE5};
  return std::find(std::begin(set), std::end(set), c) != std::end(set);
}
}  // namespace

// Fills lines greedily: a word joins the current line while the measured whole still fits. The
// whole candidate is measured each time because shaping and font choice depend on neighbours, so
// word widths cannot just be added. Returned lines hold no break hints, and there is at least one
// line.
std::vector<std::u32string> TextLayout::Wrap(const std::u32string& para, int px, bool bold, int wrap_width,
                                             bool* broke_word) {
  if (wrap_width <= 0 || MeasureLogical(WithoutBreakHints(para), px, bold) <= wrap_width)
    return {WithoutBreakHints(para)};
  // Words with the spaces before them; CJK characters break on their own,
  // but never before a mark that may not start a line nor after one that may
  // not end it.
  struct Word {
    std::u32string sep, text;
  };
  std::vector<Word> words;
  std::u32string sep;
  for (size_t i = 0; i < para.size();) {
    if (IsSpace(para[i])) {
      if (para[i] != kBreakHint) sep.push_back(para[i]);
      ++i;
      continue;
    }
    size_t j = i;
    // Extends the word until a break after it is allowed. An opening bracket before two Han
    // characters takes the first along and stops before the second; a Han character followed by a
    // full stop of its script takes the stop.
    for (;;) {
      bool opening = NoLineEnd(para[j]);
      size_t k = j + 1;
      if (!BreaksAlone(para[j]) && !opening)
        while (k < para.size() && !IsSpace(para[k]) && !BreaksAlone(para[k])) ++k;
      while (k < para.size() && (IsMark(para[k]) || NoLineStart(para[k]))) ++k;
      j = k;
      // An opening mark takes the character after it along.
      if (!(j < para.size() && !IsSpace(para[j]) && (opening || NoLineEnd(para[j - 1])))) break;
    }
    words.push_back({sep, para.substr(i, j - i)});
    sep.clear();
    i = j;
  }
  std::vector<std::u32string> lines;
  std::u32string cur;
  for (auto& w : words) {
    // The spaces before a word are added only when it joins a line, so those at a break vanish
    // instead of indenting the next line.
    std::u32string cand = cur.empty() ? w.text : cur + w.sep + w.text;
    if (MeasureLogical(cand, px, bold) <= wrap_width) {
      cur = std::move(cand);
      continue;
    }
    if (!cur.empty()) lines.push_back(std::move(cur));
    cur.clear();
    if (MeasureLogical(w.text, px, bold) <= wrap_width) {
      cur = w.text;
      continue;
    }
    // A word wider than the line is broken between characters.
    if (broke_word) *broke_word = true;
    for (size_t i = 0; i < w.text.size();) {
      size_t j = i + 1;
      while (j < w.text.size() && IsMark(w.text[j])) ++j;
      std::u32string piece = w.text.substr(i, j - i);
      std::u32string cand2 = cur + piece;
      // The empty check keeps a character wider than the line on a line of its own, instead of
      // putting out an empty line before it. The last piece stays in cur, so the next word can
      // follow it.
      if (!cur.empty() && MeasureLogical(cand2, px, bold) > wrap_width) {
        lines.push_back(std::move(cur));
        cur = piece;
      } else {
        cur = std::move(cand2);
      }
      i = j;
    }
  }
  // A paragraph of nothing but spaces too wide for the line has no words; it still gives one empty
  // line, so its height is kept.
  if (!cur.empty() || lines.empty()) lines.push_back(std::move(cur));
  return lines;
}

namespace {
// Copies a glyph surface's coverage into the white block, keeping the stronger alpha where they meet.
void MergeAlpha(SDL_Surface* src, SDL_Surface* dst, int dx, int dy) {
  SDL_Surface* s = src->format->format == SDL_PIXELFORMAT_ARGB8888
                       ? src
                       : SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!s) return;
  SDL_LockSurface(s);
  SDL_LockSurface(dst);
  for (int y = 0; y < s->h; ++y) {
    // Rows and columns outside the block are skipped, so a piece reaching past the edge is clipped
    // rather than written out of bounds.
    int ty = dy + y;
    if (ty < 0 || ty >= dst->h) continue;
    auto* sp = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    auto* dp = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + ty * dst->pitch);
    for (int x = 0; x < s->w; ++x) {
      int tx = dx + x;
      if (tx < 0 || tx >= dst->w) continue;
      uint32_t a = sp[x] >> 24;
      uint32_t b = dp[tx] >> 24;
      if (a > b) dp[tx] = (a << 24) | 0x00FFFFFFu;
    }
  }
  SDL_UnlockSurface(dst);
  SDL_UnlockSurface(s);
  if (s != src) SDL_FreeSurface(s);
}
}  // namespace

std::vector<std::u32string> TextLayout::Lines(const std::u32string& all, int px, bool bold, int wrap_width,
                                              bool* broke_word) {
  std::vector<std::u32string> lines;
  std::u32string para;
  auto flush = [&] {
    for (auto& l : Wrap(para, px, bold, wrap_width, broke_word)) lines.push_back(l);
    para.clear();
  };
  for (char32_t c : all) {
    // Dropping the carriage return makes "\r\n" a single break. The last flush runs even with
    // nothing pending, so "a\n" gives two lines and an empty text gives one.
    if (c == '\r') continue;
    if (c == '\n') {
      flush();
      continue;
    }
    para.push_back(c == '\t' ? U' ' : c);
  }
  flush();
  return lines;
}

std::vector<std::string> TextLayout::LinesOf(const std::string& utf8, int px, bool bold, int wrap_width,
                                             bool* broke_word) {
  std::vector<std::string> out;
  for (auto& l : Lines(Utf8ToU32(utf8), px, bold, wrap_width, broke_word)) out.push_back(U32ToUtf8(l));
  return out;
}

int TextLayout::LineHeight(const std::u32string& line, int px, bool bold) {
  TTF_Font* primary = nullptr;
  for (int s = 0; s < kSlots && !primary; ++s) primary = Font(s, bold, px);
  if (!primary) return 0;
  int asc = TTF_FontAscent(primary), desc = -TTF_FontDescent(primary);
  for (auto& seg : Segments(line, px, bold)) {
    asc = std::max(asc, TTF_FontAscent(seg.font));
    desc = std::max(desc, -TTF_FontDescent(seg.font));
  }
  return std::max(TTF_FontLineSkip(primary), asc + desc);
}

int TextLayout::MinReadablePx(int px) {
  float scale = Engine::Exists() ? Engine::Get().UiScale() : 1.f;
  int min_px = static_cast<int>(std::lround(kMinReadableLayoutPx * scale));
  // At least 12, but never more than the asked size: at scale 1.5 the floor is 24, so 40 may
  // shrink to 24 while 20 stays 20.
  return std::clamp(std::max(12, min_px), 1, std::max(1, px));
}

TextFit TextLayout::Fit(const std::string& utf8, int px, bool bold, int wrap_width, int box_h, bool rtl, int min_px) {
  TextFit out{px, TextFit::kFit};
  if (!ttf_ok_ || px < 1 || wrap_width <= 0 || box_h <= 0) return out;
  rtl_ = rtl;
  // Resets the direction on every return path, so it does not leak into later calls of MeasureLine
  // or LinesOf.
  struct Reset {
    bool& f;
    ~Reset() { f = false; }
  } reset{rtl_};
  const std::u32string all = Utf8ToU32(utf8);
  const int smallest = std::clamp(min_px > 0 ? min_px : MinReadablePx(px), 1, px);
  // A box lower than one line still holds one; a little over the box is fine.
  auto fits = [&](int size, bool wrap) {
    bool broke = false;
    auto lines = Lines(all, size, bold, wrap ? wrap_width : 0, &broke);
    int h = 0, widest = 0;
    for (auto& l : lines) {
      h += LineHeight(l, size, bold);
      widest = std::max(widest, MeasureLogical(l, size, bold));
    }
    int one = lines.empty() ? 0 : LineHeight(lines[0], size, bold);
    // The tolerance is an eighth of the box: a box 40 high accepts 45. Without wrapping the width
    // passed is 0, so no word is broken and the widest line decides.
    return !broke && widest <= wrap_width && h <= std::max(one, box_h + box_h / 8);
  };
  // Steps down by about a tenth: from 40 with a floor of 24 the sizes tried are 40, 36, 32, 28, 25
  // and 24. Sizes in between are not tested, which saves laying out the text at every pixel size.
  auto next = [&](int size) { return std::max(smallest, std::min(size - 1, size * 9 / 10)); };
  auto shrink = [&](bool wrap) {
    for (int size = px;; size = next(size)) {
      if (fits(size, wrap)) return size;
      // Zero stands for no size found; it cannot be mistaken for a size, as smallest is at least
      // 1.
      if (size <= smallest) return 0;
    }
  };
  if (fits(px, false)) return out;
  std::u32string probe = U"Hg";
  const bool several_lines = box_h >= 2 * LineHeight(probe, px, bold);
  // A box made for one line keeps one while it can; one made for several wraps first.
  int size = several_lines ? 0 : shrink(false);
  if (size) return {size, TextFit::kShrunk};
  // Starts again from the full size, so a text reported as wrapped may be smaller than asked as
  // well.
  size = shrink(true);
  if (size) return {size, TextFit::kWrapped};
  if (several_lines) {
    size = shrink(false);
    if (size) return {size, TextFit::kShrunk};
  }
  return {smallest, TextFit::kOverflow};
}

// Works in two passes: the pieces are drawn and measured first, since the block's size is known
// only after the last line, then merged into one surface. The caller frees the result. Null with
// an empty error means there was nothing to draw; a failure leaves a reason.
SDL_Surface* TextLayout::Render(const std::string& utf8, int px, bool bold, int wrap_width, TextAlign align,
                                std::string* error, bool rtl) {
  if (!ttf_ok_) {
    if (error) *error = "SDL_ttf is not started";
    return nullptr;
  }
  TTF_Font* primary = nullptr;
  for (int s = 0; s < kSlots && !primary; ++s) primary = Font(s, bold, px);
  if (!primary) {
    if (error) *error = "no font found";
    return nullptr;
  }
  rtl_ = rtl;
  struct Reset {
    bool& f;
    ~Reset() { f = false; }
  } reset{rtl_};
  std::vector<std::u32string> lines = Lines(Utf8ToU32(utf8), px, bold, wrap_width, nullptr);

  struct Piece {
    SDL_Surface* s;
    int x, asc;
  };
  struct Line {
    std::vector<Piece> pieces;
    int w = 0, asc = 0, h = 0;
  };
  std::vector<Line> laid;
  const int skip = TTF_FontLineSkip(primary);
  int block_w = 0, block_h = 0;
  for (auto& l : lines) {
    Line ln;
    ln.asc = TTF_FontAscent(primary);
    int desc = -TTF_FontDescent(primary);
    for (auto& seg : Segments(l, px, bold)) {
      Prepare(seg.font, seg.rtl, seg.script);
      std::string u = U32ToUtf8(seg.text);
      SDL_Surface* s = TTF_RenderUTF8_Blended(seg.font, u.c_str(), SDL_Color{255, 255, 255, 255});
      int w = 0, h = 0;
      if (s) {
        w = s->w;
      } else if (TTF_SizeUTF8(seg.font, u.c_str(), &w, &h) != 0) {
        w = 0;
      }
      ln.asc = std::max(ln.asc, TTF_FontAscent(seg.font));
      desc = std::max(desc, -TTF_FontDescent(seg.font));
      if (s) ln.pieces.push_back({s, ln.w, TTF_FontAscent(seg.font)});
      ln.w += w;
    }
    ln.h = std::max(skip, ln.asc + desc);
    block_w = std::max(block_w, ln.w);
    block_h += ln.h;
    laid.push_back(std::move(ln));
  }
  auto free_all = [&] {
    for (auto& ln : laid)
      for (auto& p : ln.pieces) SDL_FreeSurface(p.s);
  };
  if (block_w <= 0 || block_h <= 0) {
    free_all();
    if (error) error->clear();
    return nullptr;  // only blanks: nothing to draw
  }
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, block_w, block_h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!out) {
    free_all();
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  // White at zero alpha, so MergeAlpha starts from no coverage and blending or filtering at the
  // glyph edges mixes in no dark colour.
  SDL_FillRect(out, nullptr, 0x00FFFFFFu);
  int y = 0;
  for (auto& ln : laid) {
    // Alignment is within the widest line, not within wrap_width: in a block 100 wide a centred
    // line of 61 starts at 19.
    int x0 = align == TextAlign::Left ? 0 : align == TextAlign::Right ? block_w - ln.w : (block_w - ln.w) / 2;
    // Lines the pieces up on a common baseline: with a line ascent of 24, a piece from a font of
    // ascent 20 is placed 4 rows lower.
    for (auto& p : ln.pieces) MergeAlpha(p.s, out, x0 + p.x, y + ln.asc - p.asc);
    y += ln.h;
  }
  free_all();
  return out;
}

}  // namespace motos::sdl
