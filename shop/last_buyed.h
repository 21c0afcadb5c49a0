// The quick-buy button of the main screen: buys again the model last bought
// with money, straight onto a free slot, without opening the shop.
#pragma once
#include <string>

#include "core/threaded_job.h"
#include "platform/behaviour.h"

namespace motos {

class ManagementApp;
class Inventory;

class LastBuyed : public Behaviour {
  MOTOS_COMPONENT(LastBuyed)
  ManagementApp* managementApp = nullptr;
  int next_update = 0;
  int next_update_secs = 3;
  ElementRef Image_LastBuyed_Moto;      // the model's picture
  ElementRef Text_LastBuyed;            // the price
  ElementRef panel_dialogue_lastbuyed;  // "Panel_Dialogue_LastBuyed" when unset
  // Affordable / not: the button's own image and the price's colour.
  Color color_can_pay{0, 0, 0, 1};
  Color color_cannot_pay{0.5f, 0.5f, 0.5f, 1};
  Color text_can_pay{1, 0.92f, 0.016f, 1};
  Color text_cannot_pay{1, 0, 0, 1};
  std::string audioClip_Buy = "sounds/buy";

  void OnEnable() override;
  void Update() override;
  // Picture and price of `last_buyed` (only while the button is shown).
  void Refresh();
  bool CheckPrice();
  void Buy(Inventory* inventory);
  // The press: Buy with the board on "pista2".
  void Press();
  bool ExecuteJob(const std::string& action, JobParams params);

 private:
  ManagementApp* App();
  bool bound_ = false;
};

}  // namespace motos
