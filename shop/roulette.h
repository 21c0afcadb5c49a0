// The prize wheel: a spin costs screws, one of the day's videos, or nothing
// once after an interstitial. The prize is drawn first; the wheel then slows
// down in stages until its needle meets the drawn prize's segment.
#pragma once
#include <string>
#include <vector>

#include "core/letter_money.h"
#include "platform/behaviour.h"
#include "shop/panel_support.h"

namespace motos {

class ManagementApp;
class Inventory;

// What the wheel pays, from data/roulette.json.
struct RouletteTable {
  int spin_screws = 5;
  int big_screws = 20;
  int small_screws = 5;
  float turbo_seconds = 150;
  float money_times = 2;  // times the price of the last model reached
};

// Reads the table; a wrong value leaves the whole table at its defaults, with
// a line in `problems` naming the file and the key.
RouletteTable LoadRouletteTable(const std::string& path, std::vector<std::string>* problems);

// The prize of a drawn number 1..9.
const char* RoulettePrize(int n);
// Draws the number with the engine's random numbers: 1 to 9, each as likely.
int DrawRouletteNumber();

// The money prize: `times` x the price, carried into the next letter when it
// reaches 1000 (rounded to three decimals). The last letter keeps its value.
LetterValue RouletteMoney(float price, const std::string& letter, float times);

class Roulette : public Behaviour {
  MOTOS_COMPONENT(Roulette)

  ManagementApp* managementApp = nullptr;
  Inventory* inventory = nullptr;
  int next_check_loadrewarded = -1;
  int next_check_showrewarded = -1;
  ElementRef collider_aguja;
  ElementRef collider_pilar_1, collider_pilar_2, collider_pilar_3, collider_pilar_4, collider_pilar_5;
  ElementRef ImageRoulette;
  ElementRef ImageMoto;
  ElementRef collider_20Screws, collider_Turbo, collider_5Screws, collider_Money, collider_Moto;
  ElementRef TextMoney;
  ElementRef ButtonVideo;
  ElementRef TextPendingVideos;
  ElementRef ImageVideo, ImageLoadingVideo;
  ElementRef ButtonScrews;
  ElementRef TextThanks;
  ElementRef TextInfo;  // the line over the buttons: the invitation, then the prize won
  ElementRef ButtonFree;
  ElementRef ButtonClose;
  ElementRef particle_screws, particle_money;
  ElementRef button_turbo;             // "Button_Turbo" when unset
  ElementRef panel_dialogue_roulette;  // "Panel_Dialogue_Roulette" when unset
  ElementRef canvas_dialogue;          // "Canvas_DIALOGUE" when unset
  int amout_screws = 5;
  float amount = 0;
  std::string letter;
  bool spin = false;
  float speed = 0;
  std::string table = "roulette.json";  // in the game's data folder; "" keeps the fields

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  void ShowRewardedVideo();
  void SpinFree() { SpinRoulette(0); }
  void SpinScrews() { SpinRoulette(2); }
  void SpinRoulette(int type);
  Routine SpinningRoulette(int type);
  Routine Spinning();
  bool CheckScrews();
  void EnableButtonVideo();
  void DisableButtonVideo();
  void Close();

  // The prize of the spin running or last run ("" before the first).
  const std::string& prize() const { return prize_; }
  bool spinning() const { return spinning_; }

 private:
  ManagementApp* App();
  void DisplayMoney();
  void DisplayPendingVideos();
  void SetButton(const ElementRef& b, bool on);
  void FitWideScreen();
  void GivePrize();
  void ShowInfo(const std::string& line);
  void SendScrews(int amount);
  bool NeedleTouches(const ElementRef& shape) const;
  RouletteTable prizes_;
  std::string prize_;
  bool loaded_ = false;
  WideScreenFit wide_fit_;
  bool spinning_ = false;  // from the press to the prize, while `spin` is the wheel turning
  DialogueLayerAside dialogue_aside_;
};

}  // namespace motos
