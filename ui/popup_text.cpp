#include "ui/popup_text.h"

#include <algorithm>

namespace motos {

MOTOS_REGISTER(PopupText) { t.Field("duration", &PopupText::duration).Field("rise", &PopupText::rise); }

void PopupText::Run(const std::string& m, Element* reference) {
  mode = m;
  Element* self = element();
  if (reference) {
    Vec3 p = reference->Position();
    if (!reference->is_ui) {
      Vec2 s = E().WorldToScreen(p);
      p = {s.x, s.y, 0};
    }
    self->SetPosition(p);
  }
  start_ = self->Position();
  age_ = 0;
  running_ = true;
}

void PopupText::Update() {
  if (!running_) return;
  age_ += static_cast<float>(Time().unscaled_delta);
  float f = std::clamp(age_ / std::max(0.05f, duration), 0.f, 1.f);
  Element* self = element();
  self->SetPosition({start_.x, start_.y + rise * E().UiScale() * f, 0});
  if (auto* t = self->GetInChildren<Text>(true)) t->color.a = 1.f - f * f;
  if (f >= 1) {
    running_ = false;
    E().Destroy(self);
  }
}

}  // namespace motos
