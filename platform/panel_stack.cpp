/*
 * Works out which panels are shown, in which order they opened and how the UI is layered, from the
 * animators registered through Track(). ShownAnimators() filters and sorts that set afresh on each
 * call; Shown(), Top() and CloseTop() build on it, and Current() turns it into the passes that
 * UiDrawOrder() walks. The set holds bare pointers, so an animator has to be untracked before it
 * is destroyed.
 */
#include "platform/panel_stack.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "platform/controls.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace motos {

namespace {

std::unordered_set<Animator*>& Live() {
  static std::unordered_set<Animator*> live;
  return live;
}

long long g_stamp = 0;

bool IsShownPanel(Animator* a) {
  Element* e = a->element();
  return a->kind == "panel" && a->enabled() && e && e->is_ui && !e->destroyed() && e->ActiveInHierarchy() &&
         a->Covering();
}

// An animator without an "opened" flag counts as opened.
bool IsOpened(Animator* a) {
  auto it = a->flags.find("opened");
  return it == a->flags.end() || it->second;
}

std::vector<Animator*> ShownAnimators() {
  std::vector<Animator*> out;
  for (Animator* a : Live())
    if (IsShownPanel(a)) out.push_back(a);
  // Oldest first, so the topmost panel is last. Equal stamps fall back to the element id, since
  // the hash set has no order to rely on.
  std::sort(out.begin(), out.end(), [](Animator* x, Animator* y) {
    if (x->open_stamp != y->open_stamp) return x->open_stamp < y->open_stamp;
    return x->element()->id() < y->element()->id();
  });
  // One element with two panel animators counts once.
  out.erase(std::unique(out.begin(), out.end(),
                        [](Animator* x, Animator* y) { return x->element() == y->element(); }),
            out.end());
  return out;
}

Element* RootOf(Element* e) {
  while (e->parent()) e = e->parent();
  return e;
}

bool IsPanel(const Element* e) {
  for (auto* a : e->GetAll<Animator>())
    if (a->kind == "panel") return true;
  return false;
}

// Searches depth first and skips inactive branches. An element whose name matches but whose button
// is missing or disabled does not end the search: its children are still tried.
Element* FindClose(Element* e, Element* panel) {
  if (!e->active_self() || e->destroyed()) return nullptr;
  // A panel inside this one closes on its own.
  if (e != panel && IsPanel(e)) return nullptr;
  if (e->name.find("Cerrar") != std::string::npos)
    if (auto* b = e->Get<Button>(); b && b->enabled() && b->interactable) return e;
  for (auto& c : e->children())
    if (Element* f = FindClose(c.get(), panel)) return f;
  return nullptr;
}

}  // namespace

long long PanelStack::NextOpenStamp() { return ++g_stamp; }

void PanelStack::Track(Animator* a, bool live) {
  if (live)
    Live().insert(a);
  else
    Live().erase(a);
}

std::vector<Element*> PanelStack::Shown() {
  std::vector<Element*> out;
  for (Animator* a : ShownAnimators()) out.push_back(a->element());
  return out;
}

Element* PanelStack::Top() {
  auto shown = ShownAnimators();
  // A panel with "opened" set to false can still be covering the screen; it is passed over, and
  // the next one below is the top.
  for (auto it = shown.rbegin(); it != shown.rend(); ++it)
    if (IsOpened(*it)) return (*it)->element();
  return nullptr;
}

Element* PanelStack::CloseControl(Element* panel) { return panel ? FindClose(panel, panel) : nullptr; }

bool PanelStack::CloseTop() {
  Element* top = Top();
  if (!top) return false;
  Element* close = CloseControl(top);
  if (!close) {
    Log("back key: panel " + top->name + " has no close control");
    return false;
  }
  Log("back key: closing " + top->name);
  // FindClose() returns only elements with a Button, so the pointer needs no test.
  return close->Get<Button>()->Click();
}

bool PanelStack::Layers::Deferred(const Element* e) const {
  return std::find(deferred.begin(), deferred.end(), e) != deferred.end();
}

bool PanelStack::Layers::InPanel(const Element* e) const {
  for (; e; e = e->parent())
    if (Deferred(e)) return true;
  return false;
}

PanelStack::Layers PanelStack::Current() {
  Layers l;
  std::vector<Element*> shown = Shown();
  // Panels inside another shown panel are drawn with it.
  for (Element* p : shown) {
    bool inner = false;
    for (Element* a = p->parent(); a && !inner; a = a->parent())
      inner = std::find(shown.begin(), shown.end(), a) != shown.end();
    if (!inner) l.deferred.push_back(p);
  }
  if (!Engine::Exists() || !Engine::Get().scene()) return l;
  // Each root is followed by its own panels in opening order: roots A and B with panel P under A
  // give the passes A, P, B.
  for (auto& r : Engine::Get().scene()->roots()) {
    l.passes.push_back({r.get()});
    for (Element* p : l.deferred)
      if (RootOf(p) == r.get()) l.passes.push_back({p});
  }
  return l;
}

std::vector<Element*> PanelStack::UiDrawOrder() {
  std::vector<Element*> out;
  Layers l = Current();
  std::function<void(Element*, Element*)> walk = [&](Element* e, Element* root) {
    if (!e->active_self() || e->destroyed()) return;
    // A deferred panel has a pass of its own, so other passes stop at it; without this it would be
    // listed twice. The test against root lets its own pass begin.
    if (e != root && l.Deferred(e)) return;
    if (e->is_ui) {
      auto* img = e->Get<Image>();
      auto* txt = e->Get<Text>();
      if ((img && img->enabled()) || (txt && txt->enabled())) out.push_back(e);
    }
    for (auto& c : e->children()) walk(c.get(), root);
  };
  for (const Pass& p : l.passes) walk(p.root, p.root);
  return out;
}

}  // namespace motos
