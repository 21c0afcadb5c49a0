// The sprint: a riding copy goes 1.5 times as fast for 3 s. Every run starts
// with one; a tap on the copy starts another once the last is over.
#pragma once
#include "platform/behaviour.h"

namespace motos {

class ManagementApp;
class Movement;

class Sprint : public Behaviour {
  MOTOS_COMPONENT(Sprint)
  static constexpr float kFactor = 1.5f;
  static constexpr double kSeconds = 3;
  // The rider's animation speed while sprinting and after, with a turbo on and without.
  static constexpr float kSprintAnimation = 3, kSprintAnimationTurbo = 5;
  static constexpr float kRideAnimation = 2, kRideAnimationTurbo = 4;

  ManagementApp* managementApp = nullptr;
  // The copy's riding speed from before the sprint while one is on, 0 otherwise.
  float speed = 0;

  void Start() override;
  void OnTap() override;
  void OnDisable() override;
  Routine SprintSpeed();

 private:
  Movement* Ride() const;
};

}  // namespace motos
