// The daily rewards panel: a row of seven days, one made claimable on each
// new day the game starts (start-up does that); claiming pays the screws
// written on the day's box. Closing with all seven claimed starts the row
// again. The behaviour sits on the panel and saves the game when it hides.
#pragma once
#include <optional>
#include <string>

#include "platform/behaviour.h"
#include "shop/panel_support.h"

namespace motos {

class ManagementApp;

class Fidelity : public Behaviour {
  MOTOS_COMPONENT(Fidelity)

  // The day states of the game state.
  static constexpr int kNotReached = 0, kReady = 1, kClaimed = 2;
  static constexpr int kDays = 7;
  // More screws than this fly as this many: the counter still counts them all.
  static constexpr int kMaxFlying = 30;

  ManagementApp* managementApp = nullptr;
  // "Particle_Screws", flying to the screws counter on closing; when unset,
  // the one under "Fidelity_Screws" (other panels have theirs of that name).
  ElementRef particle_screws;
  int total_amount = 0;        // screws claimed since the panel opened
  bool testbool = false;       // only logged
  ElementRef canvas_dialogue;  // the tutorial's dialogue layer, "Canvas_DIALOGUE" when unset
  bool dialogue_active = false;

  void OnEnable() override;   // every show
  void OnDisable() override;  // hidden: the game is saved

  // The daily button: shows the panel (again, should it be closing).
  void Open();
  // A claim box, day 1 to 7. Only a ready day pays, once.
  void Claim(int day);
  void Close();

  // What the panel shows for a day: its claim box and its reward in screws
  // (none when the day's text is not a whole number above 0).
  Element* ClaimBox(int day) const;
  std::optional<int> Reward(int day) const;
  // The day's state in the game state; -1 without a game manager.
  int State(int day);

  // The panel's behaviour, hidden too; null when the scene has none.
  static Fidelity* Find();

 private:
  ManagementApp* App();
  void Show();
  void SetBox(int day, int state);
  void SetState(int day, int state);
  void SendScrews(int amount);
  // Wide screens: the title, the close button and the rows move up, once.
  void FitWideScreen();
  WideScreenFit wide_fit_;
};

}  // namespace motos
