// Weather on the track. ManagementMeteorology is one patch (a puddle or a
// snow patch) of the 20 under "meteorology": shown by the weather routine,
// tapped to clear it for the current shop price of the model offered by
// video, hinted after 15 s and gone after 18 s. FallingWeather is the rain or
// snow that falls over the whole scene while the weather lasts.
#pragma once
#include <vector>

#include "platform/behaviour.h"

namespace motos {

class ManagementApp;
class Inventory;

class ManagementMeteorology : public Behaviour {
  MOTOS_COMPONENT(ManagementMeteorology)
  static constexpr double kHintAfter = 15;
  static constexpr double kGoneAfter = 3;  // after the hint

  ManagementApp* managementApp = nullptr;
  Inventory* inventory = nullptr;
  bool isClickable = true;
  ElementRef pointer_hand;  // the hand that hints at this patch

  void OnEnable() override;
  // A hidden patch (the weather over, the show cleared) takes its hand along
  // and hints no more.
  void OnDisable() override;
  void OnTap() override;
  Routine LifeCycle();
  Routine DelayDeactivate();

 private:
  void Find();
  void DropHand();
  // Each showing has its own life cycle; an old one ends when the patch is shown again.
  int shown_ = 0;
};

class FallingWeather : public Behaviour {
  MOTOS_COMPONENT(FallingWeather)
  std::string sprite = "icons/raindrop";
  int count = 60;
  float duration = 16;      // seconds of real time it falls
  float fall_speed = 6;     // world units per second
  float drift = 0;          // sideways units per second (rain slants)
  float sway = 0;           // sideways swing of snow, world units
  float size = 0.18f;
  Color color;
  int order = 60;

  void Start() override;
  void Update() override;

 private:
  struct Drop {
    ElementRef e;
    float phase = 0;
    float speed = 1;
  };
  void Place(Drop& d, bool anywhere);
  std::vector<Drop> drops_;
  float age_ = 0;
  float top_ = 5.5f, bottom_ = -5.5f, half_w_ = 3.2f;
};

}  // namespace motos
