// Small helpers of the panels' controls, shared by every layer's panels.
#pragma once
#include <string>

#include "platform/element.h"

namespace motos {

// The text of the element's Text, when both are there.
void SetText(const ElementRef& ref, const std::string& text);

// A panel button reacting or not; `attention` is its looping animation,
// which starts afresh when it comes back.
void SetButton(const ElementRef& ref, bool on, bool attention = false);

// A screen hand over a control: its picture and its animation on or off.
// kFromStart also restarts the animation, so a hand shown again begins its
// movement anew.
enum class HandAnimation { kAsItIs, kFromStart };
void ShowHand(Element* hand, bool on, HandAnimation animation);

// A fixed hand of the screen or of a panel ("UIPointerHand_Shop",
// "pointerHand"): shown by switching it, its image and its animation on,
// hidden by switching the image and animation off; it counts as showing
// while its image is on.
void ShowScreenHand(Element* hand, bool on);
bool ScreenHandShowing(Element* hand);

}  // namespace motos
