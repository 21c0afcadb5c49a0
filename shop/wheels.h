// The wheels panel: the player buys wheels, the currency of equipment, with
// money. A number typed into the entry, or the minimum and maximum buttons,
// choose how many; the cost is shown in letter money, and the purchase takes
// the money group by group behind a loading cover before adding the wheels.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/letter_money.h"
#include "platform/behaviour.h"
#include "shop/panel_support.h"

namespace motos {

class ManagementApp;

// A wheel's price and the purchase limits, from data/wheels.json.
struct WheelsTable {
  std::string money_letter = "K";
  int money_cost = 10;
  int limit_wheels = 99999999;
  int limit_wheels_box = 999999999;
  double removal_pause = 0.3;  // seconds of real time between removed groups
};

// Reads the table. Missing keys keep their defaults; a value that is wrong
// (unknown letter, cost or limit not above 0, a purchase whose cost would not
// fit in a group's integer) leaves the whole table at its defaults, with a
// line in `problems` naming the file and the key.
WheelsTable LoadWheelsTable(const std::string& path, std::vector<std::string>* problems);

// The typed text read as a number of wheels: "" is 0; nullopt for anything
// but digits (a sign, a letter) so the entry can refuse it. Texts beyond
// int64 saturate, so they count as too many rather than as 0.
std::optional<int64_t> ReadTypedWheels(const std::string& text);

class Wheel : public Behaviour {
  MOTOS_COMPONENT(Wheel)

  ManagementApp* managementApp = nullptr;
  LetterMoney money_letters;  // the cost, as groups of 0..999 once normalised
  int wheels_amount = 0;
  std::string money_letter = "K";
  int money_cost = 10;
  int limit_wheels = 99999999;
  int limit_wheels_box = 999999999;
  int temp_limit_wheels = 0;
  int temp_limit_wheels_box = 0;
  std::string last_input_text = "0";
  ElementRef buttonMin, buttonMax;
  ElementRef displayMoney;
  ElementRef inputField;
  ElementRef buttonConfirm, buttonClose;
  ElementRef panel_dialogue_wheels;  // "Panel_Dialogue_Wheels" when unset
  ElementRef loading_cover;          // "Panel_Loading" when unset
  ElementRef canvas_dialogue;        // "Canvas_DIALOGUE" when unset
  std::string table = "wheels.json";  // in the game's data folder; "" keeps the fields
  double removal_pause = 0.3;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  // Leaving the app mid-purchase: the purchase is finished at once and saved,
  // so no save holds the money taken without the wheels given.
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

  void Refresh();
  void OnValueChange();
  void SetWheelsAmount();
  void SetMinWheelsAmount();
  void SetMaxWheelsAmount();
  void Confirm();
  void Close();

  void CalculateWheels();
  void NormalizeMoneyLetters();
  void DisplayMoney();
  // The player's money is strictly more than the cost.
  bool CheckAmountMoney() const;
  void ToggleButtonConfirm(bool on);
  void ToggleButtonClose(bool on);
  Routine StartRemoveMoney();

  bool purchasing() const { return purchasing_; }

 private:
  ManagementApp* App();
  InputField* Entry() const;
  void SetEntry(const std::string& text);
  void ClearCost();
  void SetCost(int wheels);
  void ShowCover(bool on);
  void FitWideScreen();
  // Removes what is left of the confirmed cost now and gives the wheels.
  void FinishPurchase();
  LetterMoney unpaid_;  // the confirmed cost's groups not yet removed
  int wheels_bought_ = 0;
  bool loaded_ = false;
  WideScreenFit wide_fit_;
  bool purchasing_ = false;
  DialogueLayerAside dialogue_aside_;
};

}  // namespace motos
