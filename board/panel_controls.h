// Small helpers of the panels' controls, shared by the board's and the
// shop's panels.
#pragma once
#include <string>

#include "platform/element.h"

namespace motos {

// The text of the element's Text, when both are there.
void SetText(const ElementRef& ref, const std::string& text);

// A screen hand over a control: its picture and its animation on or off.
// kFromStart also restarts the animation, so a hand shown again begins its
// movement anew.
enum class HandAnimation { kAsItIs, kFromStart };
void ShowHand(Element* hand, bool on, HandAnimation animation);

}  // namespace motos
