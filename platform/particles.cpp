/*
 * Flies a burst of small sprite elements. Play makes them as children of the system's element,
 * gives each a random heading and speed, and wakes the system; Update moves them and, once the
 * last is gone, puts the system back to rest and calls on_done. Without a target a particle ends
 * with its lifetime; with one it coasts for home_delay, then steers to the target and ends on
 * arrival. The counts passed to on_arrive are not reset between bursts, so they add up.
 */
#include "platform/particles.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace motos {

MOTOS_REGISTER(ParticleSystem) {
  t.Field("sprite", &ParticleSystem::sprite)
      .Field("max_particles", &ParticleSystem::max_particles)
      .Field("lifetime", &ParticleSystem::lifetime)
      .Field("speed", &ParticleSystem::speed)
      .Field("spread", &ParticleSystem::spread)
      .Field("direction", &ParticleSystem::direction)
      .Field("gravity", &ParticleSystem::gravity)
      .Field("size", &ParticleSystem::size)
      .Field("color", &ParticleSystem::color)
      .Field("play_on_awake", &ParticleSystem::play_on_awake)
      .Field("destroy_when_done", &ParticleSystem::destroy_when_done)
      .Field("home_delay", &ParticleSystem::home_delay)
      .Field("home_speed", &ParticleSystem::home_speed)
      .Field("angles", &ParticleSystem::angles)
      .Field("target", &ParticleSystem::target)
      .Method("Play", &ParticleSystem::Play);
}

void ParticleSystem::Awake() {
  if (play_on_awake) Play(0);
}

void ParticleSystem::Play(int count) {
  int n = count <= 0 ? max_particles : std::min(count, max_particles);
  // Set even when n is 0: the next Update then finds no particles but still reports the burst as
  // done.
  played_ = true;
  SetResting(false);
  Element* self = element();
  bool ui = self->is_ui;
  for (int i = 0; i < n; ++i) {
    SpriteRenderer* picture = nullptr;
    auto p = std::make_unique<Element>("particle");
    p->is_ui = ui;
    if (ui) {
      p->size = {size * 100, size * 100};
      auto* img = p->Add<Image>();
      img->sprite = sprite;
      img->color = color;
      img->raycast_target = false;
    } else {
      auto* sr = p->Add<SpriteRenderer>();
      sr->sprite = sprite;
      sr->color = color;
      sr->size = {size, size};
      sr->order = 100;
      picture = sr;
    }
    // With direction 90 and spread 60 the heading lies between 60 and 120 degrees, turned into
    // radians for cos and sin.
    float a = (direction + E().RandomFloat(-spread / 2, spread / 2)) * 3.14159265f / 180.f;
    float sp = speed * E().RandomFloat(0.5f, 1.f);
    Element* raw = E().Adopt(std::move(p), self);
    parts_.push_back({raw, {std::cos(a) * sp, std::sin(a) * sp}, 0, picture});
  }
  total_ += n;
}

void ParticleSystem::Update() {
  // Nothing flying and nothing to report: most systems wait for a Play.
  if (parts_.empty() && !played_) return;
  float dt = static_cast<float>(Time().unscaled_delta);
  Element* self = element();
  bool ui = self->is_ui;
  // On screen, at a UI scale of 1.5, a speed of 2 becomes 300 pixels a second.
  float unit = ui ? 100.f * E().UiScale() : 1.f;  // particle speeds are in world-like units
  Element* tgt = target.Get();
  // The particles' parent and the target stay where they are through the
  // loop (only the particles move), so their part of every particle's
  // transform is worked out once; a callback may move anything, and both
  // are worked out again after one.
  std::optional<Element::ChildFrame> frame;
  std::optional<Vec3> goal_at;
  auto goal_now = [&] {
    if (!goal_at) {
      // The goal is brought into the particles' own space, pixels or world units, before it is
      // compared with their positions.
      Vec3 goal = tgt->Position();
      if (tgt->is_ui && !ui) goal = E().ScreenToWorld({goal.x, goal.y});
      if (!tgt->is_ui && ui) {
        Vec2 s = E().WorldToScreen(goal);
        goal = {s.x, s.y, 0};
      }
      goal_at = goal;
    }
    return *goal_at;
  };
  for (auto& p : parts_) {
    Element* e = p.e.Get();
    if (!e) continue;
    p.age += dt;
    if (!frame || frame->parent() != e->parent()) frame.emplace(e->parent());
    Vec3 pos = frame->PositionOf(*e);
    if (tgt && p.age > home_delay) {
      Vec3 goal = goal_now();
      Vec3 next = MoveTowards(pos, goal, home_speed * unit * dt);
      frame->SetPositionOf(*e, next);
      if (Distance(next, goal) < 0.05f * unit) {
        ++arrived_;
        E().Destroy(e);
        // An empty reference marks the entry for the sweep after the loop; erasing it here would
        // upset the iteration.
        p.e = ElementRef();
        if (on_arrive) {
          on_arrive(arrived_, total_);
          frame.reset();
          goal_at.reset();
        }
      }
      continue;
    }
    p.v.y -= gravity * dt;
    frame->SetPositionOf(*e, {pos.x + p.v.x * unit * dt, pos.y + p.v.y * unit * dt, pos.z});
    if (!tgt && p.age > lifetime) {
      E().Destroy(e);
      p.e = ElementRef();
    } else if (auto* sr = p.sr) {
      // At age 0.2 of a 0.8 lifetime, alpha is 0.75 of the colour's own. The floor of 0.01 avoids
      // dividing by a zero lifetime.
      sr->color.a = color.a * std::clamp(1.f - p.age / std::max(0.01f, lifetime), 0.f, 1.f);
    }
    // Homing particles give up after a long while so nothing lingers.
    if (tgt && p.age > 5.f && p.e) {
      E().Destroy(e);
      p.e = ElementRef();
    }
  }
  parts_.erase(std::remove_if(parts_.begin(), parts_.end(), [](const Part& p) { return !p.e; }), parts_.end());
  if (played_ && parts_.empty()) {
    // Cleared before the callback, so a Play made inside on_done keeps its flag and stays awake.
    played_ = false;
    SetResting(true);
    if (on_done) on_done();
    if (destroy_when_done) E().Destroy(self);
  }
}

}  // namespace motos
