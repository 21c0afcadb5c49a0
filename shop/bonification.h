// The offline bonus panel: when the game starts after time away, it pays each
// riding moto's lap pay for `loops` laps a minute of the time away (at most
// two hours), which the player may multiply once by screws and once by a
// rewarded video. The
// money goes to the board's pending earnings, and the screws are charged,
// only when the panel is closed.
#pragma once
#include <string>
#include <vector>

#include "core/letter_money.h"
#include "platform/behaviour.h"
#include "shop/panel_support.h"

namespace motos {

class ManagementApp;
class Inventory;
class ManagementMoto;

// The amounts the panel's scene leaves open, from data/bonification.json.
struct BonificationTable {
  int screws_amount = 5;  // price of the screws multiplier
  int screws_factor = 3;  // its factor; never the video's
};
inline constexpr int kVideoFactor = 2;

// Reads the table. Missing keys keep their defaults; a wrong value (not a
// whole number above 0, a screws factor equal to the video's) leaves the
// whole table at its defaults, with a line in `problems`.
BonificationTable LoadBonificationTable(const std::string& path, std::vector<std::string>* problems);

// What one rider earns away: lap pay x earning factor x loops x minutes, in
// the lap pay's letter. Nothing for no minutes or no loops.
LetterValue OfflineRiderBonus(const LetterValue& lap_pay, float earning_factor, int loops, int minutes);

class Bonification : public Behaviour {
  MOTOS_COMPONENT(Bonification)

  ManagementApp* managementApp = nullptr;
  Inventory* inventory = nullptr;
  int minutes = 0;
  int loops = 1;                 // laps counted a minute for each rider; below what riding makes, by design
  LetterMoney money_letters;     // the bonus, normalised once computed
  int screws_amount = 5;
  int screws_factor = 3;
  int screws_total = 0;          // charged when the panel closes
  ElementRef displayMoney;
  ElementRef buttonScrews, buttonVideo;
  ElementRef imageVideo, imageLoadingVideo;
  int next_check_showrewarded = -1;
  ElementRef canvas_dialogue;          // "Canvas_DIALOGUE" when unset
  std::string table = "bonification.json";  // in the game's data folder; "" keeps the fields

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // Bound to the buttons: kVideoFactor asks for a video, any other factor is the screws multiplier.
  void MultipleMoney(int factor);
  void MultipleSuccess(int factor);
  void EnableButton(Element* button);
  void DisableButton(Element* button);
  void NormalizeMoneyLetters();
  void Close();

  // What one riding moto earns in `minutes`, before normalising.
  LetterValue RiderBonus(const ManagementMoto& rider) const;
  bool computed() const { return computed_; }
  bool closed() const { return closed_; }

 private:
  ManagementApp* App();
  Inventory* Board();
  void ComputeBonus();
  void FitWideScreen();
  void SetVideoIcons(bool loading);
  bool loaded_ = false;
  bool computed_ = false;
  bool closed_ = false;
  bool screws_used_ = false;
  bool video_used_ = false;
  WideScreenFit wide_fit_;
  DialogueLayerAside dialogue_aside_;
};

}  // namespace motos
