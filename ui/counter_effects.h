// What the counters do when reward particles reach them: the screws counter
// counts up step by step, the money counter pulses and refreshes, the level
// counter pulses. Plus a small remover for one-shot animated effects.
#pragma once
#include "platform/behaviour.h"

namespace motos {

class ManagementApp;

class AddingEffect : public Behaviour {
  MOTOS_COMPONENT(AddingEffect)
  ManagementApp* managementApp = nullptr;
  bool isAlive = false;  // a screws count-up is running
  ElementRef display_screws;
  int screws_font_size = 0;
  ElementRef display_money;
  ElementRef display_level;
  int level_font_size = 0;
  float step_seconds = 0.1f;  // each half of a count-up step and each pulse

  void Awake() override;
  void OnDestroy() override;
  // A particle of the effect `particle` reached the counters: the reaction is
  // chosen by the counter its ManagementParticle names; an effect without one
  // feeds no counter.
  void OnParticleArrived(Element* particle);
  // The one in the scene, or null.
  static AddingEffect* Current();

 private:
  void FindCounters();
  Routine CountScrews(int amount, int less_amount);
  Routine PulseMoney();
  Routine PulseLevel();
  Text* TextOf(const ElementRef& r) const;
};

// Removes its element a fixed time after it is shown (one-shot effects).
class RemoveAfterState : public Behaviour {
  MOTOS_COMPONENT(RemoveAfterState)
  float length = 1.f;  // seconds of real time
  void OnEnable() override;

 private:
  Routine RemoveLater();
};

}  // namespace motos
