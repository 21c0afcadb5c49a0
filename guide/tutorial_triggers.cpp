// The early tutorial's triggers, checked by the main loop every frame while
// the player is new: the shop, the last-bought button, riding, the turbo and
// the insects come in one by one as the collection grows.
#include <cmath>

#include "core/management_app.h"
#include "guide/dialogue.h"

namespace motos {

void ManagementApp::EarlyTutorialTriggers() {
  auto hand = [this](const char* name) {
    Element* h = E().FindAmongAll(name);
    if (h && !ScreenHandShowing(h)) PointerTo(h, "static", {}, {});
  };
  if (Guide(GuideStep::kStore) == 0 && unlock_motos > 1) guide::OpenDialogue("Store", "Store");
  if (Guide(GuideStep::kStore) == 1 && Guide(GuideStep::kStore2) == 0 && Guide(GuideStep::kTurbo) != 1) hand("UIPointerHand_Shop");
  if (Guide(GuideStep::kLastBuyed) == 1 && Guide(GuideStep::kLastBuyed2) == 0 && Guide(GuideStep::kTurbo) != 1) hand("UIPointerHand_LastBuyed");
  if (Guide(GuideStep::kRun) == 0 && unlock_motos >= 3) {
    guide::OpenDialogue("Run", "Run");
  } else if (Guide(GuideStep::kTurbo) == 0 && unlock_motos > 3) {
    guide::OpenDialogue("Turbo", "Turbo");
    if (Element* sprint = E().Find("Panel_Dialogue_Sprint")) sprint->SetActive(false);
  } else if (Guide(GuideStep::kInsects) == 0 && unlock_motos > 4) {
    guide::OpenDialogue("Insects", "Insects");
    // The first insects come at once.
    next_insect = static_cast<int>(std::floor(Time().time)) - 1;
  }
  if (Guide(GuideStep::kTurbo) == 1 && Guide(GuideStep::kTurbo2) == 0) hand("UIPointerHand_Turbo");
}

}  // namespace motos
