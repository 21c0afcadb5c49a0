// Particles, the little the game needs: a burst of sprites that fly out,
// fall or home in on a target (coins flying into a counter), then go.
#pragma once
#include <functional>
#include <vector>

#include "platform/behaviour.h"

namespace motos {

class SpriteRenderer;

class ParticleSystem : public Behaviour {
  MOTOS_COMPONENT(ParticleSystem)
  ParticleSystem() { SetResting(true); }  // nothing to do before a Play
  std::string sprite = "icons/dot";
  int max_particles = 10;
  float lifetime = 0.8f;
  float speed = 2.f;         // world units (or reference pixels x 100 on screen) per second
  float spread = 360.f;      // degrees around `direction`
  float direction = 90.f;    // degrees, 0 = right, 90 = up
  float gravity = 0.f;
  float size = 0.25f;        // world units, or reference pixels / 100 on screen
  Color color;
  bool play_on_awake = true;
  bool destroy_when_done = true;
  float home_delay = 0.25f;  // with a target: fly out this long, then home in
  float home_speed = 9.f;
  Vec2 angles;               // the emission shape's rotation (degrees)
  ElementRef target;         // the "collision plane" the particles fly into

  // Emits `count` particles (at most max_particles); 0 means max_particles.
  void Play(int count = 0);
  void SetTarget(Element* t) { target = t; }
  // Called each time a particle reaches the target.
  std::function<void(int arrived, int total)> on_arrive;
  // Called once when every particle is gone.
  std::function<void()> on_done;
  int emitted() const { return total_; }
  int arrived() const { return arrived_; }
  bool playing() const { return !parts_.empty(); }

  void Awake() override;
  void Update() override;

 private:
  struct Part {
    ElementRef e;
    Vec2 v;
    float age = 0;
    SpriteRenderer* sr = nullptr;  // a world particle's picture, made with it
  };
  std::vector<Part> parts_;
  int total_ = 0;
  int arrived_ = 0;
  bool played_ = false;
};

}  // namespace motos
