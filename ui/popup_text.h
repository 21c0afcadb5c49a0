// A popup text that rises from a place and fades ("+336 K" over a moto).
#pragma once
#include "platform/behaviour.h"

namespace motos {

class PopupText : public Behaviour {
  MOTOS_COMPONENT(PopupText)
  float duration = 1.0f;
  float rise = 70.f;  // reference pixels
  std::string mode;
  // Starts the popup over a reference element (world or screen).
  void Run(const std::string& mode, Element* reference);
  void Update() override;

 private:
  float age_ = 0;
  Vec3 start_;
  bool running_ = false;
};

}  // namespace motos
