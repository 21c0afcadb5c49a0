// What the reward panels share: the tutorial dialogue layer stepping aside
// while a panel is open, the wide-screen test, and screws flying into their
// counter.
#pragma once
#include <vector>

#include "platform/element.h"

namespace motos {

// Screens whose width / height is at least 0.68 move panel parts up.
bool IsWidePanelScreen();

// A panel's wide-screen moves, made when it is first shown and made again
// when the screen has crossed the 0.68 line since (a window resized, a phone
// turned): the panel's layout goes back to the scene's first.
class WideScreenFit {
 public:
  // True when the moves are to be made now: the screen is wide and the
  // panel's layout is the scene's.
  bool Begin(Element* panel);

 private:
  struct Entry {
    ElementRef e;
    Vec3 pos;
    Vec2 scale, anchor, size;
  };
  std::vector<Entry> layout_;
  bool fitted_ = false, wide_ = false;
};

// A reward panel's open button: a hidden panel is shown through its animator
// (its OnEnable fills it in) and false comes back; one tapped again while
// closing opens again without hiding in between, and true says the caller
// fills it in now.
bool OpenRewardPanel(Element* panel);

class DialogueLayerAside {
 public:
  // A panel opens: its own tutorial dialogue (if shown) goes for good with its
  // parent; otherwise the dialogue layer (if shown) hides until Restore.
  void Hide(Element* own_dialogue, Element* layer);
  void Restore(Element* layer);

 private:
  bool hidden_ = false;
};

// Sends up to `max_flying` screws from the particle element into the screws
// counter, which counts `amount` up as they land (or, when nothing counts
// them, shows the stored total once they are in; at once without particles).
void SendScrewsFlying(Element* particles, int amount, int max_flying);

}  // namespace motos
