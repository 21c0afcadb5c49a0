// The little 2D physics the game needs: box colliders and falling bodies.
#pragma once
#include <cmath>

#include "platform/registry.h"

namespace motos {

// Touch ray casts skip this layer (board slots sit on it).
inline constexpr int kIgnoreRaycastLayer = 2;

class BoxCollider : public Component {
  MOTOS_COMPONENT(BoxCollider)
  BoxCollider() { engine_kind_ = EngineKind::kCollider; }
  Vec2 size{1, 1};  // world units, before the element's scale
  Vec2 offset;
  bool is_trigger = false;
  // Inline for world elements: the riders ask for theirs every frame.
  Rect WorldRect() const {
    const Element* e = element();
    if (e->is_ui) return ScreenWorldRect();
    Vec3 p = e->Position();
    Vec2 s = e->LossyScale();
    return {p.x + offset.x * s.x, p.y + offset.y * s.y, std::fabs(size.x * s.x) / 2, std::fabs(size.y * s.y) / 2};
  }
  bool Contains(Vec2 world) const;

 private:
  Rect ScreenWorldRect() const;
};

// Whether two colliders overlap now (both must be live).
bool Touching(const BoxCollider* a, const BoxCollider* b);

class Rigidbody : public Component {
  MOTOS_COMPONENT(Rigidbody)
  Rigidbody() { engine_kind_ = EngineKind::kBody; }
  float gravity_scale = 1;
  Vec2 velocity;
  bool kinematic = false;
  // A falling body stops when its collider meets a solid collider.
  bool stop_on_contact = true;
  static constexpr float kGravity = 9.81f;
};

template <>
inline constexpr Component::EngineKind kEngineKindOf<BoxCollider> = Component::EngineKind::kCollider;
template <>
inline constexpr Component::EngineKind kEngineKindOf<Rigidbody> = Component::EngineKind::kBody;

}  // namespace motos
