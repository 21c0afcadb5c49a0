// The turbo: every rider goes twice as fast while its countdown runs. The
// behaviour sits on the turbo button and runs both the panel where screws buy
// time and the countdown; TurboUp is the pickup an insect leaves behind.
#pragma once
#include <string>

#include "platform/behaviour.h"

namespace motos {

class ManagementApp;

// The turbo's state that outlives a reload of the scene, kept by the engine
// (Engine::Lasting): a new engine starts from these values.
struct TurboWide {
  // While the panel is open: the time chosen; while the turbo runs: the time
  // left (what the hints and the roulette ask about).
  float time_amount = 0;
  int seconds = 150;      // added by one step of the add button
  int screws_amount = 0;  // chosen in the panel
  int amount = 3;         // screws per step
};

class Turbo : public Behaviour {
  MOTOS_COMPONENT(Turbo)

  // The running engine's turbo state.
  static TurboWide& Wide();

  ManagementApp* managementApp = nullptr;
  int max_seconds = 3600;
  Color original_color;
  ElementRef music;
  ElementRef panel_turbo;
  ElementRef displayTimePanel, displayTimeButton;
  ElementRef buttonAddScrews, buttonRemoveScrews, buttonConfirm;
  ElementRef displayScrewAmount;
  ElementRef pointerHandAdd, pointerHandConfirm;
  ElementRef canvas_dialogue;  // "Canvas_DIALOGUE" when unset
  bool dialogue_active = false;
  ElementRef panel_dialogue_turbo;  // "Panel_Dialogue_Turbo" when unset

  void Awake() override;
  void Start() override;

  // The panel's controls.
  void Refresh();
  void AddTime();
  void RemoveTime();
  void Close();
  // Starts or lengthens the turbo by `seconds_to_add`; 0 or less pays the
  // panel's choice with screws and starts it.
  void ApplyTurboTime(float seconds_to_add);
  Routine StartCountdown();
  // "M:SS" of time_amount.
  std::string FormatTime() const;
  static std::string FormatTime(float seconds);
  void DisplayTimePanel();
  void DisplayScrewAmount();

  bool counting() const { return counting_; }

  // The turbo of "Button_Turbo", or null.
  static Turbo* Find();

 private:
  ManagementApp* App();
  // The turbo music on this button.
  AudioSource* TurboMusic() const;
  AudioSource* Music() const;
  // The guided first purchase runs while neither step is done.
  bool InTutorial();
  // The running copies of the board motos.
  static void ForEachRider(void (*fn)(Element* copy));

  bool counting_ = false;
};

// The turbo pickup: tapped within its ten seconds, it gives 30 s of turbo and
// shows the video offer the insect prepared.
class TurboUp : public Behaviour {
  MOTOS_COMPONENT(TurboUp)
  static constexpr float kSeconds = 30;
  void Start() override;
  void OnTap() override;

 private:
  Routine Life();
};

}  // namespace motos
