// A replay of player input: one action per line, "SECONDS ACTION ARGS".
//   2.5 tap Button_Shop        a finger down and up on the element (a screen
//                              element presses its button, or its first button child)
//   4 tap 0.9,-1.2             the same at world coordinates
//   6 drag Moto1(Clone) start_line   press, move over 0.3 s, release
//   9 back                     the back key
// Times are seconds of real time from the start; '#' starts a comment.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"

namespace motos {

// A whole text as a finite number in the "C" notation ("1.5", "2e3"); false
// for anything else, trailing characters included.
bool ParseFiniteNumber(const std::string& s, double* out);

// The largest --input file read (a day of taps is far smaller).
inline constexpr std::uintmax_t kMaxInputFileBytes = 8u << 20;

class Engine;

struct InputTarget {
  bool is_point = false;
  Vec2 point;        // world coordinates
  std::string name;  // an active element
};

struct InputAction {
  int line = 0;
  double at = 0;
  enum Kind { Tap, Drag, Back, Resize } kind = Tap;
  InputTarget a, b;
  int w = 0, h = 0;  // resize: the new screen size in pixels
};

class InputScript {
 public:
  // Parses the text; on a bad line gives nullopt and "LINE: reason" in error.
  static std::optional<InputScript> Parse(const std::string& text, std::string* error);
  static std::optional<InputScript> Load(const std::string& path, std::string* error);
  const std::vector<InputAction>& actions() const { return actions_; }

  // Feeds the actions that are due into the engine. A target that is missing
  // when its action runs is an error: the run stops with a non-zero exit.
  void Tick(Engine& e);
  bool finished() const { return next_ >= actions_.size() && !drag_; }
  const std::string& error() const { return error_; }
  double LastTime() const { return actions_.empty() ? 0 : actions_.back().at; }

 private:
  bool Resolve(Engine& e, const InputTarget& t, Vec2* screen, class Element** el);
  std::vector<InputAction> actions_;
  size_t next_ = 0;
  std::string error_;
  // A drag in progress.
  bool drag_ = false;
  double drag_start_ = 0;
  Vec2 drag_from_, drag_to_;
  bool tap_up_pending_ = false;
  Vec2 tap_at_;
};

}  // namespace motos
