#include "platform/engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "platform/analytics.h"
#include "platform/backend.h"
#include "platform/component_kinds.h"
#include "platform/controls.h"
#include "platform/device.h"
#include "platform/drawn_shape.h"
#include "platform/fixed_step.h"
#include "platform/input_script.h"
#include "platform/log.h"
#include "platform/panel_stack.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/scene_file.h"
#include "platform/scene_loader.h"

namespace motos {

// A press on a scroll view turns into a scroll once the finger has moved this
// far (screen pixels); less is a tap on what lies under it.
constexpr float kScrollSlopPixels = 12;

using detail::g_engine;

Engine::Engine(EngineOptions opts)
    : opts_(std::move(opts)), screen_w_(opts_.screen_w), screen_h_(opts_.screen_h) {
  g_engine = this;
  if (opts_.data_root.empty()) opts_.data_root = MOTOS_DATA_DIR;
  rng_.seed(opts_.seed_given ? opts_.seed : std::random_device{}());
  loader_ = std::make_unique<SceneLoader>(*this);
  null_audio_ = std::make_unique<AudioOut>();
  analytics_ = std::make_unique<Analytics>(opts_.data_dir.empty() ? "" : UserPath("analytics.jsonl"));
  device_ = std::make_unique<Device>(opts_.device);
}

Engine::~Engine() {
  if (scene_) {
    scene_->running_ = false;
    scene_.reset();
  }
  next_scene_.reset();
  tasks_.clear();
  loader_.reset();
  if (g_engine == this) g_engine = nullptr;
}


void Engine::SetScreenSize(int w, int h) {
  screen_w_ = std::max(1, w);
  screen_h_ = std::max(1, h);
  // The screen's canvases take the new size at once, so whatever lays itself
  // out against them this frame sees the screen as a start at this size does.
  if (scene_)
    scene_->Walk([](Element* e) {
      if (e->destroyed()) return;
      for (auto* c : e->GetAll<Canvas>()) c->Fit();
    });
}


Camera* Engine::MainCamera() const {
  if (!scene_) return nullptr;
  // Asked for by every world/screen conversion (each flying coin, each
  // frame): the search by name runs again only when the tree has changed.
  if (camera_version_ == Element::TreeVersion() && camera_generation_ == scene_generation_ && camera_ &&
      camera_->element()->name == "Main Camera")
    return camera_;
  camera_ = nullptr;
  if (Element* e = scene_->Find("Main Camera"))
    if (auto* c = e->Get<Camera>()) {
      camera_ = c;
      camera_version_ = Element::TreeVersion();
      camera_generation_ = scene_generation_;
      return c;
    }
  Camera* best = nullptr;
  scene_->Walk([&](Element* e) {
    if (best || !e->ActiveInHierarchy()) return;
    if (auto* c = e->Get<Camera>())
      if (c->culling_mask != 0) best = c;
  });
  return best;
}

Vec2 Engine::WorldToScreen(Vec3 w) const {
  Camera* cam = MainCamera();
  float half = cam ? cam->HalfHeight(screen_w_, screen_h_) : 5.f;
  Vec3 c = cam ? cam->element()->Position() : Vec3{};
  float ppu = screen_h_ / (2 * half);
  return {(w.x - c.x) * ppu + screen_w_ / 2.f, (w.y - c.y) * ppu + screen_h_ / 2.f};
}

Vec3 Engine::ScreenToWorld(Vec2 s) const {
  Camera* cam = MainCamera();
  float half = cam ? cam->HalfHeight(screen_w_, screen_h_) : 5.f;
  Vec3 c = cam ? cam->element()->Position() : Vec3{};
  float ppu = screen_h_ / (2 * half);
  return {(s.x - screen_w_ / 2.f) / ppu + c.x, (s.y - screen_h_ / 2.f) / ppu + c.y, 0};
}

bool Engine::LoadScene(const std::string& name, std::string* error) {
  std::string err;
  auto s = LoadSceneFile(DataPath("scenes/" + name + ".json"), &err);
  if (!s) {
    Log(err);
    if (error) *error = err;
    return false;
  }
  if (!scene_) {
    RunScene(std::move(s));
  } else {
    next_scene_ = std::move(s);
  }
  return true;
}

void Engine::KeepAcrossScenes(Element* e) {
  if (!e) return;
  while (e->parent()) e = e->parent();
  for (auto& k : kept_)
    if (k.Get() == e) return;
  kept_.push_back(ElementRef(e));
}

void Engine::RunScene(std::unique_ptr<Scene> s) {
  std::vector<std::unique_ptr<Element>> kept;
  if (scene_) {
    for (auto& ref : kept_) {
      Element* k = ref.Get();
      if (k && !k->destroyed() && !k->parent() && k->scene() == scene_.get())
        if (auto owned = scene_->Detach(k)) kept.push_back(std::move(owned));
    }
    // The old scene goes whole: every element is removed as at the end of a frame.
    for (auto& r : scene_->roots()) scene_->Destroy(r.get());
    scene_->FlushDestroyed();
    scene_->running_ = false;
    scene_.reset();
  }
  world_pressed_ = ElementRef();
  ui_pressed_ = ElementRef();
  ui_scroll_ = ElementRef();
  contacts_.clear();
  scene_ = std::move(s);
  ++scene_generation_;
  scene_->running_ = true;
  // Kept elements are awake already; they go on where they were.
  for (auto& k : kept) scene_->AddRoot(std::move(k));
  kept_.erase(std::remove_if(kept_.begin(), kept_.end(), [](const ElementRef& r) { return !r; }), kept_.end());
  std::vector<Component*> comps;
  scene_->Walk([&](Element* e) {
    if (!e->ActiveInHierarchy()) return;
    for (auto& c : e->components()) comps.push_back(c.get());
  });
  Element::Wake(comps);
}

Element* Engine::Find(std::string_view name) const { return scene_ ? scene_->Find(name) : nullptr; }
Element* Engine::FindAmongAll(std::string_view name) const { return scene_ ? scene_->FindAmongAll(name) : nullptr; }
std::vector<Element*> Engine::FindAllNamed(std::string_view name) const {
  return scene_ ? scene_->FindAllNamed(name) : std::vector<Element*>{};
}
void Engine::Destroy(Element* e) {
  if (e && e->scene()) e->scene()->Destroy(e);
}

Element* Engine::Instantiate(const std::string& path, Element* parent, std::string* error) {
  // Copied from the template's prototype where it has one: the same tree
  // as building it from the file, without reading the file's text again.
  if (std::unique_ptr<Element> e = CopyTemplate(path)) {
    auto slash = path.rfind('/');
    e->name = (slash == std::string::npos ? path : path.substr(slash + 1)) + "(Clone)";
    return Adopt(std::move(e), parent);
  }
  std::string err;
  const Json* t = FindTemplate(path, &err);
  if (!t) {
    Log(err);
    if (error) *error = err;
    return nullptr;
  }
  try {
    LoadContext ctx;
    auto e = BuildElement(*t, ctx, "templates/" + path + ".json");
    auto slash = path.rfind('/');
    e->name = (slash == std::string::npos ? path : path.substr(slash + 1)) + "(Clone)";
    ctx.built.push_back(e.get());
    ResolveRefs(ctx, scene_.get(), "templates/" + path + ".json");
    return Adopt(std::move(e), parent);
  } catch (const LoadError& ex) {
    Log(ex.what());
    if (error) *error = ex.what();
    return nullptr;
  }
}

Element* Engine::Clone(Element* original, Element* parent) {
  if (!original) return nullptr;
  Json d = DescribeElement(*original);
  LoadContext ctx;
  try {
    auto e = BuildElement(d, ctx, "copy of " + original->name);
    e->name = original->name + "(Clone)";
    ctx.built.push_back(e.get());
    ResolveRefs(ctx, scene_.get(), "copy of " + original->name);
    return Adopt(std::move(e), parent ? parent : original->parent());
  } catch (const LoadError& ex) {
    Log(ex.what());
    return nullptr;
  }
}

static void MarkScreenControl(Element* e) {
  e->is_ui = true;
  for (auto& c : e->children()) MarkScreenControl(c.get());
}

std::size_t Engine::NewLastingIndex() {
  static std::atomic<std::size_t> next{0};
  return next++;
}

Element* Engine::Adopt(std::unique_ptr<Element> e, Element* parent) {
  if (!scene_) return nullptr;
  // Under a screen control everything is a screen control (as in scene files),
  // so an effect placed at a button is drawn in screen pixels.
  if (parent && parent->is_ui && !e->is_ui) MarkScreenControl(e.get());
  Element* raw;
  bool active = e->active_self();
  e->active_ = false;  // so the subtree wakes once, after it is in place
  Element::TouchTree();
  if (parent)
    raw = parent->AddChild(std::move(e));
  else
    raw = scene_->AddRoot(std::move(e));
  raw->SetActive(active);
  return raw;
}

unsigned long long Engine::StartRoutine(Component* owner, Routine r) {
  auto h = r.Release();
  if (!h) return 0;
  auto task = std::make_unique<RoutineTask>();
  task->owner = owner;
  task->serial = ++next_routine_;
  const unsigned long long serial = task->serial;
  h.promise().task = task.get();
  task->stack.push_back(h);
  RoutineTask* raw = task.get();
  tasks_.push_back(std::move(task));
  h.resume();  // runs to its first wait
  (void)raw;
  return serial;
}

void Engine::StopRoutine(unsigned long long serial) {
  if (serial == 0) return;
  for (auto& t : tasks_)
    if (t->serial == serial) t->stopped = true;
}

void Engine::RemoveComponent(Component* c) {
  if (!c || !c->element()) return;
  for (auto& [ref, comp] : removed_components_)
    if (comp == c) return;
  StopRoutines(c);
  removed_components_.push_back({ElementRef(c->element()), c});
}

// Anything that caches the live components must hear of a removal here.
void Engine::FlushRemovedComponents() {
  auto batch = std::move(removed_components_);
  removed_components_.clear();
  for (auto& [ref, c] : batch) {
    Element* e = ref.Get();
    if (!e) continue;  // gone with its element
    auto& comps = e->components_;
    auto it = std::find_if(comps.begin(), comps.end(), [c = c](auto& p) { return p.get() == c; });
    if (it == comps.end()) continue;
    if (c->enable_called_) {
      c->enable_called_ = false;
      c->OnDisable();
    }
    if (c->awoken_) c->OnDestroy();
    StopRoutines(c);
    std::unique_ptr<Component> owned = std::move(*it);
    comps.erase(it);
    // The live-component list must not keep the removed behaviour.
    e->TouchRoot();
  }
}

void Engine::StopRoutines(Component* owner) {
  for (auto& t : tasks_)
    if (t->owner == owner) t->stopped = true;
}

size_t Engine::RoutineCount(Component* owner) const {
  size_t n = 0;
  for (auto& t : tasks_)
    if (t->owner == owner && !t->done && !t->stopped) ++n;
  return n;
}

void Engine::Post(std::function<void()> action) {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  queue_.push_back(std::move(action));
}

int Engine::RandomRange(int min, int max) { return RandomInRange(rng_, min, max); }

float Engine::RandomFloat(float min, float max) { return RandomInRange(rng_, min, max); }

void Engine::PushInput(const InputEvent& ev) {
  std::lock_guard<std::mutex> lock(input_mutex_);
  pending_input_.push_back(ev);
}

int Engine::TouchCount() const {
  int n = 0;
  for (auto& f : fingers_)
    if (f.down) ++n;
  return n;
}

namespace {
// The classes a touch's pick asks each shown element about.
using PickKinds =
    ComponentKinds<Image, Text, Button, Toggle, InputField, ScrollView, Animator, BoxCollider, SpriteRenderer>;

PickKinds& PickKindsTable() {
  static thread_local PickKinds kinds;
  return kinds;
}

// The kinds of all an element's components together.
unsigned KindsOf(const Element* e) {
  PickKinds& kinds = PickKindsTable();
  unsigned m = 0;
  for (auto& c : e->components()) m |= kinds.Of(c.get());
  return m;
}

// As the element's first Image, first Text, or any button, toggle or field
// answers (kinds: KindsOf(e)).
bool TakesTouches(const Element* e, unsigned kinds) {
  if (kinds & PickKinds::Bit<Image>())
    if (auto* i = e->Get<Image>())
      if (i->raycast_target && i->enabled()) return true;
  if (kinds & PickKinds::Bit<Text>())
    if (auto* t = e->Get<Text>())
      if (t->raycast_target && t->enabled()) return true;
  return kinds & (PickKinds::Bit<Button>() | PickKinds::Bit<Toggle>() | PickKinds::Bit<InputField>());
}

// Whether a point lies inside every scroll view that clips this element.
bool InsideClips(const Element* e, Vec2 p) {
  for (const Element* a = e->parent(); a; a = a->parent())
    if ((KindsOf(a) & PickKinds::Bit<ScrollView>()) && !a->ScreenRect().Contains(p)) return false;
  return true;
}

}  // namespace

Element* Engine::PickUi(Vec2 p) const {
  if (!scene_) return nullptr;
  Element* top = nullptr;
  // The order the screen is drawn in: the last control under the finger
  // takes it, where it is laid out or where its animations show it (a
  // pulsing button, a panel popping open).
  PanelStack::Layers layers = PanelStack::Current();
  const float scale = UiScale();
  Element* root = nullptr;
  PickKinds& kinds = PickKindsTable();
  // e_kinds: KindsOf(e), asked once per element.
  auto animate = [&](const Element* e, unsigned e_kinds, Aff* fx) {
    if (!e->is_ui || !(e_kinds & PickKinds::Bit<Animator>())) return;
    for (auto& c : e->components())
      if (kinds.Of(c.get()) & PickKinds::Bit<Animator>())
        if (auto* an = static_cast<const Animator*>(c.get()); an->enabled())
          *fx = fx->Then(AnimatorAff(e->Position().xy(), *an, scale));
  };
  std::function<void(Element*, Aff)> walk = [&](Element* e, Aff fx) {
    if (!e->active_self() || e->destroyed()) return;
    if (e != root && layers.Deferred(e)) return;
    const unsigned e_kinds = e->is_ui ? KindsOf(e) : 0;  // the world takes no part here
    animate(e, e_kinds, &fx);
    if (e->is_ui && TakesTouches(e, e_kinds) && InsideClips(e, p)) {
      Rect rc = e->ScreenRect();
      float rot = e->Rotation();
      Quad q{{rc.cx, rc.cy}, RotDeg({rc.hw, 0}, rot), RotDeg({0, rc.hh}, rot)};
      if (rc.Contains(p) || Map(fx, q).Contains(p)) top = e;
    }
    for (auto& c : e->children()) walk(c.get(), fx);
  };
  for (const PanelStack::Pass& pass : layers.passes) {
    root = pass.root;
    // A panel's pass starts from what its parents' animations do to it.
    Aff fx;
    std::vector<const Element*> chain;
    for (const Element* a = pass.root->parent(); a; a = a->parent()) chain.push_back(a);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) animate(*it, (*it)->is_ui ? KindsOf(*it) : 0, &fx);
    walk(pass.root, fx);
  }
  return top;
}

Element* Engine::PickWorld(Vec2 w) const {
  if (!scene_) return nullptr;
  // What the eye sees takes the tap: the collider whose picture is drawn on
  // top under the point (its own, or that of a child without a collider of
  // its own), as the drawer places it, animations included. Where no such
  // picture is, the collider boxes: the one with a picture drawn higher
  // first; a collider without a picture of its own yields to any other.
  struct Best {
    Element* e = nullptr;
    int order = 0;
    long seq = -1;
    void Offer(Element* x, int o, long s) {
      if (!e || o > order || (o == order && s > seq)) {
        e = x;
        order = o;
        seq = s;
      }
    }
  } on_picture, on_box;
  long seq = 0;
  std::function<void(Element*, Aff, float, Element*)> walk = [&](Element* e, Aff fx, float alpha, Element* owner) {
    if (!e->active_self() || e->destroyed()) return;
    ++seq;
    if (!e->is_ui) {
      // Most of the world holds neither animations nor colliders: asked once.
      const unsigned kinds = KindsOf(e);
      if (kinds & PickKinds::Bit<Animator>()) AddWorldAnimations(e, &fx, &alpha);
      if (alpha <= 0.001f) return;
      if (e->layer != kIgnoreRaycastLayer) {
        if (kinds & PickKinds::Bit<BoxCollider>()) {
          for (auto* c : e->GetAll<BoxCollider>()) {
            if (!c->enabled()) continue;
            owner = e;
            auto* own = e->Get<SpriteRenderer>();
            if (c->Contains(w)) on_box.Offer(e, own ? own->order : std::numeric_limits<int>::min(), seq);
            break;
          }
        }
        if (owner && (kinds & PickKinds::Bit<SpriteRenderer>()))
          if (auto* sr = e->Get<SpriteRenderer>();
              sr && sr->enabled() && !sr->sprite.empty() && alpha * sr->color.a > 0.001f &&
              Map(fx, SpriteQuad(e, *sr)).Contains(w))
            on_picture.Offer(owner, sr->order, seq);
      } else {
        owner = nullptr;
      }
    }
    for (auto& c : e->children()) walk(c.get(), fx, alpha, owner);
  };
  for (auto& r : scene_->roots()) walk(r.get(), Aff{}, 1.f, nullptr);
  return on_picture.e ? on_picture.e : on_box.e;
}

Element* Engine::TapTarget(Vec2 screen) const {
  if (Element* ui = PickUi(screen)) {
    for (Element* a = ui; a; a = a->parent())
      if (a->Get<Button>() || a->Get<Toggle>() || a->Get<InputField>()) return a;
    return nullptr;
  }
  return PickWorld(ScreenToWorld(screen).xy());
}

bool Engine::CheckTouchOnUI() const {
  // A finger lifted this frame still counts, so release handlers can ask.
  for (auto& f : fingers_)
    if (f.down || f.ended) return PickUi(f.screen) != nullptr;
  return pointer_down_ && PickUi(pointer_) != nullptr;
}

bool Engine::TapElement(Element* e) {
  if (!e || !e->ActiveInHierarchy()) return false;
  auto press = [](Element* x) -> int {
    if (auto* b = x->Get<Button>()) return b->Click() ? 1 : 0;
    if (auto* t = x->Get<Toggle>()) return t->Click() ? 1 : 0;
    return -1;
  };
  int r = press(e);
  if (r >= 0) return r == 1;
  std::function<Element*(Element*)> first_button = [&](Element* x) -> Element* {
    for (auto& c : x->children()) {
      if (!c->active_self()) continue;
      if (c->Get<Button>() || c->Get<Toggle>()) return c.get();
      if (auto* f = first_button(c.get())) return f;
    }
    return nullptr;
  };
  if (Element* b = first_button(e)) return press(b) == 1;
  return false;
}

void Engine::SetInputScript(std::unique_ptr<InputScript> s) { input_script_ = std::move(s); }

AudioOut& Engine::audio() { return backend_ ? backend_->audio() : *null_audio_; }

bool Engine::HandleAppEvent(const InputEvent& ev) {
  switch (ev.kind) {
    case InputEvent::Back:
      back_pressed_ = true;
      return true;
    case InputEvent::Quit:
      Quit(0);
      return true;
    case InputEvent::Pause:
      SendPause(true);
      return true;
    case InputEvent::Resume:
      SendPause(false);
      return true;
    case InputEvent::Resize:
      SetScreenSize(ev.w, ev.h);
      return true;
    default:
      return false;
  }
}

Finger& Engine::FingerOf(const InputEvent& ev) {
  Finger* f = nullptr;
  for (auto& x : fingers_)
    if (x.id == ev.finger) f = &x;
  if (!f) {
    fingers_.push_back(Finger{ev.finger});
    f = &fingers_.back();
  }
  return *f;
}

void Engine::HandleEvent(const InputEvent& ev) {
  if (HandleAppEvent(ev)) return;
  Finger& f = FingerOf(ev);
  f.screen = ev.screen;
  bool primary = ev.finger == 0;
  if (primary) pointer_ = ev.screen;
  if (ev.kind == InputEvent::FingerDown)
    FingerDown(f, ev, primary);
  else if (ev.kind == InputEvent::FingerMove)
    FingerMove(f, ev, primary);
  else if (ev.kind == InputEvent::FingerUp)
    FingerUp(f, ev, primary);
}

// A press: the screen control under it, or with none the world thing drawn
// on top there.
void Engine::FingerDown(Finger& f, const InputEvent& ev, bool primary) {
  f.down = true;
  f.began = true;
  if (!primary) return;
  pointer_down_ = true;
  // Screen controls.
  Element* ui = PickUi(ev.screen);
  ui_pressed_ = ElementRef();
  ui_scroll_ = ElementRef();
  ui_dragging_ = false;
  ui_press_pos_ = ev.screen;
  for (Element* a = ui; a; a = a->parent()) {
    if (!ui_pressed_ && (a->Get<Button>() || a->Get<Toggle>() || a->Get<InputField>())) ui_pressed_ = a;
    if (!ui_scroll_ && a->Get<ScrollView>()) ui_scroll_ = a;
  }
  // A touch goes to the top screen control, or with none under the finger
  // to the world thing drawn on top (TapTarget).
  Element* hit = ui ? nullptr : PickWorld(ScreenToWorld(ev.screen).xy());
  world_pressed_ = hit;
  if (hit)
    for (auto& c : hit->components())
      if (c->IsLive()) c->OnPress();
}

// A drag: a press on a scroll view turns into a scroll past the slop; the
// pressed world collider hears the drag.
void Engine::FingerMove(Finger& f, const InputEvent& ev, bool primary) {
  if (!primary || !f.down) return;
  if (Element* s = ui_scroll_.Get()) {
    Vec2 d = ev.screen - ui_press_pos_;
    if (ui_dragging_ || d.Length() > kScrollSlopPixels) {
      if (!ui_dragging_) ui_pressed_ = ElementRef();
      ui_dragging_ = true;
      if (auto* sv = s->Get<ScrollView>()) sv->ScrollBy(d * (1.f / UiScale()));
      ui_press_pos_ = ev.screen;
    }
  }
  if (Element* w = world_pressed_.Get())
    for (auto& c : w->components())
      if (c->IsLive()) c->OnDrag();
}

// A release: a tap on the pressed control if it is still under the finger,
// and release (and tap, if still over it) for the pressed world collider.
void Engine::FingerUp(Finger& f, const InputEvent& ev, bool primary) {
  f.down = false;
  f.ended = true;
  if (!primary) return;
  pointer_down_ = false;
  if (Element* b = ui_pressed_.Get()) {
    Element* under = PickUi(ev.screen);
    bool inside = false;
    for (Element* a = under; a; a = a->parent())
      if (a == b) inside = true;
    if (inside && !ui_dragging_) {
      if (auto* in = b->Get<InputField>()) {
        if (in->interactable) in->focused = true;
      } else {
        TapElement(b);
      }
    }
  }
  ui_pressed_ = ElementRef();
  ui_scroll_ = ElementRef();
  ui_dragging_ = false;
  if (Element* w = world_pressed_.Get()) {
    for (auto& c : w->components())
      if (c->IsLive()) c->OnRelease();
    if (w->ActiveInHierarchy() && !PickUi(ev.screen) && PickWorld(ScreenToWorld(ev.screen).xy()) == w)
      for (auto& c : w->components())
        if (c->IsLive()) c->OnTap();
  }
  world_pressed_ = ElementRef();
}

void Engine::ProcessInput() {
  back_pressed_ = false;
  fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return f.ended; }),
                 fingers_.end());
  for (auto& f : fingers_) f.began = false;
  std::vector<InputEvent> evs;
  {
    std::lock_guard<std::mutex> lock(input_mutex_);
    evs.swap(pending_input_);
  }
  for (auto& ev : evs) HandleEvent(ev);
}

// Tree order, depth first; a hidden or removed element hides its subtree.
// Iterative with a reused stack.
void Engine::CollectLiveFrom(Element* root, std::vector<Component*>& out) const {
  walk_stack_.clear();
  walk_stack_.push_back(root);
  while (!walk_stack_.empty()) {
    Element* e = walk_stack_.back();
    walk_stack_.pop_back();
    if (!e->active_ || e->destroyed_) continue;
    for (auto& c : e->components_)
      if (c->enabled_ && !c->drawn_only_) out.push_back(c.get());
    const auto& ch = e->children_;
    for (size_t i = ch.size(); i-- > 0;) walk_stack_.push_back(ch[i].get());
  }
}

void Engine::CollectLive(std::vector<Component*>& out) const {
  if (!scene_) return;
  for (auto& r : scene_->roots()) CollectLiveFrom(r.get(), out);
}

// Kept per root: a coin burst or a popup changes one root (its own, or the
// canvas), and the other roots' parts of the lists are copied from the last
// collection, runs of roots still in the same order in one copy. Roots are
// matched by object number (never reused), so a root gone since is never
// read; each change in a root's subtree marks it (Element::TouchRoot).
const std::vector<Component*>& Engine::LiveComponents() {
  if (live_version_ == Element::TreeVersion() && live_generation_ == scene_generation_) return live_;
  if (live_generation_ != scene_generation_) root_spans_.clear();
  old_spans_.swap(root_spans_);
  old_lists_.live.swap(live_);
  old_lists_.updaters.swap(updaters_);
  old_lists_.colliders.swap(colliders_);
  old_lists_.bodies.swap(bodies_);
  root_spans_.clear();
  live_.clear();
  updaters_.clear();
  colliders_.clear();
  bodies_.clear();
  // The run of old spans being copied: [run_first, run_end) of old_spans_.
  size_t run_first = 0, run_end = 0;
  auto flush = [&] {
    if (run_first == run_end) return;
    const RootSpan& f = old_spans_[run_first];
    const RootSpan& l = old_spans_[run_end - 1];
    const RootSpan at{0, 0, static_cast<uint32_t>(live_.size()), static_cast<uint32_t>(updaters_.size()),
                      static_cast<uint32_t>(colliders_.size()), static_cast<uint32_t>(bodies_.size())};
    auto copy = [](auto& to, const auto& from, uint32_t b, uint32_t e) {
      to.insert(to.end(), from.begin() + b, from.begin() + e);
    };
    copy(live_, old_lists_.live, f.live, l.live_end());
    copy(updaters_, old_lists_.updaters, f.updaters, l.updaters_end());
    copy(colliders_, old_lists_.colliders, f.colliders, l.colliders_end());
    copy(bodies_, old_lists_.bodies, f.bodies, l.bodies_end());
    // The copied spans, moved to where they now stand.
    for (size_t i = run_first; i < run_end; ++i) {
      RootSpan s = old_spans_[i];
      s.live = s.live - f.live + at.live;
      s.updaters = s.updaters - f.updaters + at.updaters;
      s.colliders = s.colliders - f.colliders + at.colliders;
      s.bodies = s.bodies - f.bodies + at.bodies;
      root_spans_.push_back(s);
    }
    run_first = run_end = 0;
  };
  if (scene_) {
    size_t guess = 0;  // roots mostly keep their order: look there first
    for (auto& r : scene_->roots()) {
      const uint64_t id = r->id();
      size_t found = old_spans_.size();
      if (guess < old_spans_.size() && old_spans_[guess].id == id) {
        found = guess;
      } else {
        for (size_t i = 0; i < old_spans_.size(); ++i)
          if (old_spans_[i].id == id) {
            found = i;
            break;
          }
      }
      if (found < old_spans_.size()) guess = found + 1;
      if (found < old_spans_.size() && old_spans_[found].touched == r->RootTouched()) {
        if (run_first != run_end && found == run_end) {
          ++run_end;
        } else {
          flush();
          run_first = found;
          run_end = found + 1;
        }
        continue;
      }
      flush();
      RootSpan s{id, r->RootTouched(), static_cast<uint32_t>(live_.size()), static_cast<uint32_t>(updaters_.size()),
                 static_cast<uint32_t>(colliders_.size()), static_cast<uint32_t>(bodies_.size())};
      CollectLiveFrom(r.get(), live_);
      for (size_t k = s.live; k < live_.size(); ++k) {
        Component* c = live_[k];
        if (c->OverridesUpdate()) updaters_.push_back(c);
        if (c->engine_kind_ == Component::EngineKind::kCollider) colliders_.push_back(static_cast<BoxCollider*>(c));
        else if (c->engine_kind_ == Component::EngineKind::kBody) bodies_.push_back(static_cast<Rigidbody*>(c));
      }
      s.counts = {static_cast<uint32_t>(live_.size()) - s.live, static_cast<uint32_t>(updaters_.size()) - s.updaters,
                  static_cast<uint32_t>(colliders_.size()) - s.colliders, static_cast<uint32_t>(bodies_.size()) - s.bodies};
      root_spans_.push_back(s);
    }
    flush();
  }
  live_version_ = Element::TreeVersion();
  live_generation_ = scene_generation_;
  return live_;
}

// The calls below go over a list collected before the first of them; a call
// that changes the tree leaves the list as it was (new components wait for
// the next frame, as before), and from then on each component is checked
// again before it is called. Elements are freed only at the end of a frame
// or when a scene is replaced, so a collected component stays valid unless
// the scene changes under the loop.
void Engine::StartPending() {
  if (started_version_ == Element::TreeVersion() && started_generation_ == scene_generation_) return;
  const std::vector<Component*>& live = LiveComponents();
  const uint64_t version = Element::TreeVersion();
  const uint64_t generation = scene_generation_;
  for (size_t k = 0; k < live.size(); ++k) {
    if (scene_generation_ != generation) return;
    Component* c = live[k];
    if (c->started_ || !c->awoken_) continue;
    if (Element::TreeVersion() != version && !c->IsLive()) continue;
    c->started_ = true;
    c->skip_update_ &= ~Component::kNotStarted;
    c->Start();
  }
  // With the tree unchanged, every live component has been started (or is
  // not awake), so the next frame has nothing to start.
  if (Element::TreeVersion() == version) {
    started_version_ = version;
    started_generation_ = generation;
  }
}

void Engine::UpdateAll() {
  // Only the components with an Update of their own; the others' is empty.
  LiveComponents();
  const std::vector<Component*>& live = updaters_;
  const uint64_t version = Element::TreeVersion();
  const uint64_t generation = scene_generation_;
  for (size_t k = 0; k < live.size(); ++k) {
    if (scene_generation_ != generation) return;
    Component* c = live[k];
    if (c->skip_update_) continue;  // not started, or resting
    if (Element::TreeVersion() != version && !c->IsLive()) continue;
    c->Update();
  }
}

void Engine::StepPhysics() {
  if (!scene_) return;
  float dt = static_cast<float>(clock_.delta);
  LiveComponents();
  // Nothing falls and nothing touches: bodies resting on the board, most frames.
  if (contacts_.empty() && std::all_of(bodies_.begin(), bodies_.end(), [](const Rigidbody* r) {
        return r->kinematic || r->element()->is_ui;
      }))
    return;
  // Copies: a collision handler may change the tree.
  std::vector<BoxCollider*> colliders;
  std::vector<Rigidbody*> bodies;
  for (auto* c : colliders_)
    if (!c->element()->is_ui) colliders.push_back(c);
  for (auto* r : bodies_)
    if (!r->element()->is_ui) bodies.push_back(r);
  for (auto* rb : bodies) {
    if (rb->kinematic) continue;
    Element* e = rb->element();
    rb->velocity.y -= Rigidbody::kGravity * rb->gravity_scale * dt;
    Vec3 p = e->Position();
    e->SetPosition({p.x + rb->velocity.x * dt, p.y + rb->velocity.y * dt, p.z});
    BoxCollider* mine = e->Get<BoxCollider>();
    if (!mine || !mine->enabled()) continue;
    for (auto* other : colliders) {
      if (other == mine || other->element() == e) continue;
      if (!Touching(mine, other)) continue;
      auto key = std::make_pair(ElementRef(e), ElementRef(other->element()));
      if (std::find(contacts_.begin(), contacts_.end(), key) != contacts_.end()) continue;
      contacts_.push_back(key);
      if (rb->stop_on_contact && !other->is_trigger && !mine->is_trigger) {
        rb->velocity = {};
        rb->kinematic = true;
      }
      Element* oe = other->element();
      for (auto& c : e->components())
        if (c->IsLive()) c->OnCollision(oe);
      for (auto& c : oe->components())
        if (c->IsLive()) c->OnCollision(e);
    }
  }
  // Contacts end when the two no longer touch.
  contacts_.erase(std::remove_if(contacts_.begin(), contacts_.end(),
                                 [](auto& k) {
                                   Element* a = k.first.Get();
                                   Element* b = k.second.Get();
                                   if (!a || !b) return true;
                                   auto* ca = a->template Get<BoxCollider>();
                                   auto* cb = b->template Get<BoxCollider>();
                                   return !ca || !cb || !Touching(ca, cb);
                                 }),
                  contacts_.end());
}

static bool WaitDone(const RoutineWait& w, const Clock& c, bool end_of_frame) {
  switch (w.kind) {
    case WaitKind::None:
      return !end_of_frame;
    case WaitKind::GameTime:
      return !end_of_frame && c.time >= w.until;
    case WaitKind::RealTime:
      return !end_of_frame && c.realtime >= w.until;
    case WaitKind::NextFrame:
      return !end_of_frame && c.frame > w.frame;
    case WaitKind::EndOfFrame:
      return end_of_frame;
    case WaitKind::Until:
      return !end_of_frame && c.frame > w.frame && (!w.predicate || w.predicate());
  }
  return false;
}

void Engine::ResumeRoutines(bool end_of_frame) {
  // Routines started while resuming wait for their own turn.
  size_t n = tasks_.size();
  for (size_t i = 0; i < n && i < tasks_.size(); ++i) {
    RoutineTask* t = tasks_[i].get();
    if (t->done || t->stopped || t->stack.empty()) continue;
    if (t->owner && (!t->owner->element() || t->owner->element()->destroyed())) continue;
    if (!WaitDone(t->wait, clock_, end_of_frame)) continue;
    t->wait = RoutineWait{};
    t->wait.frame = clock_.frame;
    t->stack.back().resume();
  }
}

void Engine::SwapScene() {
  if (next_scene_) RunScene(std::move(next_scene_));
}

void Engine::FinishFrame() {
  FlushRemovedComponents();
  if (scene_) scene_->FlushDestroyed();
  // Drained once per frame; actions posted while draining wait for the next frame.
  std::vector<std::function<void()>> q;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    q.swap(queue_);
  }
  for (auto& a : q) a();
  if (scene_) scene_->FlushDestroyed();
  loader_->Tick();
  SwapScene();
  tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(),
                              [](auto& t) { return t->done || t->stopped; }),
               tasks_.end());
}

void Engine::Frame(double real_dt, bool draw) {
  clock_.frame++;
  clock_.unscaled_delta = real_dt;
  clock_.realtime += real_dt;
  clock_.delta = real_dt * clock_.time_scale;
  clock_.time += clock_.delta;
  if (input_script_) {
    input_script_->Tick(*this);
    if (!input_script_->error().empty()) {
      Log("input: " + input_script_->error());
      Quit(3);
    }
  }
  ProcessInput();
  StartPending();
  StepPhysics();
  UpdateAll();
  ResumeRoutines(false);
  if (backend_ && draw) backend_->Render(*this);
  ResumeRoutines(true);
  FinishFrame();
}

void Engine::DeliverQuit() {
  if (quit_sent_) return;
  quit_sent_ = true;
  std::vector<Component*> live;
  CollectLive(live);
  for (auto* c : live)
    if (c->IsLive()) c->OnApplicationQuit();
}

void Engine::SendPause(bool paused) {
  std::vector<Component*> live;
  CollectLive(live);
  for (auto* c : live)
    if (c->IsLive()) c->OnApplicationPause(paused);
}

void Engine::Quit(int code) {
  if (!quit_) exit_code_ = code;
  quit_ = true;
}

int Engine::Run(double until) {
  while (Pass(until)) {
  }
  return Finish();
}

bool Engine::Pass(double until) {
  if (quit_) return false;
  double real = backend_ ? backend_->BeginFrame(*this) : FixedStep::kStep;
  int n = steps_.Advance(real);
  // Catch-up steps are not drawn: only the newest state is shown.
  for (int i = 0; i < n && !quit_; ++i) {
    Frame(FixedStep::kStep, i == n - 1);
    if (until >= 0 && clock_.realtime >= until - 1e-9) Quit(exit_code_);
  }
  if (backend_) backend_->EndFrame(*this);
  return !quit_;
}

int Engine::Finish() {
  DeliverQuit();
  return exit_code_;
}

std::string Engine::DataPath(const std::string& rel) const { return opts_.data_root + "/" + rel; }
std::string Engine::UserPath(const std::string& rel) const {
  return (opts_.data_dir.empty() ? std::string(".") : opts_.data_dir) + "/" + rel;
}

void Engine::StepFrames(int n, double dt) {
  for (int i = 0; i < n; ++i) Frame(dt);
}

void Engine::StepSeconds(double seconds, double dt) {
  double end = clock_.realtime + seconds - 1e-9;
  while (clock_.realtime < end) Frame(dt);
}

}  // namespace motos
