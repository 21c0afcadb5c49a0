// Insects that cross the track: a swarm walks the anchors of
// "RoadLine_Insects" out and back; the player taps them to smash them. A
// swarm smashed to the last insect is followed by a glowing, faster reward
// insect whose smash leaves a turbo pickup and prepares the video offer.
#pragma once
#include <string>
#include <vector>

#include "platform/behaviour.h"

namespace motos {

class ManagementApp;

// What the timer's draw (1..10) brings, with the weather tutorial's flags.
struct TimedEvent {
  std::string insect;            // "Avispa", "Abeja", "Mosquito"; empty for weather
  std::string meteorology_name;  // what the event leaves in the game state
};
TimedEvent ChooseTimedEvent(int draw, int guide_meteorology, int guide_meteorology2);

// The glow material of a reward insect's picture.
std::string InsectGlowMaterial(const std::string& insect);

class MovementInsects : public Behaviour {
  MOTOS_COMPONENT(MovementInsects)
  ManagementApp* managementApp = nullptr;
  std::string reward = "money";  // the offer of the reward insect: "money", "box" or "screw"
  float amount = 1;              // boxes or screws of that offer
  float speed = 1;               // world units per second
  ElementRef pointer_hand;
  Vec3 targetPosition;
  int target_point = 1;
  int final_point = 6;
  bool move_left = true;
  // Set on the reward insect by the swarm's watcher: only it prepares an offer.
  bool reward_insect = false;

  void Start() override;
  void Update() override;
  void OnTap() override;

  // The stops of the path "RoadLine_Insects" (empty when the scene has none).
  static std::vector<Vec3> Stops();

 private:
  void FollowSound();
  void Escape();
  void PrepareOffer();
  std::vector<Vec3> stops_;
};

}  // namespace motos
