// The early tutorial's triggers, checked by the main loop every frame while
// the player is new: the shop, the last-bought button, riding, the turbo and
// the insects come in one by one as the collection grows.
#include <cmath>

#include "ui/panel_controls.h"
#include "core/management_app.h"
#include "guide/pointer_hints.h"
#include "guide/dialogue.h"

namespace motos {
// Runs every frame of the early tutorial: the model count, a field, is
// asked before the guide's steps, each a look-up by text.
void PointerHints::EarlyTutorialTriggers() {
  ManagementApp& app = app_;
  auto hand = [this](const char* name) {
    Element* h = E().FindAmongAll(name);
    if (h && !ScreenHandShowing(h)) PointerTo(h, "static", {}, {});
  };
  if (app.unlock_motos > 1 && app.Guide(GuideStep::kStore) == 0) guide::OpenDialogue("Store", "Store");
  if (app.Guide(GuideStep::kStore) == 1 && app.Guide(GuideStep::kStore2) == 0 && app.Guide(GuideStep::kTurbo) != 1) hand("UIPointerHand_Shop");
  if (app.Guide(GuideStep::kLastBuyed) == 1 && app.Guide(GuideStep::kLastBuyed2) == 0 && app.Guide(GuideStep::kTurbo) != 1) hand("UIPointerHand_LastBuyed");
  if (app.unlock_motos >= 3 && app.Guide(GuideStep::kRun) == 0) {
    guide::OpenDialogue("Run", "Run");
  } else if (app.unlock_motos > 3 && app.Guide(GuideStep::kTurbo) == 0) {
    guide::OpenDialogue("Turbo", "Turbo");
    if (Element* sprint = E().Find("Panel_Dialogue_Sprint")) sprint->SetActive(false);
  } else if (app.unlock_motos > 4 && app.Guide(GuideStep::kInsects) == 0) {
    guide::OpenDialogue("Insects", "Insects");
    // The first insects come at once.
    app.next_insect = static_cast<int>(std::floor(Time().time)) - 1;
  }
  if (app.Guide(GuideStep::kTurbo) == 1 && app.Guide(GuideStep::kTurbo2) == 0) hand("UIPointerHand_Turbo");
}

}  // namespace motos
