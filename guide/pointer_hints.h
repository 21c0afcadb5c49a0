// Pointer hints: hands that show the player what to touch or where to drag,
// the cycle that every few seconds suggests the most useful move, and the
// early tutorial's triggers. They work on the game manager's state; the board
// and the shop reach PointerTo and NewPointer through the manager's hooks,
// which the game director fills with its own PointerHints.
#pragma once
#include <string>

#include "platform/math.h"

namespace motos {

class Element;
class ManagementApp;

// The hints of one game manager: its routines run on the manager, and its
// state (when the next hint is due) is the manager's.
class PointerHints {
 public:
  explicit PointerHints(ManagementApp& app) : app_(app) {}

  // A created hand (a copy of "Icons/PointerHand", named "Pointer…") is put at
  // `from`; a screen hand ("UIPointerHand_Shop", …) is switched on. "static"
  // blinks it for 2 s of real time, then removes or hides it; "dynamic" slides
  // it to `to` and removes it there; any other mode leaves it shown.
  void PointerTo(Element* hand, const std::string& mode, Vec3 from, Vec3 to);
  // A new created hand shown as PointerTo does; null when the template is missing.
  Element* NewPointer(const std::string& mode, Vec3 from, Vec3 to);

  // The hint cycle's suggestions; true when a pair or ride hint was shown.
  bool PairHint();
  bool RideHint(bool need_run_step);
  void LaterHints();
  // The early tutorial: the shop, the last-bought button, riding, the turbo and
  // the insects come in one by one as the collection grows.
  void EarlyTutorialTriggers();

 private:
  ManagementApp& app_;
};

}  // namespace motos
