// The loading screen: loads the game scene in the background and shows how far it got.
#pragma once
#include "platform/behaviour.h"

namespace motos {

class Loading : public Behaviour {
  MOTOS_COMPONENT(Loading)
  bool isFirstUpdate = true;
  ElementRef imageProgressBar;
  ElementRef textProgressBar;
  std::string target_scene = "GameScene";

  void Start() override;
  void Update() override;
  // Shows a progress fraction on the bar and the percentage text.
  void ShowProgress(float p);
};

// Adds the black background view behind the game's own view.
class ResizeAspect : public Behaviour {
  MOTOS_COMPONENT(ResizeAspect)
  void Start() override;
};

}  // namespace motos
