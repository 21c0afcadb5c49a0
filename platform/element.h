// The scene tree: elements with a transform, children and components.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace motos {

class Element;
class Scene;

// Base of everything attached to an element: the screen controls, colliders,
// and the game's behaviours. Engine calls arrive through the virtuals.
class Component {
 public:
  virtual ~Component() = default;
  virtual const char* TypeName() const = 0;

  Element* element() const { return element_; }
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Active in hierarchy and enabled: the engine calls it.
  bool IsLive() const;  // inline, below Element
  // Start has run: fields set up there can be relied on.
  bool started() const { return started_; }

  virtual void Awake() {}
  virtual void Start() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Update() {}
  // Whether Update does anything: false only where it is this empty one
  // (MOTOS_COMPONENT answers for its class), so the frame can skip the call.
  virtual bool OverridesUpdate() const { return true; }
  virtual void OnDestroy() {}
  // Touches on this element's collider.
  virtual void OnPress() {}
  virtual void OnDrag() {}
  virtual void OnRelease() {}
  virtual void OnTap() {}
  // A falling body met a collider (both sides are told).
  virtual void OnCollision(Element* other) {}
  // App events: sent to the background (true) or back (false); quitting.
  virtual void OnApplicationPause(bool paused) {}
  virtual void OnApplicationQuit() {}

  // What the physics step needs to know of a component, set by the two
  // physics types so the step never casts (it runs on every live component
  // every frame).
  enum class EngineKind : uint8_t { kOther, kCollider, kBody };

 protected:
  EngineKind engine_kind_ = EngineKind::kOther;
  // Only drawn: no Start, no Update, no physics. The engine's lists leave
  // such components out, so an element holding nothing else (a particle)
  // comes and goes without the lists being collected again.
  bool drawn_only_ = false;
  // An Update with nothing to do until something wakes it (a particle
  // system waiting for a Play): the frame skips the call.
  void SetResting(bool on) { skip_update_ = on ? (skip_update_ | kResting) : (skip_update_ & ~kResting); }

 private:
  friend class Element;
  friend class Engine;
  friend class Scene;
  // Why the frame skips this component's Update, in one byte the frame reads.
  static constexpr uint8_t kNotStarted = 1, kResting = 2;
  Element* element_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enable_called_ = false;
  uint8_t skip_update_ = kNotStarted;
};

// The engine kind that marks class T and the classes derived from it, for
// the physics types (platform/physics.h): Element::Get<T> then compares a
// byte instead of casting. kOther for every other class.
template <class T>
inline constexpr Component::EngineKind kEngineKindOf = Component::EngineKind::kOther;

namespace detail {
// Element by object number. Numbers are handed out in order and never
// reused, so the table is pages of consecutive numbers; a page whose
// elements are all gone is freed. A look-up is two array reads, inline
// (every ElementRef goes through it, many times a frame). Nothing in it has
// a destructor, so elements that outlive it at exit still find it.
class ElementTable {
 public:
  static constexpr uint64_t kPageBits = 10;
  static constexpr uint64_t kPageSize = uint64_t{1} << kPageBits;

  void Insert(uint64_t id, Element* e);
  void Erase(uint64_t id);
  Element* Find(uint64_t id) const {
    const uint64_t p = id >> kPageBits;
    if (p >= count_) return nullptr;
    const Page* page = pages_[p];
    return page ? page->slot[id & (kPageSize - 1)] : nullptr;
  }
  uint64_t g_next = 1;

 private:
  struct Page {
    Element* slot[kPageSize] = {};
    uint32_t used = 0;
  };
  Page** pages_ = nullptr;
  uint64_t count_ = 0;
};
inline constinit ElementTable g_elements;
}  // namespace detail

// A weak reference to an element by its object number; Get() is null once it is gone.
class ElementRef {
 public:
  ElementRef() = default;
  ElementRef(Element* e);  // NOLINT(google-explicit-constructor)
  Element* Get() const { return id_ ? detail::g_elements.Find(id_) : nullptr; }
  Element* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  uint64_t id() const { return id_; }
  bool operator==(const ElementRef& o) const { return id_ == o.id_; }

 private:
  uint64_t id_ = 0;
};

class Element {
 public:
  explicit Element(std::string name);
  ~Element();
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  // The engine's object number, unique in the process and never 0.
  uint64_t id() const { return id_; }
  static Element* ById(uint64_t id) { return detail::g_elements.Find(id); }

  std::string name;
  std::string tag;
  int layer = 0;

  // Transform. World elements: units of the world. Screen controls: reference
  // pixels from the anchor point inside the parent's rectangle. Set through
  // the setters, so the world transform worked out from it stays right.
  const Vec3& local_position() const { return local_position_; }
  float local_rotation() const { return local_rotation_; }  // degrees about z
  const Vec2& local_scale() const { return local_scale_; }
  void SetLocalPosition(Vec3 p) {
    local_position_ = p;
    MarkTransformStale();
  }
  void SetLocalRotation(float degrees) {
    local_rotation_ = degrees;
    MarkTransformStale();
  }
  void SetLocalScale(Vec2 s) {
    local_scale_ = s;
    MarkTransformStale();
  }
  void MoveLocalY(float dy) {
    local_position_.y += dy;
    MarkTransformStale();
  }

  // Screen-control layout (is_ui): anchor inside the parent rect (0..1) and size in reference pixels.
  // is_ui is set when the element is made, before anything reads its place.
  bool is_ui = false;
  Vec2 anchor{0.5f, 0.5f};
  Vec2 size{100, 100};

  // Hierarchy.
  Element* parent() const { return parent_; }
  int ChildCount() const { return static_cast<int>(children_.size()); }
  Element* Child(int i) const;
  const std::vector<std::unique_ptr<Element>>& children() const { return children_; }
  // Moves this element under a new parent (nullptr: a root of its scene).
  void SetParent(Element* new_parent);
  Element* AddChild(std::unique_ptr<Element> child);
  int SiblingIndex() const;
  void SetAsLastSibling();
  // A descendant by name, hidden ones included ("a/b" walks a path).
  Element* FindChild(std::string_view name_or_path) const;
  Scene* scene() const { return scene_; }

  // Shown / hidden.
  bool active_self() const { return active_; }
  bool ActiveInHierarchy() const {
    for (const Element* e = this; e; e = e->parent_)
      if (!e->active_) return false;
    return true;
  }
  void SetActive(bool on);
  bool destroyed() const { return destroyed_; }

  // Bumped by every change of what the engine's per-frame walks see: shown
  // and enabled flags, children, components, removal. The engine keeps its
  // list of live components while this stays the same.
  static uint64_t TreeVersion() { return tree_version_; }
  // Bumped by those changes and by the drawn-only leaves' too: a search by
  // name and shown flag gives the same answer while this stays the same.
  static uint64_t ShapeVersion() { return shape_version_; }
  static void TouchTree() {
    ++tree_version_;
    ++shape_version_;
  }
  // TouchTree for a change of this element alone; nothing to tell the
  // engine's walks when it holds only drawn components and no children.
  void TouchTreeFor() const {
    if (DrawnOnlyLeaf()) ++shape_version_;
    else TouchRoot();
  }
  // TouchTree, and the root above this element (itself for a root) marks
  // the change, so the engine collects again only the roots that changed.
  void TouchRoot() const {
    ++tree_version_;
    ++shape_version_;
    const Element* r = this;
    while (r->parent_) r = r->parent_;
    r->root_touched_ = tree_version_;
  }
  // For a root: the tree version of the last change anywhere in its subtree.
  uint64_t RootTouched() const { return root_touched_; }
  bool DrawnOnlyLeaf() const;

  // Components.
  template <class T>
  T* Get() const {
    if constexpr (kEngineKindOf<T> != Component::EngineKind::kOther) {
      for (auto& c : components_)
        if (c->engine_kind_ == kEngineKindOf<T>) return static_cast<T*>(c.get());
    } else {
      for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetAll() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  template <class T>
  T* GetInChildren(bool include_hidden = false) const {
    if (!include_hidden && !ActiveInHierarchy()) return nullptr;
    if (auto* t = Get<T>()) return t;
    for (auto& ch : children_)
      if (include_hidden || ch->active_self())
        if (auto* t = ch->GetInChildren<T>(include_hidden)) return t;
    return nullptr;
  }
  template <class T>
  void GetAllInChildren(std::vector<T*>& out, bool include_hidden = false) const {
    if (!include_hidden && !ActiveInHierarchy()) return;
    for (auto* t : GetAll<T>()) out.push_back(t);
    for (auto& ch : children_)
      if (include_hidden || ch->active_self()) ch->GetAllInChildren<T>(out, include_hidden);
  }
  template <class T, class... Args>
  T* Add(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AttachComponent(std::move(c));
    return raw;
  }
  Component* AttachComponent(std::unique_ptr<Component> c);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // World position (world elements) or screen position in pixels, origin at the
  // bottom left (screen controls).
  Vec3 Position() const {
    if (is_ui) return ScreenPosition();
    if (!parent_ || parent_->is_ui) return local_position_;
    RefreshTransform();
    return world_position_;
  }
  // A world root's (a rider's) place is its own: inline, the rest out of line.
  void SetPosition(Vec3 p) {
    if (!is_ui && (!parent_ || parent_->is_ui)) SetLocalPosition(p);
    else SetPlaceUnder(p);
  }
  float Rotation() const {
    RefreshTransform();
    return world_rotation_;
  }
  Vec2 LossyScale() const {
    RefreshTransform();
    return world_scale_;
  }
  // Screen controls: the rectangle in screen pixels (origin bottom left).
  Rect ScreenRect() const;

  // The parent's share of Position() and SetPosition(), worked out once for
  // many children of one parent (a particle system's particles). The same
  // arithmetic, so the same bits, while nothing from the parent up moves.
  class ChildFrame {
   public:
    explicit ChildFrame(const Element* parent);
    const Element* parent() const { return parent_; }
    // Inline: a particle system calls both for each particle and frame.
    [[gnu::always_inline]] inline Vec3 PositionOf(const Element& child) const;
    [[gnu::always_inline]] inline void SetPositionOf(Element& child, Vec3 p) const;

   private:
    inline Vec2 AnchorPoint(const Element& child) const;
    const Element* parent_;
    int sw_ = 0, sh_ = 0;  // the screen's size in pixels
    float s_ = 1;       // the screen's scale
    Vec2 ps_{1, 1};     // the parent's lossy scale
    float rot_ = 0;     // the parent's rotation
    // Rotate(v, rot_) and Rotate(v, -rot_) with their sine and cosine worked out once.
    struct Turn {
      float r = 0, c = 1, s = 0;
      bool straight = true;
      Vec2 Of(Vec2 v) const {
        if (straight) return {v.x - v.y * r, v.x * r + v.y};
        return {v.x * c - v.y * s, v.x * s + v.y * c};
      }
    } turn_, back_;
    Rect rect_{};       // a screen parent's rectangle
    Vec3 pp_{};         // a world parent's position
  };
  bool IsScreenControl() const { return is_ui; }

 private:
  friend class Scene;
  friend class Engine;
  void SetSceneRecursive(Scene* s);
  // SetPosition of a screen control or a world element under a world parent.
  void SetPlaceUnder(Vec3 p);
  void ChangeActiveState(bool was_live, bool now_live);
  // Awake, then enable, each component that is live and not yet so.
  static void Wake(const std::vector<Component*>& comps);
  void MarkDestroyed();
  // The reference-pixel rectangle of this screen control, centre in screen pixels.
  Vec2 UiAnchorPoint() const;
  Vec3 ScreenPosition() const;
  // The world transform is kept until this element or one above it changes
  // its own. Stale reaches every descendant, so a kept one is kept all the
  // way up, and marking stops at an element already stale. It skips the
  // children too while none of them has kept one since (a rider's flame,
  // disc and exhaust, read only when drawn).
  void MarkTransformStale() {
    if (transform_stale_) return;
    transform_stale_ = true;
    if (child_kept_) MarkChildrenStale();
  }
  void MarkChildrenStale();
  // A moved subtree: stale whatever it was.
  void ForceTransformStale() {
    transform_stale_ = false;
    MarkTransformStale();
  }
  void RefreshTransform() const {
    if (transform_stale_) WorkOutTransform();
  }
  void WorkOutTransform() const;

  inline static uint64_t tree_version_ = 0;
  inline static uint64_t shape_version_ = 0;
  Vec3 local_position_;
  float local_rotation_ = 0;
  Vec2 local_scale_{1, 1};
  // Kept world transform (see MarkTransformStale): the same arithmetic as
  // working it out on every read, so the same bits.
  mutable Vec3 world_position_;
  mutable float world_rotation_ = 0;
  mutable Vec2 world_scale_{1, 1};
  mutable bool transform_stale_ = true;
  // Some child has kept its world transform since this one was last marked.
  mutable bool child_kept_ = false;
  mutable uint64_t root_touched_ = 0;
  uint64_t id_;
  Element* parent_ = nullptr;
  Scene* scene_ = nullptr;
  bool active_ = true;
  bool destroyed_ = false;
  std::vector<std::unique_ptr<Element>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

inline bool Component::IsLive() const { return enabled_ && element_ && element_->ActiveInHierarchy(); }

// As UiAnchorPoint.
Vec2 Element::ChildFrame::AnchorPoint(const Element& c) const {
  if (parent_ && parent_->is_ui)
    return {rect_.cx - rect_.hw + c.anchor.x * 2 * rect_.hw, rect_.cy - rect_.hh + c.anchor.y * 2 * rect_.hh};
  return {c.anchor.x * sw_, c.anchor.y * sh_};
}

// As Position, with the parent's values worked out beforehand.
Vec3 Element::ChildFrame::PositionOf(const Element& c) const {
  const bool ui_parent = parent_ && parent_->is_ui;
  if (c.is_ui) {
    Vec2 a = AnchorPoint(c);
    Vec2 ps = ui_parent ? ps_ : Vec2{1, 1};
    Vec2 l{c.local_position().x * s_ * ps.x, c.local_position().y * s_ * ps.y};
    if (ui_parent && c.anchor.x == 0.5f && c.anchor.y == 0.5f) l = turn_.Of(l);
    return {a.x + l.x, a.y + l.y, 0};
  }
  if (!parent_ || ui_parent) return c.local_position();
  Vec2 l = turn_.Of({c.local_position().x * ps_.x, c.local_position().y * ps_.y});
  return {pp_.x + l.x, pp_.y + l.y, pp_.z + c.local_position().z};
}

// As SetPosition.
void Element::ChildFrame::SetPositionOf(Element& c, Vec3 p) const {
  const bool ui_parent = parent_ && parent_->is_ui;
  if (c.is_ui) {
    Vec2 a = AnchorPoint(c);
    Vec2 ps = ui_parent ? ps_ : Vec2{1, 1};
    Vec2 d{p.x - a.x, p.y - a.y};
    if (ui_parent && c.anchor.x == 0.5f && c.anchor.y == 0.5f) d = back_.Of(d);
    c.SetLocalPosition({d.x / (s_ * (ps.x == 0 ? 1 : ps.x)), d.y / (s_ * (ps.y == 0 ? 1 : ps.y)),
                        c.local_position().z});
    return;
  }
  if (!parent_ || ui_parent) {
    c.SetLocalPosition(p);
    return;
  }
  Vec2 l = back_.Of({p.x - pp_.x, p.y - pp_.y});
  c.SetLocalPosition({ps_.x == 0 ? 0 : l.x / ps_.x, ps_.y == 0 ? 0 : l.y / ps_.y, p.z - pp_.z});
}

}  // namespace motos
