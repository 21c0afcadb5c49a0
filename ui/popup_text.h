// Reward figures carried by an effect element, and popup texts: a "+" amount
// that follows the first particle of an effect and fades with it.
#pragma once
#include <string>

#include "platform/behaviour.h"

namespace motos {

// On a particle element: how many screws the burst brings and how many the
// counter adds per step; it tells the counters when its particles arrive.
// On a popup text: DisplayPopupText makes the text follow a particle.
class ManagementParticle : public Behaviour {
  MOTOS_COMPONENT(ManagementParticle)
  int amount = 0;
  int less_amount = 1;
  // The counter its particles feed: kScrewsCounter, kMoneyCounter,
  // kLevelCounter, or "" for none. The counters react by this, whatever the
  // effect is called in its scene.
  std::string counter;
  static constexpr const char* kScrewsCounter = "screws";
  static constexpr const char* kMoneyCounter = "money";
  static constexpr const char* kLevelCounter = "level";

  void Awake() override;
  // "playable": the text follows the reference effect's first particle and is
  // removed with the effect. "canvas": the same without moving the text, and
  // the text's parent is removed. Any other mode does nothing.
  void DisplayPopupText(const std::string& mode, Element* reference);

 private:
  Routine Follow(ElementRef reference, bool canvas);
};

// The first live particle of an effect, or null.
Element* FirstParticle(Element* effect);

// A short rising, fading effect over a shop entry (a bought moto's "+1").
class PopupText : public Behaviour {
  MOTOS_COMPONENT(PopupText)
  float duration = 1.0f;
  float rise = 70.f;  // reference pixels
  std::string mode;
  // Starts the rise over a reference element (world or screen).
  void Run(const std::string& mode, Element* reference);
  void Update() override;

 private:
  float age_ = 0;
  Vec3 start_;
  bool running_ = false;
};

}  // namespace motos
