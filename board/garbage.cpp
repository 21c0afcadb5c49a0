/*
 * Swaps the trash picture between open and closed, with is_opened making repeated calls during a
 * drag do nothing, and plays a short effect when a moto is sold.
 */
#include "board/garbage.h"

#include "core/game_state.h"

namespace motos {

MOTOS_REGISTER(Garbage) {
  t.Field("openSprite", &Garbage::openSprite)
      .Field("closeSprite", &Garbage::closeSprite)
      .Field("is_opened", &Garbage::is_opened);
}

void Garbage::ShowSprite(const std::string& sprite) {
  if (auto* s = element()->Get<SpriteRenderer>()) s->sprite = sprite;
}

void Garbage::OpenGarbage() {
  if (is_opened) return;
  ShowSprite(openSprite);
  is_opened = true;
}

void Garbage::CloseGarbage() {
  if (!is_opened) return;
  ShowSprite(closeSprite);
  is_opened = false;
}

void Garbage::Swallow() {
  if (Element* fx = element()->FindChild("garbage_fx")) {
    fx->SetActive(true);
    // Starts the animation from its beginning on each sale.
    if (auto* an = fx->Get<Animator>()) an->phase = 0;
    if (Program().settings_sounds == 1)
      if (auto* a = fx->Get<AudioSource>()) a->Play();
    StartRoutine(HideEffect(fx));
  }
  CloseGarbage();
}

Routine Garbage::HideEffect(ElementRef fx) {
  co_await WaitRealtime(0.6);
  // The trash may be gone after the wait, so the effect is looked up again.
  if (Element* e = fx.Get()) e->SetActive(false);
}

}  // namespace motos
