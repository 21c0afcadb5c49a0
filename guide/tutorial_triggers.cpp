// The early tutorial's triggers, checked by the main loop every frame while
// the player is new: the shop, the last-bought button, riding, the turbo and
// the insects come in one by one as the collection grows.
#include <cmath>

#include "board/panel_controls.h"
#include "core/management_app.h"
#include "guide/pointer_hints.h"
#include "guide/dialogue.h"

namespace motos {
void PointerHints::EarlyTutorialTriggers() {
  ManagementApp& app = app_;
  auto hand = [this](const char* name) {
    Element* h = E().FindAmongAll(name);
    if (h && !ScreenHandShowing(h)) PointerTo(h, "static", {}, {});
  };
  if (app.Guide(GuideStep::kStore) == 0 && app.unlock_motos > 1) guide::OpenDialogue("Store", "Store");
  if (app.Guide(GuideStep::kStore) == 1 && app.Guide(GuideStep::kStore2) == 0 && app.Guide(GuideStep::kTurbo) != 1) hand("UIPointerHand_Shop");
  if (app.Guide(GuideStep::kLastBuyed) == 1 && app.Guide(GuideStep::kLastBuyed2) == 0 && app.Guide(GuideStep::kTurbo) != 1) hand("UIPointerHand_LastBuyed");
  if (app.Guide(GuideStep::kRun) == 0 && app.unlock_motos >= 3) {
    guide::OpenDialogue("Run", "Run");
  } else if (app.Guide(GuideStep::kTurbo) == 0 && app.unlock_motos > 3) {
    guide::OpenDialogue("Turbo", "Turbo");
    if (Element* sprint = E().Find("Panel_Dialogue_Sprint")) sprint->SetActive(false);
  } else if (app.Guide(GuideStep::kInsects) == 0 && app.unlock_motos > 4) {
    guide::OpenDialogue("Insects", "Insects");
    // The first insects come at once.
    app.next_insect = static_cast<int>(std::floor(Time().time)) - 1;
  }
  if (app.Guide(GuideStep::kTurbo) == 1 && app.Guide(GuideStep::kTurbo2) == 0) hand("UIPointerHand_Turbo");
}

}  // namespace motos
