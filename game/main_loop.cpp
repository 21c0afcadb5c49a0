// The main loop's timers and the app events: pause, quit, restart.
#include <cmath>

#include "board/inventory.h"
#include "board/turbo.h"
#include "core/management_app.h"
#include "guide/pointer_hints.h"
#include "core/number_text.h"
#include "platform/device.h"

namespace motos {

// ------------------------------------------------------------- main loop --


void ManagementApp::Update() {
  // A resized window: the controls that follow the board move with it.
  if (E().screen_w() != placed_w || E().screen_h() != placed_h) PlaceInterface();
  RetryFailedSave();
  double now = Time().time;
  int whole = static_cast<int>(std::floor(now));
  // The panels are looked for only when an answer is needed: each look walks
  // the whole scene, and most frames need none.
  auto new_panel = [] { return PanelShown("Panel_NewMoto") || PanelShown("Panel_NewLevel"); };
  // Read once a frame (each a look-up by text); again only after a timed event.
  int insects = Guide(GuideStep::kInsects);
  // 1. Insects and weather.
  if (now > next_insect && insects == 1 && !new_panel()) {
    next_insect = next_insect_secs + whole;
    meteorology_name = "";
    StartTimedEvent(E().RandomRange(1, 11));
    insects = Guide(GuideStep::kInsects);
  }
  // 2. Interstitial becomes due.
  if (now > next_interstitial) {
    show_interstitial = true;
    next_interstitial = next_interstitial_secs + whole;
  }
  // 3. The early tutorial: its dialogues, then its hints.
  if (insects == 0 && Guide(GuideStep::kWelcome) == 1 && Guide(GuideStep::kMenu) == 0) {
    if (!new_panel()) hints::EarlyTutorialTriggers(*this);
    if (now > next_pointer) {
      next_pointer = whole + kEarlyHintSeconds;
      if (hints::PairHint(*this) || hints::RideHint(*this, true)) return;
      if (unlock_motos > 2) {
        Element* hand = E().FindAmongAll("UIPointerHand_LastBuyed");
        if (hand && !ScreenHandShowing(hand)) PointerTo(hand, "static", {}, {});
      }
    }
    return;
  }
  // 4. Later hints.
  if (now > next_pointer && insects == 1) {
    next_pointer = next_pointer_secs + whole;
    if (hints::PairHint(*this) || hints::RideHint(*this, false)) return;
    hints::LaterHints(*this);
  }
}

void ManagementApp::OnApplicationPause(bool paused) {
  Log(std::string("OnApplicationPause ") + BoolToText(paused));
  if (paused) SetPlayerPrefData();
}

void ManagementApp::OnApplicationQuit() {
  Log("OnApplicationQuit");
  SetPlayerPrefData();
}

void ManagementApp::RestartGame(bool save) {
  Log("restart game");
  if (save && Guide(GuideStep::kWelcome) == 1) SetPlayerPrefData();
  ProgramState& p = Program();
  p.money_letters.Clear();
  p.money_letters_total.Clear();
  p.money_persec_letters.Clear();
  p.final_letters.Clear();
  Inventory::ResetBoard();
  Turbo::Wide().time_amount = 0;
  E().LoadScene("Loading");
}

void ManagementApp::CheckInternet() {
  const char* name = !E().device().InternetReachable() ? "Panel_Connection"
                     : airplane_started                 ? "Panel_ResetGame"
                                                        : "Panel_Screw";
  for (Element* e : E().FindAllNamed(name)) e->SetActive(true);
}

}  // namespace motos
