// The tutorial's guide pages: full pages on the guide layer "Panel_Guide"
// ("Panel_Guide_Store", "Panel_Guide_Wheels", "Panel_Guide_Garbage"). The game
// stands still while the layer is shown.
#pragma once
#include <string>

#include "guide/dialogue.h"

namespace motos {

class ManagementGuide : public Behaviour, public GuideControls {
  MOTOS_COMPONENT(ManagementGuide)
  ManagementApp* managementApp = nullptr;
  Inventory* inventory = nullptr;

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  // Marks the step, brings in its control with a hand, and closes the layer.
  void GuideViewed(const std::string& step);
  // Closes the layer without marking anything; the game goes on.
  void GuideHidden();
  // Before the welcome: the first two motos, in boxes.
  void RewardMoto();
  // In 5 s of real time, the shop's page, unless the shop step is done by then.
  void ScheduleOpenStore();

 private:
  void Find();
  void Close();
  Routine OpenStoreLater();
};

}  // namespace motos
