// The start line: how many motos may ride at once (the unlocked lines) and
// how many do, shown as lit arrows and a counter; the drop target for motos
// sent to ride.
#pragma once
#include <string>

#include "platform/behaviour.h"

namespace motos {

class ManagementApp;

class StartLine : public Behaviour {
  MOTOS_COMPONENT(StartLine)
  ManagementApp* managementApp = nullptr;
  int total_arrows = 0;   // unlocked lines
  int running_motos = 0;  // lines in use
  std::string arrow_full = "track/arrow_full";
  std::string arrow_void = "track/arrow_void";
  ElementRef text;  // the counter, a screen text

  void Start() override;
  // A resized screen: the counter goes where a start at that size puts it.
  void Update() override;

  // A line is free.
  bool Check() const;
  // Takes a line.
  void Put();
  // Frees a line.
  void Take();
  // Unlocks `amount` more lines (never beyond the last arrow).
  void NewLine(int amount);
  void UpdateText();

  // The attention effect of the start line.
  bool AnimationPlaying() const;

 private:
  Element* Arrow(int n) const;
  void PlaceCounter();
  int placed_w_ = 0, placed_h_ = 0;
  void ShowArrow(int n, const std::string& sprite);
};

// The start line of the scene (hidden too), or null.
StartLine* FindStartLine();

}  // namespace motos
