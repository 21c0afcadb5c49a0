/*
 * Turns a text of timed player actions into engine input. Load reads a file and passes its text to
 * Parse, which checks the whole text up front and gives either a full list of actions or one
 * error. Tick then compares the next action's time with the engine's real-time clock and pushes
 * the events that are due. Taps on the world and drags span several Tick calls, so the object
 * keeps the open gesture between calls, and no later action starts until the finger is up.
 */
#include "platform/input_script.h"

#include <filesystem>
#include <system_error>

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/engine.h"

namespace motos {

// Decimal only: -?digits[.digits][e[+-]digits]. strtod alone would also take
// "0x10", "inf", " 5" and "+3", none of which the command line documents.
static bool IsDecimalText(const std::string& s) {
  std::size_t i = 0, n = s.size();
  auto digits = [&] {
    const std::size_t start = i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
    return i - start;
  };
  if (i < n && s[i] == '-') ++i;
  // Digits on both sides of the point share one count, so "5." and ".5" pass while "-" and "."
  // fail.
  std::size_t count = digits();
  if (i < n && s[i] == '.') {
    ++i;
    count += digits();
  }
  if (count == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == n;
}

bool ParseFiniteNumber(const std::string& s, double* out) {
  if (s.empty() || !IsDecimalText(s)) return false;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // The text "1e999" has the right form but overflows to infinity, so the value is checked as
  // well. On failure *out keeps its old value.
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

namespace {


// "0.9,-1.2" becomes a point. If either side of the first comma is not a number, the whole text is
// taken as an element name.
bool ParseTarget(const std::string& s, InputTarget* t) {
  auto comma = s.find(',');
  if (comma != std::string::npos) {
    double x, y;
    if (ParseFiniteNumber(s.substr(0, comma), &x) && ParseFiniteNumber(s.substr(comma + 1), &y)) {
      t->is_point = true;
      t->point = {static_cast<float>(x), static_cast<float>(y)};
      return true;
    }
  }
  if (s.empty()) return false;
  t->name = s;
  return true;
}

}  // namespace

std::optional<InputScript> InputScript::Parse(const std::string& text, std::string* error) {
  InputScript sc;
  std::istringstream in(text);
  std::string line;
  // Blank and comment lines count too, so the number in an error matches the line in the file.
  int n = 0;
  double last = 0;
  auto fail = [&](const std::string& why) -> std::optional<InputScript> {
    if (error) *error = "line " + std::to_string(n) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // getline splits only at LF, so a CR-only file would arrive as one line and a '#' near its top
    // would hide everything after it.
    if (line.find('\r') != std::string::npos)
      return fail("a line break is a lone CR (CR-only line ends); save the file with LF line ends");
    if (auto h = line.find('#'); h != std::string::npos) line = line.substr(0, h);
    std::istringstream ls(line);
    std::vector<std::string> w;
    for (std::string x; ls >> x;) w.push_back(x);
    if (w.empty()) continue;
    InputAction a;
    a.line = n;
    if (!ParseFiniteNumber(w[0], &a.at) || a.at < 0) return fail("'" + w[0] + "' is not a time in seconds");
    // Tick stops at the first action that is not yet due, so the list must be in time order. Equal
    // times are allowed.
    if (a.at < last) return fail("times must not go backwards");
    last = a.at;
    if (w.size() < 2) return fail("an action is missing after the time");
    const std::string& act = w[1];
    if (act == "tap") {
      a.kind = InputAction::Tap;
      if (w.size() != 3) return fail("tap needs one target");
      if (!ParseTarget(w[2], &a.a)) return fail("bad target '" + w[2] + "'");
    } else if (act == "drag") {
      a.kind = InputAction::Drag;
      if (w.size() != 4) return fail("drag needs two targets");
      if (!ParseTarget(w[2], &a.a)) return fail("bad target '" + w[2] + "'");
      if (!ParseTarget(w[3], &a.b)) return fail("bad target '" + w[3] + "'");
    } else if (act == "back") {
      a.kind = InputAction::Back;
      if (w.size() != 2) return fail("back takes no target");
    } else if (act == "resize") {
      // The window resized, the phone turned, a browser bar slid away.
      a.kind = InputAction::Resize;
      double rw = 0, rh = 0;
      std::string size = w.size() == 3 ? w[2] : "";
      size_t x = size.find_first_of("xX");
      // For "1280x720" the split is at index 4. Requiring whole values from 64 to 8192 makes the
      // casts to int below exact.
      if (x == std::string::npos || !ParseFiniteNumber(size.substr(0, x), &rw) ||
          !ParseFiniteNumber(size.substr(x + 1), &rh) || rw != std::floor(rw) || rh != std::floor(rh) || rw < 64 ||
          rh < 64 || rw > 8192 || rh > 8192)
        return fail("resize needs WIDTHxHEIGHT in pixels, each 64 to 8192");
      a.w = static_cast<int>(rw);
      a.h = static_cast<int>(rh);
    } else {
      return fail("unknown action '" + act + "' (tap, drag, back or resize)");
    }
    sc.actions_.push_back(a);
  }
  return sc;
}

std::optional<InputScript> InputScript::Load(const std::string& path, std::string* error) {
  // Each line becomes an action kept for the whole run: a file far beyond any
  // play session would take ten times its size in memory.
  std::error_code size_ec;
  const auto size = std::filesystem::file_size(path, size_ec);
  // If the size cannot be read, loading goes on and the open below reports a file that is missing.
  if (!size_ec && size > kMaxInputFileBytes) {
    if (error)
      *error = path + ": is " + std::to_string(size) + " bytes; an input file may be at most " +
               std::to_string(kMaxInputFileBytes) + " bytes (8 MiB)";
    return std::nullopt;
  }
  std::ifstream f(path);
  if (!f) {
    if (error) *error = path + ": cannot be read";
    return std::nullopt;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  std::string err;
  auto s = Parse(ss.str(), &err);
  if (!s && error) *error = path + ": " + err;
  return s;
}

// Names are looked up when the action runs, so an element may appear long after the script was
// parsed. A point leaves *el null, which keeps Tick from treating it as a screen element.
bool InputScript::Resolve(Engine& e, const InputTarget& t, Vec2* screen, Element** el) {
  *el = nullptr;
  if (t.is_point) {
    *screen = e.WorldToScreen({t.point.x, t.point.y, 0});
    return true;
  }
  Element* x = e.Find(t.name);
  if (!x) return false;
  *el = x;
  // A screen element's position is already in screen coordinates; others go through the camera's
  // mapping.
  if (x->is_ui) {
    Vec3 p = x->Position();
    *screen = {p.x, p.y};
  } else {
    *screen = e.WorldToScreen(x->Position());
  }
  return true;
}

void InputScript::Tick(Engine& e) {
  double now = e.clock().realtime;
  // The release goes out on the call after the press, at the same spot, and ends this call so that
  // nothing else shares the frame.
  if (tap_up_pending_) {
    e.PushInput({InputEvent::FingerUp, 0, tap_at_});
    tap_up_pending_ = false;
    return;
  }
  if (drag_) {
    // A drag begun at 2.0 s gives f = 0.5 at 2.15 s, halfway along the path.
    double f = (now - drag_start_) / 0.3;
    // A long frame can jump past the end, so the last move lands exactly on the target before the
    // release.
    if (f >= 1) {
      e.PushInput({InputEvent::FingerMove, 0, drag_to_});
      e.PushInput({InputEvent::FingerUp, 0, drag_to_});
      drag_ = false;
    } else {
      Vec2 p = drag_from_ + (drag_to_ - drag_from_) * static_cast<float>(f);
      e.PushInput({InputEvent::FingerMove, 0, p});
    }
    return;
  }
  // Back, resize and taps on screen elements finish at once, so several due actions can run in one
  // call. Once error_ is set, no further action starts.
  while (next_ < actions_.size() && actions_[next_].at <= now + 1e-9 && error_.empty()) {
    const InputAction& a = actions_[next_++];
    auto missing = [&](const InputTarget& t) {
      error_ = "line " + std::to_string(a.line) + ": no active element named '" + t.name + "'";
    };
    if (a.kind == InputAction::Back) {
      e.PushInput({InputEvent::Back});
      continue;
    }
    if (a.kind == InputAction::Resize) {
      InputEvent ev{InputEvent::Resize};
      ev.w = a.w;
      ev.h = a.h;
      e.PushInput(ev);
      continue;
    }
    Vec2 from;
    Element* el = nullptr;
    if (!Resolve(e, a.a, &from, &el)) return missing(a.a);
    if (a.kind == InputAction::Tap) {
      if (el && el->is_ui) {
        // As a player's tap on it: the button it is, or its first button child.
        e.TapElement(el);
        continue;
      }
      e.PushInput({InputEvent::FingerDown, 0, from});
      tap_up_pending_ = true;
      tap_at_ = from;
      return;  // the finger goes up next frame
    }
    // Both ends are resolved before the press, so a missing second target leaves no finger down.
    Vec2 to;
    Element* el2 = nullptr;
    if (!Resolve(e, a.b, &to, &el2)) return missing(a.b);
    e.PushInput({InputEvent::FingerDown, 0, from});
    drag_ = true;
    // Timing starts from now, not from the scripted time, so a drag that begins late still takes
    // its full 0.3 s.
    drag_start_ = now;
    drag_from_ = from;
    drag_to_ = to;
    return;
  }
}

}  // namespace motos
