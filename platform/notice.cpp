/*
 * Puts a message on a notice element and hides it again after a delay. Say() searches the shown
 * panels from the topmost down, then tries the element "Notice_Main"; Show() writes the text and
 * starts HideLater(), which clears it.
 */
#include "platform/notice.h"

#include <functional>

#include "platform/controls.h"
#include "platform/panel_stack.h"

namespace motos {

MOTOS_REGISTER(Notice) { t.Field("seconds", &Notice::seconds); }

void Notice::Show(const std::string& message) {
  Element* e = element();
  if (!e) return;
  message_ = message;
  e->SetActive(true);
  if (auto* t = e->GetInChildren<Text>(true)) t->text = message;
  if (auto* an = e->Get<Animator>()) an->phase = 0;
  StopAllRoutines();
  // The routine keeps the serial of its own message, so a timer left from message 1 finds serial_
  // at 2 and leaves message 2 on screen.
  StartRoutine(HideLater(++serial_));
}

// Searches depth first, the notice's own element before its children, and gives the first that has
// a Text.
Element* Notice::TextElement() const {
  std::function<Element*(Element*)> find = [&](Element* e) -> Element* {
    if (e->Get<Text>()) return e;
    for (auto& c : e->children())
      if (Element* t = find(c.get())) return t;
    return nullptr;
  };
  return element() ? find(element()) : nullptr;
}

Routine Notice::HideLater(long long serial) {
  co_await WaitRealtime(seconds);
  if (serial == serial_) {
    message_.clear();
    element()->SetActive(false);
  }
}

Element* Notice::Say(const std::string& message) {
  std::function<Notice*(Element*)> find = [&](Element* e) -> Notice* {
    if (auto* n = e->Get<Notice>()) return n;
    for (auto& c : e->children())
      if (Notice* n = find(c.get())) return n;
    return nullptr;
  };
  Log("notice: " + message);
  std::vector<Element*> shown = PanelStack::Shown();
  for (auto it = shown.rbegin(); it != shown.rend(); ++it)
    if (Notice* n = find(*it)) {
      n->Show(message);
      return n->TextElement();
    }
  if (Element* main = Engine::Get().FindAmongAll("Notice_Main"))
    if (auto* n = main->Get<Notice>()) {
      n->Show(message);
      return n->TextElement();
    }
  return nullptr;
}

}  // namespace motos
