/*
 * Links an effect's particles to the counters and to the texts shown beside them. Awake wraps the
 * particle system's arrival and completion callbacks, so that the current AddingEffect hears of
 * arrivals. DisplayPopupText starts a routine that reads the effect's first live particle each
 * frame and copies its size and opacity, and in one mode its position, to a text until the effect
 * ends. PopupText needs no particles: Run fixes the starting point, then Update moves and fades
 * the element by its age and destroys it.
 */
#include "ui/popup_text.h"

#include <algorithm>

#include "platform/particles.h"
#include "ui/counter_effects.h"

namespace motos {

MOTOS_REGISTER(ManagementParticle) {
  t.Field("amount", &ManagementParticle::amount)
      .Field("less_amount", &ManagementParticle::less_amount)
      .Field("counter", &ManagementParticle::counter);
}

MOTOS_REGISTER(PopupText) { t.Field("duration", &PopupText::duration).Field("rise", &PopupText::rise); }

namespace {
void Deliver(const ElementRef& effect) {
  Element* e = effect.Get();
  if (!e) return;
  if (AddingEffect* fx = AddingEffect::Current()) fx->OnParticleArrived(e);
}
}  // namespace

void ManagementParticle::Awake() {
  auto* ps = element()->Get<ParticleSystem>();
  if (!ps) return;
  // The callbacks hold a reference and resolve it when they run, because the element may be gone
  // by then.
  ElementRef self(element());
  // A handler already installed is kept and called first, so wrapping does not disconnect it.
  auto arrive = ps->on_arrive;
  ps->on_arrive = [self, arrive](int arrived, int total) {
    if (arrive) arrive(arrived, total);
    Deliver(self);
  };
  // A burst none of whose particles got there (no target, or they gave up)
  // still lets the counter catch up.
  auto done = ps->on_done;
  ps->on_done = [self, done] {
    if (done) done();
    Element* e = self.Get();
    auto* sys = e ? e->Get<ParticleSystem>() : nullptr;
    if (sys && sys->arrived() == 0) Deliver(self);
  };
}

Element* FirstParticle(Element* effect) {
  if (!effect) return nullptr;
  for (auto& c : effect->children())
    if (c->name == "particle" && !c->destroyed()) return c.get();
  return nullptr;
}

void ManagementParticle::DisplayPopupText(const std::string& mode, Element* reference) {
  if (mode == "playable")
    StartRoutine(Follow(ElementRef(reference), false));
  else if (mode == "canvas")
    StartRoutine(Follow(ElementRef(reference), true));
}

Routine ManagementParticle::Follow(ElementRef reference, bool canvas) {
  Element* self = element();
  Text* text = self->GetInChildren<Text>(true);
  bool first = true;
  int frames = 0;
  int font_size = 0;
  Color color;
  // Shown only once it stands where the particle is.
  if (text) text->SetEnabled(false);
  for (;;) {
    Element* ref = reference.Get();
    if (!ref || ref->destroyed()) break;
    // Nothing to follow any more (or never was): the popup would stay forever.
    auto* sys = ref->Get<ParticleSystem>();
    // The first pass is exempt, and a system that has emitted nothing yet keeps the routine
    // waiting even while it is not playing.
    if (frames > 0 && (!sys || (sys->emitted() > 0 && !sys->playing()))) break;
    ++frames;
    if (text && first) {
      // The base size and colour are read once, because the lines below overwrite them and the
      // size would otherwise grow every frame.
      font_size = text->font_size;
      color = text->color;
      first = false;
    }
    if (Element* p = FirstParticle(ref); p && text) {
      float size = 0, alpha = 1;
      if (auto* sr = p->Get<SpriteRenderer>()) {
        size = sr->size.x;
        alpha = sr->color.a;
      } else if (auto* img = p->Get<Image>()) {
        // An image 150 wide counts as 1.5, which adds 3 to the font size below.
        size = p->size.x / 100.f;
        alpha = img->color.a;
      }
      if (!canvas) {
        Vec3 at = p->Position();
        // Text and particle may live in different spaces, so the position is converted only when
        // they differ.
        if (self->is_ui && !p->is_ui) {
          Vec2 s = E().WorldToScreen(at);
          at = {s.x, s.y, 0};
        } else if (!self->is_ui && p->is_ui) {
          at = E().ScreenToWorld({at.x, at.y});
        }
        self->SetPosition(at);
      }
      text->font_size = font_size + static_cast<int>(2 * size);
      text->color = color;
      text->color.a = alpha;
    }
    co_await EndOfFrame();
    if (text) text->SetEnabled(true);
  }
  // A canvas popup without a parent removes itself instead.
  Element* gone = canvas ? self->parent() : self;
  E().Destroy(gone ? gone : self);
}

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
  // The floor of 0.05 keeps a zero duration from dividing by zero.
  float f = std::clamp(age_ / std::max(0.05f, duration), 0.f, 1.f);
  Element* self = element();
  self->SetPosition({start_.x, start_.y + rise * E().UiScale() * f, 0});
  // Opacity falls slowly at first: halfway through, f is 0.5 and alpha is still 0.75.
  if (auto* t = self->GetInChildren<Text>(true)) t->color.a = 1.f - f * f;
  if (f >= 1) {
    running_ = false;
    E().Destroy(self);
  }
}

}  // namespace motos
