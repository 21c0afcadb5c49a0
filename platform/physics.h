// The little 2D physics the game needs: box colliders and falling bodies.
#pragma once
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
  Rect WorldRect() const;
  bool Contains(Vec2 world) const;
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

}  // namespace motos
