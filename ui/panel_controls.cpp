/*
 * Switches the text, buttons and pointer hands of panels. Each helper accepts a missing element or
 * component and skips that part.
 */
#include "ui/panel_controls.h"

#include "platform/controls.h"

namespace motos {

void SetText(const ElementRef& ref, const std::string& text) {
  if (Element* e = ref.Get())
    if (auto* t = e->Get<Text>()) t->text = text;
}

void SetButton(const ElementRef& ref, bool on, bool attention) {
  Element* e = ref.Get();
  if (!e) return;
  if (auto* b = e->Get<Button>()) b->interactable = on;
  if (!attention) return;
  if (auto* a = e->Get<Animator>()) {
    // Rewinding on the way out makes the next switch-on begin at phase 0; repeated calls with `on`
    // true leave a running animation alone.
    if (!on) a->phase = 0;
    a->SetEnabled(on);
  }
}

void ShowHand(Element* hand, bool on, HandAnimation animation) {
  if (!hand) return;
  if (auto* i = hand->Get<Image>()) i->SetEnabled(on);
  if (auto* a = hand->Get<Animator>()) {
    if (animation == HandAnimation::kFromStart) a->phase = 0;
    a->SetEnabled(on);
  }
}

void ShowScreenHand(Element* hand, bool on) {
  if (!hand) return;
  // Hiding never deactivates the element, only its image and animation.
  if (on && !hand->active_self()) hand->SetActive(true);
  if (auto* image = hand->Get<Image>()) image->SetEnabled(on);
  if (auto* animation = hand->Get<Animator>()) animation->SetEnabled(on);
}

bool ScreenHandShowing(Element* hand) {
  auto* image = hand ? hand->Get<Image>() : nullptr;
  // An enabled image under an inactive parent doesn't count as showing, nor does a null hand.
  return image && image->enabled() && hand->ActiveInHierarchy();
}

}  // namespace motos
