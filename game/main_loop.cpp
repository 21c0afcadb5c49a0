// The main loop's timers, and the restart the settings and the scene ask for.
#include <cmath>

#include "board/inventory.h"
#include "ui/panel_controls.h"
#include "board/timed_events.h"
#include "board/turbo.h"
#include "core/management_app.h"
#include "game/game_director.h"
#include "guide/pointer_hints.h"

namespace motos {

// ------------------------------------------------------------- main loop --


void GameDirector::Update() {
  if (!app_) return;
  ManagementApp& app = *app_;
  // A resized window: the controls that follow the board move with it.
  if (E().screen_w() != placed_w_ || E().screen_h() != placed_h_) PlaceInterface();
  app.RetryFailedSave();
  double now = Time().time;
  int whole = static_cast<int>(std::floor(now));
  // The panels are looked for only when an answer is needed: each look walks
  // the whole scene, and most frames need none.
  auto new_panel = [] {
    return ManagementApp::PanelShown("Panel_NewMoto") || ManagementApp::PanelShown("Panel_NewLevel");
  };
  // Read once a frame (each a look-up by text); again only after a timed event.
  int insects = app.Guide(GuideStep::kInsects);
  // 1. Insects and weather.
  if (now > app.next_insect && insects == 1 && !new_panel()) {
    app.next_insect = app.next_insect_secs + whole;
    app.meteorology_name = "";
    timed_events::Start(app, E().RandomRange(1, 11));
    insects = app.Guide(GuideStep::kInsects);
  }
  // 2. Interstitial becomes due.
  if (now > app.next_interstitial) {
    app.show_interstitial = true;
    app.next_interstitial = app.next_interstitial_secs + whole;
  }
  // 3. The early tutorial: its dialogues, then its hints.
  if (insects == 0 && app.Guide(GuideStep::kWelcome) == 1 && app.Guide(GuideStep::kMenu) == 0) {
    if (!new_panel()) hints_->EarlyTutorialTriggers();
    if (now > app.next_pointer) {
      app.next_pointer = whole + ManagementApp::kEarlyHintSeconds;
      if (hints_->PairHint() || hints_->RideHint(true)) return;
      if (app.unlock_motos > 2) {
        Element* hand = E().FindAmongAll("UIPointerHand_LastBuyed");
        if (hand && !ScreenHandShowing(hand)) app.PointerTo(hand, "static", {}, {});
      }
    }
    return;
  }
  // 4. Later hints.
  if (now > app.next_pointer && insects == 1) {
    app.next_pointer = app.next_pointer_secs + whole;
    if (hints_->PairHint() || hints_->RideHint(false)) return;
    hints_->LaterHints();
  }
}

void GameDirector::RestartGame(bool save) {
  Log("restart game");
  if (save && app_ && app_->Guide(GuideStep::kWelcome) == 1) app_->SetPlayerPrefData();
  ProgramState& p = Program();
  p.money_letters.Clear();
  p.money_letters_total.Clear();
  p.money_persec_letters.Clear();
  p.final_letters.Clear();
  Inventory::ResetBoard();
  Turbo::Wide().time_amount = 0;
  E().LoadScene("Loading");
}

}  // namespace motos
