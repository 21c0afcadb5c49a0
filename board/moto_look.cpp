#include "board/moto_look.h"

#include "platform/controls.h"
#include "platform/element.h"

namespace motos {

// The models are drawn as one picture each; their one child, the turbo
// flame, keeps its own material.
void SetBodyMaterial(Element* moto, const std::string& material) {
  if (!moto) return;
  if (auto* s = moto->Get<SpriteRenderer>()) s->material = material;
}

}  // namespace motos
