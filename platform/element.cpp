/*
 * Keeps the element tree: parents own their children, a paged table maps ids to elements, and
 * components are told when they go live or stop. Structural changes mark the tree through
 * TouchTreeFor. Callbacks go out only while the scene is running, with awoken_ and enable_called_
 * keeping Awake to one call and pairing OnDisable with an earlier OnEnable. Transforms are worked
 * out late: stale values are refreshed from the topmost parent down.
 */
#include "platform/element.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/engine.h"
#include "platform/scene.h"

namespace motos {
namespace detail {
// The high bits of an id pick the page and the low kPageBits pick the slot in it. Growing copies
// only page pointers, so existing pages stay where they are.
void ElementTable::Insert(uint64_t id, Element* e) {
  const uint64_t p = id >> kPageBits;
  if (p >= count_) {
    // With 4 pages, page 4 grows the list to 8 and page 9 grows it to 10; the trailing () nulls
    // the new entries.
    uint64_t n = std::max<uint64_t>(p + 1, count_ * 2);
    auto** grown = new Page*[n]();
    std::copy(pages_, pages_ + count_, grown);
    delete[] pages_;
    pages_ = grown;
    count_ = n;
  }
  if (!pages_[p]) pages_[p] = new Page();
  Page& page = *pages_[p];
  page.slot[id & (kPageSize - 1)] = e;
  ++page.used;
}

// An unknown or already erased id is ignored, so the page's count drops once per filled slot.
void ElementTable::Erase(uint64_t id) {
  const uint64_t p = id >> kPageBits;
  if (p >= count_ || !pages_[p]) return;
  Page& page = *pages_[p];
  Element*& slot = page.slot[id & (kPageSize - 1)];
  if (!slot) return;
  slot = nullptr;
  // A page still being handed out stays; a finished, empty one goes.
  if (--page.used == 0 && p != (g_next >> kPageBits)) {
    delete pages_[p];
    // Nulled so that a later Insert or Erase sees no page here instead of freed memory.
    pages_[p] = nullptr;
  }
}
}  // namespace detail

// Liveness is compared before and after the flag changes, so callbacks follow only a real flip,
// not a flag changed under an inactive element.
void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  bool was = IsLive();
  enabled_ = on;
  if (!drawn_only_) {
    if (element_) element_->TouchRoot();
    else Element::TouchTree();
  }
  bool now = IsLive();
  if (!element_ || !element_->scene() || !element_->scene()->running()) return;
  if (!was && now) {
    if (!awoken_) {
      awoken_ = true;
      Awake();
    }
    // Set before the call, so an OnEnable that switches its own component off still gets the
    // matching OnDisable.
    enable_called_ = true;
    OnEnable();
  } else if (was && !now && enable_called_) {
    enable_called_ = false;
    OnDisable();
  }
}

// Holds the id rather than the pointer; id 0 stands for no element.
ElementRef::ElementRef(Element* e) : id_(e ? e->id() : 0) {}

Element::Element(std::string n) : name(std::move(n)), id_(detail::g_elements.g_next++) { detail::g_elements.Insert(id_, this); }

// Children go first, then components, and the id last, so the table still holds this element while
// their destructors run. Left to the implicit member destruction, both would outlive the table
// entry.
Element::~Element() {
  TouchTreeFor();
  children_.clear();
  components_.clear();
  detail::g_elements.Erase(id_);
}

Element* Element::Child(int i) const {
  if (i < 0 || i >= ChildCount()) return nullptr;
  return children_[i].get();
}

// Takes ownership, appends the child at the end and passes the scene down its subtree. It sends no
// Awake or OnEnable; SetParent does that for a moved element.
Element* Element::AddChild(std::unique_ptr<Element> child) {
  Element* raw = child.get();
  raw->parent_ = this;
  raw->ForceTransformStale();
  raw->SetSceneRecursive(scene_);
  children_.push_back(std::move(child));
  raw->TouchTreeFor();
  return raw;
}

void Element::SetParent(Element* new_parent) {
  if (new_parent == parent_) return;
  for (Element* p = new_parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  Scene* s = scene_;
  // Marks the tree while the old parent is still set; AddChild marks it again under the new one.
  TouchTreeFor();
  std::unique_ptr<Element> self;
  if (parent_) {
    auto& v = parent_->children_;
    auto it = std::find_if(v.begin(), v.end(), [&](auto& u) { return u.get() == this; });
    if (it == v.end()) return;
    self = std::move(*it);
    v.erase(it);
  } else if (s) {
    self = s->Detach(this);
  }
  if (!self) return;
  // Must be read before parent_ is cleared, as the last line compares the state under the old
  // parent with the new one.
  bool was_live = ActiveInHierarchy();
  parent_ = nullptr;
  ForceTransformStale();
  if (new_parent) {
    new_parent->AddChild(std::move(self));
  } else if (s) {
    s->AddRoot(std::move(self));
  }
  ChangeActiveState(was_live, ActiveInHierarchy());
}

// Also returns 0 when the element is in no list, so 0 alone does not prove it is the first.
int Element::SiblingIndex() const {
  const auto* v = parent_ ? &parent_->children_ : (scene_ ? &scene_->roots_ : nullptr);
  if (!v) return 0;
  for (size_t i = 0; i < v->size(); ++i)
    if ((*v)[i].get() == this) return static_cast<int>(i);
  return 0;
}

void Element::SetAsLastSibling() {
  auto* v = parent_ ? &parent_->children_ : (scene_ ? &scene_->roots_ : nullptr);
  if (!v) return;
  if (!v->empty() && v->back().get() == this) return;  // already on top: the tree stays as it is
  auto it = std::find_if(v->begin(), v->end(), [&](auto& u) { return u.get() == this; });
  if (it == v->end()) return;
  // Ownership is moved out first; erasing a slot that still held the pointer would destroy the
  // element.
  auto self = std::move(*it);
  v->erase(it);
  v->push_back(std::move(self));
  TouchTreeFor();
}

// A plain name prefers direct children, then searches deeper, depth first. In a path, all but the
// last name must match direct children: "Panel/Title" needs a child Panel, but Title may lie at
// any depth below it. Among several children named Panel, each is tried in turn.
Element* Element::FindChild(std::string_view path) const {
  auto slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  for (auto& c : children_) {
    if (c->name == head) {
      if (slash == std::string_view::npos) return c.get();
      if (auto* f = c->FindChild(path.substr(slash + 1))) return f;
    }
  }
  if (slash != std::string_view::npos) return nullptr;
  for (auto& c : children_)
    if (auto* f = c->FindChild(path)) return f;
  return nullptr;
}

void Element::SetActive(bool on) {
  if (active_ == on) return;
  bool was = ActiveInHierarchy();
  active_ = on;
  TouchTreeFor();
  ChangeActiveState(was, ActiveInHierarchy());
}

void Element::Wake(const std::vector<Component*>& comps) {
  // Awake first for every component, then enable: Awake may look at its neighbours.
  for (auto* c : comps)
    if (c->enabled_ && !c->awoken_ && c->IsLive()) {
      c->awoken_ = true;
      c->Awake();
    }
  // Conditions are checked again because an Awake above may have switched a component or its
  // element off.
  for (auto* c : comps)
    if (c->enabled_ && !c->enable_called_ && c->IsLive()) {
      c->enable_called_ = true;
      c->OnEnable();
    }
}

void Element::ChangeActiveState(bool was_live, bool now_live) {
  if (was_live == now_live || !scene_ || !scene_->running()) return;
  if (now_live) {
    // Awake first for the whole subtree, then enable.
    std::vector<Component*> comps;
    // The list is complete before any callback runs, so an Awake that adds children does not
    // disturb the walk.
    std::function<void(Element*)> collect = [&](Element* e) {
      if (!e->active_) return;
      for (auto& c : e->components_) comps.push_back(c.get());
      for (auto& ch : e->children_) collect(ch.get());
    };
    collect(this);
    Wake(comps);
  } else {
    // This element's own active flag is not tested, since SetActive has already cleared it when
    // the walk starts.
    std::function<void(Element*)> walk = [&](Element* e) {
      for (auto& c : e->components_)
        if (c->enable_called_) {
          c->enable_called_ = false;
          c->OnDisable();
        }
      for (auto& ch : e->children_)
        if (ch->active_) walk(ch.get());
    };
    walk(this);
  }
}

Component* Element::AttachComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->element_ = this;
  components_.push_back(std::move(c));
  TouchTreeFor();
  if (scene_ && scene_->running() && raw->IsLive()) {
    raw->awoken_ = true;
    raw->Awake();
    // Awake may have switched the component off, in which case OnEnable waits until it is live.
    if (raw->IsLive()) {
      raw->enable_called_ = true;
      raw->OnEnable();
    }
  }
  return raw;
}

void Element::SetSceneRecursive(Scene* s) {
  scene_ = s;
  for (auto& c : children_) c->SetSceneRecursive(s);
}

// An element with neither children nor components also counts.
bool Element::DrawnOnlyLeaf() const {
  if (!children_.empty()) return false;
  for (auto& c : components_)
    if (!c->drawn_only_) return false;
  return true;
}

// Only flags the subtree; nothing is freed here.
void Element::MarkDestroyed() {
  destroyed_ = true;
  TouchTreeFor();
  for (auto& c : children_) c->MarkDestroyed();
}

static Vec2 Rotate(Vec2 v, float deg) {
  float r = deg * 3.14159265358979f / 180.f;
  // Most elements are not turned: cos(±0) is 1 and sin(±0) is r itself, so
  // this is the same arithmetic as below, bit for bit, without the calls.
  if (deg == 0.f) return {v.x - v.y * r, v.x * r + v.y};
  float c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// A parent centred at x 100 with half-width 50 puts anchor 0 at 50, 0.5 at 100 and 1 at 150.
Vec2 Element::UiAnchorPoint() const {
  // The parent's rectangle in screen pixels; a root control's parent is the screen.
  if (parent_ && parent_->is_ui) {
    Rect r = parent_->ScreenRect();
    return {r.cx - r.hw + anchor.x * 2 * r.hw, r.cy - r.hh + anchor.y * 2 * r.hh};
  }
  const Engine& e = Engine::Get();
  return {anchor.x * e.screen_w(), anchor.y * e.screen_h()};
}

Vec3 Element::ScreenPosition() const {
  float s = Engine::Exists() ? Engine::Get().UiScale() : 1.f;
  Vec2 a = UiAnchorPoint();
  Vec2 ps = parent_ && parent_->is_ui ? parent_->LossyScale() : Vec2{1, 1};
  // Local offsets are in reference units: 10 at a UI scale of 2 under a parent scaled by 3 is 60
  // pixels.
  Vec2 l{local_position_.x * s * ps.x, local_position_.y * s * ps.y};
  // A turned control carries its children round its centre (a prize wheel).
  if (parent_ && parent_->is_ui && anchor.x == 0.5f && anchor.y == 0.5f) l = Rotate(l, parent_->Rotation());
  return {a.x + l.x, a.y + l.y, 0};
}

void Element::WorkOutTransform() const {
  // Everything above first: the parent's kept values are then its own.
  if (parent_) parent_->RefreshTransform();
  // Rotation and scale fold from this element upwards, in that order.
  float r = local_rotation_;
  Vec2 s = local_scale_;
  for (Element* p = parent_; p; p = p->parent_) {
    r += p->local_rotation_;
    s.x *= p->local_scale_.x;
    s.y *= p->local_scale_.y;
  }
  world_rotation_ = r;
  world_scale_ = s;
  // Under a parent at (1, 0), scaled by 2 and turned 90 degrees, local (1, 0) becomes (2, 0),
  // turns to (0, 2) and lands at (1, 2).
  if (parent_ && !is_ui && !parent_->is_ui) {
    Vec3 pp = parent_->Position();
    Vec2 ps = parent_->world_scale_;
    Vec2 l = Rotate({local_position_.x * ps.x, local_position_.y * ps.y}, parent_->world_rotation_);
    world_position_ = {pp.x + l.x, pp.y + l.y, pp.z + local_position_.z};
  }
  transform_stale_ = false;
  if (parent_) parent_->child_kept_ = true;
}

// The flag is raised again when a child next works out its transform.
void Element::MarkChildrenStale() {
  child_kept_ = false;
  for (auto& c : children_) c->MarkTransformStale();
}

// Finds the local position that puts the element at p by undoing the placement in reverse:
// subtract the origin, turn back, divide by the scale. The world branch needs a parent.
void Element::SetPlaceUnder(Vec3 p) {
  if (is_ui) {
    float s = Engine::Exists() ? Engine::Get().UiScale() : 1.f;
    Vec2 a = UiAnchorPoint();
    Vec2 ps = parent_ && parent_->is_ui ? parent_->LossyScale() : Vec2{1, 1};
    Vec2 d{p.x - a.x, p.y - a.y};
    if (parent_ && parent_->is_ui && anchor.x == 0.5f && anchor.y == 0.5f) d = Rotate(d, -parent_->Rotation());
    SetLocalPosition({d.x / (s * (ps.x == 0 ? 1 : ps.x)), d.y / (s * (ps.y == 0 ? 1 : ps.y)), local_position_.z});
    return;
  }
  Vec3 pp = parent_->Position();
  Vec2 ps = parent_->LossyScale();
  Vec2 l = Rotate({p.x - pp.x, p.y - pp.y}, -parent_->Rotation());
  // A zero scale cannot be undone, so that coordinate becomes 0; the UI branch divides by 1 in its
  // place.
  SetLocalPosition({ps.x == 0 ? 0 : l.x / ps.x, ps.y == 0 ? 0 : l.y / ps.y, p.z - pp.z});
}


// Half extents stay positive under a mirroring negative scale, and the element's own rotation does
// not widen them.
Rect Element::ScreenRect() const {
  Vec3 c = Position();
  float s = Engine::Exists() ? Engine::Get().UiScale() : 1.f;
  Vec2 ls = LossyScale();
  return {c.x, c.y, std::fabs(size.x * s * ls.x) / 2, std::fabs(size.y * s * ls.y) / 2};
}

// As Rotate, the sine and cosine taken beforehand.
Element::ChildFrame::ChildFrame(const Element* parent) : parent_(parent) {
  // Parent and screen values are taken once here, so a frame does not follow later changes to
  // either.
  s_ = Engine::Exists() ? Engine::Get().UiScale() : 1.f;
  if (Engine::Exists()) {
    sw_ = Engine::Get().screen_w();
    sh_ = Engine::Get().screen_h();
  }
  if (!parent_) return;
  ps_ = parent_->LossyScale();
  rot_ = parent_->Rotation();
  auto turn = [](float deg) {
    Turn t;
    // Kept even for an unturned parent, because the shortcut in Rotate still multiplies by it.
    t.r = deg * 3.14159265358979f / 180.f;
    t.straight = deg == 0.f;
    if (!t.straight) {
      t.c = std::cos(t.r);
      t.s = std::sin(t.r);
    }
    return t;
  };
  turn_ = turn(rot_);
  // The opposite turn, for going from a world or screen offset back to a local one.
  back_ = turn(-rot_);
  if (parent_->is_ui) rect_ = parent_->ScreenRect();
  else pp_ = parent_->Position();
}

}  // namespace motos
