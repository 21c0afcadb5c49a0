/*
 * Owns a tree of elements through its root list, searches it by name and removes elements in two
 * steps. Destroy only marks and queues an element; FlushDestroyed later calls its components'
 * hooks, takes it out of the tree and frees it. Name searches skip marked elements in the
 * meantime.
 */
#include "platform/scene.h"

#include <algorithm>
#include <functional>

#include "platform/engine.h"

namespace motos {

Scene::Scene(std::string name) : name_(std::move(name)) {}
Scene::~Scene() {
  running_ = false;
  Element::TouchTree();
  // Cleared here, while the scene's other members still exist.
  roots_.clear();
}

Element* Scene::AddRoot(std::unique_ptr<Element> e) {
  Element* raw = e.get();
  raw->parent_ = nullptr;
  raw->ForceTransformStale();
  raw->SetSceneRecursive(this);
  roots_.push_back(std::move(e));
  Element::TouchTree();
  return raw;
}

// Looks among the roots only, so a child element gives null. The caller owns what is returned.
std::unique_ptr<Element> Scene::Detach(Element* e) {
  auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& u) { return u.get() == e; });
  if (it == roots_.end()) return nullptr;
  auto out = std::move(*it);
  roots_.erase(it);
  Element::TouchTree();
  return out;
}

namespace {
// Depth first, a parent before its children. Without hidden_too an inactive element hides its
// whole subtree; a destroyed one is passed over, but its children are still searched.
Element* FindIn(Element* e, std::string_view name, bool hidden_too) {
  if (!hidden_too && !e->active_self()) return nullptr;
  if (e->name == name && !e->destroyed()) return e;
  for (auto& c : e->children())
    if (auto* f = FindIn(c.get(), name, hidden_too)) return f;
  return nullptr;
}
void WalkIn(Element* e, const std::function<void(Element*)>& fn) {
  fn(e);
  // Goes by index and reads the size anew, so fn may add children without breaking the loop.
  for (size_t i = 0; i < e->children().size(); ++i) WalkIn(e->children()[i].get(), fn);
}
}  // namespace

Element* Scene::Find(std::string_view name) const {
  for (auto& r : roots_)
    if (auto* f = FindIn(r.get(), name, false)) return f;
  return nullptr;
}

Element* Scene::FindAmongAll(std::string_view name) const {
  for (auto& r : roots_)
    if (auto* f = FindIn(r.get(), name, true)) return f;
  return nullptr;
}

std::vector<Element*> Scene::FindAllNamed(std::string_view name) const {
  std::vector<Element*> out;
  Walk([&](Element* e) {
    if (e->name == name && !e->destroyed()) out.push_back(e);
  });
  return out;
}

void Scene::Walk(const std::function<void(Element*)>& fn) const {
  for (size_t i = 0; i < roots_.size(); ++i) WalkIn(roots_[i].get(), fn);
}

void Scene::Destroy(Element* e) {
  if (!e || e->destroyed()) return;
  e->MarkDestroyed();
  pending_.push_back(ElementRef(e));
}

void Scene::FlushDestroyed() {
  // OnDisable and OnDestroy may destroy more elements; those land in the emptied pending_ and are
  // handled in the next pass.
  while (!pending_.empty()) {
    auto batch = std::move(pending_);
    pending_.clear();
    for (auto& ref : batch) {
      Element* e = ref.Get();
      if (!e) continue;
      // Engine calls first (disable, destroy), routines stop, then the memory goes.
      std::vector<Component*> comps;
      std::function<void(Element*)> collect = [&](Element* x) {
        for (auto& c : x->components_) comps.push_back(c.get());
        for (auto& ch : x->children_) collect(ch.get());
      };
      collect(e);
      bool engine = Engine::Exists() && running_;
      for (auto* c : comps) {
        if (c->enable_called_) {
          c->enable_called_ = false;
          c->OnDisable();
        }
        if (c->awoken_) c->OnDestroy();
        if (engine) Engine::Get().StopRoutines(c);
      }
      // Holds the subtree until the end of this turn, so it is freed only after it has left the
      // tree.
      std::unique_ptr<Element> owned;
      if (Element* p = e->parent_) {
        auto& v = p->children_;
        auto it = std::find_if(v.begin(), v.end(), [&](auto& u) { return u.get() == e; });
        if (it != v.end()) {
          owned = std::move(*it);
          v.erase(it);
          p->TouchRoot();
        }
      } else {
        owned = Detach(e);
      }
    }
  }
}

}  // namespace motos
