// A box on the board: it falls onto its slot, rests there until tapped, then
// puts its moto on the slot or, for a money box, opens the money-box offer.
#pragma once
#include <string>

#include "platform/behaviour.h"

namespace motos {

class ManagementApp;
class Inventory;

class ManagementBox : public Behaviour {
  MOTOS_COMPONENT(ManagementBox)
  ManagementApp* managementApp = nullptr;
  Inventory* inventory = nullptr;
  Vec3 position;           // the resting place: the slot's centre
  std::string moto_name;   // a model ("Moto...") or "MoneyBox"
  int moto_slot = 0;
  ElementRef pointer;      // the hand that hints at the box
  int next_pointer = 10;   // whole seconds of game time
  int next_pointer_secs = 10;
  bool landed = false;     // on its slot: the slot's saved record names its moto

  bool IsMotoBox() const { return moto_name.rfind("Moto", 0) == 0; }
  bool Resting() const;

  void Start() override;
  void Update() override;
  void OnTap() override;

  // Watches the fall and lands the box on its slot.
  Routine CheckFalling();
  void OpenBoxMoto();

  // The offer of a money box: a price of 1000 or more shows as the next letter.
  struct Offer {
    float amount = 0;
    std::string letter;
  };
  static Offer MoneyBoxOffer(float price, const std::string& letter);

 private:
  void Land();
  void OpenMoneyBox();
  void Find();
};

}  // namespace motos
