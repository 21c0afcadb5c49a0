// Pointer hands for the board's hints. The hand operations belong to the game
// manager; until it offers them a created hand only stands at its start point.
#pragma once
#include <string>

#include "platform/engine.h"

namespace motos::hints {

// A created hand from "Icons/PointerHand" at `from`, blinking ("static") or
// sliding to `to` ("dynamic").
template <class App>
Element* Show(App* app, const std::string& mode, Vec3 from, Vec3 to) {
  Element* hand = E().Instantiate("Icons/PointerHand");
  if (!hand) return nullptr;
  hand->SetPosition(from);
  if constexpr (requires(App* a, Element* h, const std::string& m, Vec3 v) { a->PointerTo(h, m, v, v); }) {
    if (app) app->PointerTo(hand, mode, from, to);
  }
  return hand;
}

// Puts off the next hint after a player's action on the board.
template <class App>
void Delay(App* app) {
  if constexpr (requires(App* a) { a->DelayPointer(); }) {
    if (app) app->DelayPointer();
  }
}

}  // namespace motos::hints
