/*
 * Helpers that panels call as they open, close or pay out: they test the screen's shape, move the
 * tutorial layer aside and back, and drive the screw particles. WideScreenFit and
 * DialogueLayerAside keep state between calls, so each panel holds its own instance, and Restore
 * undoes only what Hide put away.
 */
#include "shop/panel_support.h"

#include <algorithm>

#include "ui/popup_text.h"
#include "core/management_app.h"
#include "platform/controls.h"
#include "platform/particles.h"

namespace motos {

bool IsWidePanelScreen() {
  return static_cast<float>(E().screen_w()) / static_cast<float>(E().screen_h()) >= 0.68f;
}

bool WideScreenFit::Begin(Element* panel) {
  const bool wide = IsWidePanelScreen();
  if (!panel || (fitted_ && wide == wide_)) return false;
  if (!fitted_) {
    // Records the whole subtree, the panel included, before the caller moves anything; later
    // changes of shape start again from these values.
    std::vector<Element*> stack{panel};
    while (!stack.empty()) {
      Element* e = stack.back();
      stack.pop_back();
      layout_.push_back({ElementRef(e), e->local_position(), e->local_scale(), e->anchor, e->size});
      for (auto& c : e->children()) stack.push_back(c.get());
    }
  } else {
    for (const Entry& k : layout_)
      if (Element* e = k.e.Get()) {
        e->SetLocalPosition(k.pos);
        e->SetLocalScale(k.scale);
        e->anchor = k.anchor;
        e->size = k.size;
      }
  }
  fitted_ = true;
  wide_ = wide;
  // Back on a narrow screen the layout is restored and false is returned, so the caller moves
  // nothing: 768 x 1024 is 0.75 and wide, 1080 x 1920 is 0.5625 and narrow.
  return wide;
}

void DialogueLayerAside::Hide(Element* own_dialogue, Element* layer) {
  if (own_dialogue && own_dialogue->ActiveInHierarchy()) {
    own_dialogue->SetActive(false);
    if (own_dialogue->parent()) own_dialogue->parent()->SetActive(false);
  } else if (layer && layer->ActiveInHierarchy()) {
    layer->SetActive(false);
    hidden_ = true;
  }
}

bool OpenRewardPanel(Element* e) {
  auto* a = e->Get<Animator>();
  if (!e->active_self()) {
    if (a)
      a->Open();
    else
      e->SetActive(true);
    return false;
  }
  if (a && !a->GetBool("opened")) {
    a->Open();
    return true;
  }
  return false;
}

void DialogueLayerAside::Restore(Element* layer) {
  // A layer that was already off when the panel opened must stay off.
  if (!hidden_) return;
  hidden_ = false;
  if (layer) layer->SetActive(true);
}

void SendScrewsFlying(Element* p, int amount, int max_flying) {
  auto* ps = p ? p->Get<ParticleSystem>() : nullptr;
  if (!ps) {
    if (ManagementApp* a = FindManagementApp()) a->DisplayScrews(0);
    return;
  }
  ps->max_particles = std::min(amount, max_flying);
  if (auto* counted = p->Get<ManagementParticle>()) {
    // The counter counts them up one by one as they arrive.
    counted->amount = amount;
    counted->less_amount = 1;
    counted->counter = ManagementParticle::kScrewsCounter;
  } else {
    ps->on_done = [] {
      if (ManagementApp* a = FindManagementApp()) a->DisplayScrews(0);
    };
  }
  ps->Play();
}

}  // namespace motos
