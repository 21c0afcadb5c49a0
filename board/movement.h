// A riding copy of a board moto: it follows the track from waypoint to
// waypoint, turns along it, pays a lap each time it enters the end line,
// crawls through weather patches and stores its place so that a restart puts
// it back where it was.
#pragma once
#include <cstdint>

#include "platform/behaviour.h"
#include "platform/bezier.h"
#include "platform/physics.h"

namespace motos {

class ManagementApp;
class ManagementMoto;
class Inventory;
struct GameState;

class Movement : public Behaviour {
  MOTOS_COMPONENT(Movement)
  ManagementApp* managementApp = nullptr;
  Inventory* inventory = nullptr;
  ElementRef end_line;
  // Both found again whenever the tree changes (FollowTree), so never stale.
  BoxCollider* end_line_collider = nullptr;
  BoxCollider* moto_collider = nullptr;
  // The weather patches are the children of this element that have a collider.
  ElementRef meteorology;
  ElementRef stay_meteorology_collider;
  // -1 not yet seen since the copy was made, 1 inside the end line, 0 outside.
  int in_line_up = -1;
  float speed = 1;
  ElementRef pointer_hand;
  BezierPath roadLinePath2;
  Vec3 targetPosition;
  float percentagePosition = 0;
  bool on_start = false;
  int next_set_position = 0;

  void Start() override;
  void Update() override;

  // Where the straights of the track lie, as fractions of its length.
  static bool OnStraight(float fraction);
  // The heading on the curves: the polar angle of the position about the origin, minus 90 degrees.
  static float CurveHeading(Vec3 position);
  // The fraction that follows `fraction` along a lap.
  static float NextFraction(float fraction);
  // The closed track through the children of "RoadLine2" (empty when the scene has none).
  static BezierPath TrackPath();

  // Turns a fresh copy of a board moto into a riding copy: its Movement on
  // (on_start: resume from the place stored under its slot), its drag
  // behaviour off, a Sprint behaviour when the game has one, and its riding
  // animation playing at `animation_speed`.
  static void BeginRiding(Element* copy, bool on_start, float animation_speed);
  // Copies a board moto and makes the copy ride (BeginRiding). Null when the
  // moto cannot be copied. Neither takes a line nor touches the board moto.
  static Element* StartRiding(Element* board_moto, bool on_start, float animation_speed);

 private:
  ManagementMoto* Record() const { return record_ ? record_ : FindRecord(); }
  ManagementMoto* FindRecord() const;
  // Components are only ever added to an element, so a record once found stays its record.
  mutable ManagementMoto* record_ = nullptr;
  void Turn(Vec3 position);
  void StorePlace(Vec3 position);
  void CheckEndLine();
  void PayLap();
  void CheckWeather();

  // The colliders the end-line and weather tests read, and whether each is
  // live, are kept while Element::TreeVersion() stays the same: every change
  // that can add, remove, show, hide, enable or disable one moves it. Their
  // places are read anew each time, so a collider that moves is followed.
  void Follow() {
    if (Element::TreeVersion() != tree_seen_) FollowTree();
  }
  void FollowTree();
  uint64_t tree_seen_ = ~uint64_t{0};
  bool own_live_ = false;    // moto_collider is there and live
  bool line_live_ = false;   // and so is end_line_collider
  BoxCollider* stay_live_ = nullptr;  // the patch under the rider, while there and live

  // The saved place's five values for one slot, written once a second:
  // pointers into the saved maps (their entries are never erased), made
  // again when the rider's slot changes.
  struct PlaceHandles {
    const GameState* state = nullptr;
    int slot = 0;
    float *x = nullptr, *y = nullptr, *target_x = nullptr, *target_y = nullptr, *fraction = nullptr;
  } place_;
};

}  // namespace motos
