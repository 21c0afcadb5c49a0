#include "board/moto_look.h"

#include "platform/controls.h"
#include "platform/element.h"

namespace motos {

void SetBodyMaterial(Element* moto, const std::string& material) {
  if (!moto) return;
  bool layered = false;
  for (int i = 1; i <= 3; ++i)
    if (Element* layer = moto->Child(i)) {
      layered = true;
      for (auto* s : layer->GetAll<SpriteRenderer>()) s->material = material;
    }
  if (!layered)
    if (auto* s = moto->Get<SpriteRenderer>()) s->material = material;
}

}  // namespace motos
