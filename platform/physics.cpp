/*
 * Works out the rectangle of a screen control's box collider, answers point and overlap tests, and
 * registers the fields of colliders and bodies.
 */
#include "platform/physics.h"

#include <cmath>

#include "platform/engine.h"

namespace motos {

MOTOS_REGISTER(BoxCollider) {
  t.Field("size", &BoxCollider::size).Field("offset", &BoxCollider::offset).Field("is_trigger", &BoxCollider::is_trigger);
}

MOTOS_REGISTER(Rigidbody) {
  t.Field("gravity_scale", &Rigidbody::gravity_scale)
      .Field("velocity", &Rigidbody::velocity)
      .Field("kinematic", &Rigidbody::kinematic)
      .Field("stop_on_contact", &Rigidbody::stop_on_contact);
}

Rect BoxCollider::ScreenWorldRect() const {
  Element* e = element();
  Vec3 p = e->Position();
  Vec2 s = e->LossyScale();
  // On screen controls the position is in pixels: the size follows the screen's scale.
  if (Engine::Exists()) s = s * Engine::Get().UiScale();
  // Centre and half extents: a width of 2 at total scale 1.5 gives 1.5. A negative scale mirrors
  // the offset, while fabs keeps the extents positive.
  return {p.x + offset.x * s.x, p.y + offset.y * s.y, std::fabs(size.x * s.x) / 2, std::fabs(size.y * s.y) / 2};
}

bool BoxCollider::Contains(Vec2 w) const { return WorldRect().Contains(w); }

bool Touching(const BoxCollider* a, const BoxCollider* b) {
  if (!a || !b || !a->IsLive() || !b->IsLive()) return false;
  // Rectangles are compared as they stand, so both colliders must be on screen or both in the
  // world.
  return a->WorldRect().Overlaps(b->WorldRect());
}

}  // namespace motos
