/*
 * Gives the UI and scene components their behaviour: fields and methods registered by name,
 * clicks, typing, scrolling, animation and sound. Data names a call as "Component.Method";
 * FieldIO<Binding> checks it at load, and Invoke looks it up again when a control fires. Where a
 * control has both bindings and listeners, the bindings run first. Animator::Update advances a
 * phase, then either writes the visual values at once or leaves them for Settle. Panels join
 * PanelStack when enabled, and an Animator leaves it when disabled or destroyed.
 */
#include "platform/controls.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/backend.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/panel_stack.h"

namespace motos {

MOTOS_REGISTER(Image) {
  t.Field("sprite", &Image::sprite)
      .Field("color", &Image::color)
      .Field("material", &Image::material)
      .Field("fill_amount", &Image::fill_amount)
      .Field("fill_method", &Image::fill_method)
      .Field("raycast_target", &Image::raycast_target)
      .Field("preserve_aspect", &Image::preserve_aspect);
}
MOTOS_REGISTER(Text) {
  t.Field("text", &Text::text)
      .Field("font_size", &Text::font_size)
      .Field("color", &Text::color)
      .Field("align", &Text::align)
      .Field("material", &Text::material)
      .Field("bold", &Text::bold)
      .Field("raycast_target", &Text::raycast_target)
      .Field("rtl", &Text::rtl);
}
MOTOS_REGISTER(RightToLeftText) { t.Field("text", &RightToLeftText::text); }

void RightToLeftText::Awake() {
  if (auto* t = element()->Get<Text>()) t->rtl = true;
}

void RightToLeftText::Show(const std::string& s) {
  text = s;
  if (auto* t = element()->Get<Text>()) {
    t->rtl = true;
    t->text = s;
  }
}

RightToLeftText* RightToLeftText::On(Element* e) {
  if (!e) return nullptr;
  if (auto* c = e->Get<RightToLeftText>()) return c;
  auto* c = e->Add<RightToLeftText>();
  // Set here as well, so the flag does not depend on when the new component's Awake runs.
  if (auto* t = e->Get<Text>()) t->rtl = true;
  return c;
}
MOTOS_REGISTER(Button) { t.Field("interactable", &Button::interactable).Field("on_click", &Button::on_click); }
MOTOS_REGISTER(Toggle) {
  t.Field("is_on", &Toggle::is_on)
      .Field("interactable", &Toggle::interactable)
      .Field("graphic", &Toggle::graphic)
      .Field("on_change", &Toggle::on_change);
}
MOTOS_REGISTER(InputField) {
  t.Field("text", &InputField::text)
      .Field("content_type", &InputField::content_type)
      .Field("character_limit", &InputField::character_limit)
      .Field("interactable", &InputField::interactable)
      .Field("text_display", &InputField::text_display)
      .Field("on_end_edit", &InputField::on_end_edit)
      .Field("on_value_change", &InputField::on_value_change);
}
MOTOS_REGISTER(ScrollView) {
  t.Field("content", &ScrollView::content)
      .Field("vertical", &ScrollView::vertical)
      .Field("horizontal", &ScrollView::horizontal)
      .Field("scroll", &ScrollView::scroll);
}
// Open and Close are registered as methods, not only fields, because a Binding can reach only what
// FindMethod knows.
MOTOS_REGISTER(Animator) {
  t.Field("kind", &Animator::kind)
      .Field("speed", &Animator::speed)
      .Field("loop", &Animator::loop)
      .Field("hide_on_close", &Animator::hide_on_close)
      .Field("flags", &Animator::flags)
      .Method("Open", &Animator::Open)
      .Method("Close", &Animator::Close);
}
MOTOS_REGISTER(Canvas) {}

void Canvas::Fit() {
  Element* e = element();
  if (!e || !Engine::Exists()) return;
  const Engine& en = Engine::Get();
  float s = en.UiScale();
  e->is_ui = true;
  e->anchor = {0.5f, 0.5f};
  // Written only when it moved: a write marks every control's kept
  // transform stale, and this runs every frame.
  const Vec3 origin{0, 0, 0};
  // Compares bytes, so a position of -0 also counts as moved and is written once as +0.
  if (std::memcmp(&e->local_position(), &origin, sizeof origin) != 0) e->SetLocalPosition(origin);
  // Size in UI units: a 1920 x 1080 screen at scale 2 gives 960 x 540.
  e->size = {en.screen_w() / s, en.screen_h() / s};
}
MOTOS_REGISTER(SpriteRenderer) {
  t.Field("sprite", &SpriteRenderer::sprite)
      .Field("color", &SpriteRenderer::color)
      .Field("size", &SpriteRenderer::size)
      .Field("order", &SpriteRenderer::order)
      .Field("flip_x", &SpriteRenderer::flip_x)
      .Field("material", &SpriteRenderer::material);
}
MOTOS_REGISTER(KeepUpright) { t.Field("offset", &KeepUpright::offset); }

// Places the element at `offset` as seen without the parent's turn and scale, by applying the
// inverse of both. With the parent turned 90 degrees at scale 2, offset (0, 1) becomes local (0.5,
// 0), which the parent's transform brings back to (0, 1).
void KeepUpright::Apply() {
  Element* e = element();
  Element* p = e ? e->parent() : nullptr;
  if (!p) return;
  float turn = p->Rotation();
  Vec2 ps = p->LossyScale();
  float r = -turn * 3.14159265f / 180.f;
  const float c = std::cos(r), sn = std::sin(r);
  Vec2 l{offset.x * c - offset.y * sn, offset.x * sn + offset.y * c};
  // A parent scaled to zero on an axis has no inverse there, so that axis keeps the undivided
  // value.
  e->SetLocalPosition({ps.x != 0 ? l.x / ps.x : l.x, ps.y != 0 ? l.y / ps.y : l.y, e->local_position().z});
  e->SetLocalRotation(-turn);
}

MOTOS_REGISTER(AudioSource) {
  t.Field("clip", &AudioSource::clip)
      .Field("loop", &AudioSource::loop)
      .Field("mute", &AudioSource::mute)
      .Field("volume", &AudioSource::volume)
      .Field("play_on_awake", &AudioSource::play_on_awake)
      .Method("Play", &AudioSource::Play)
      .Method("Stop", &AudioSource::Stop);
}
// On screens narrower than min_aspect the view grows taller so that its width never falls below
// ortho_size * min_aspect. With ortho_size 5 and min_aspect 1.5, a square screen gives 7.5 instead
// of 5. A min_aspect of zero or less turns this off.
float Camera::HalfHeight(int w, int h) const {
  if (min_aspect <= 0 || w <= 0 || h <= 0) return ortho_size;
  float aspect = static_cast<float>(w) / static_cast<float>(h);
  return aspect >= min_aspect ? ortho_size : ortho_size * min_aspect / aspect;
}

MOTOS_REGISTER(Camera) {
  t.Field("ortho_size", &Camera::ortho_size)
      .Field("depth", &Camera::depth)
      .Field("background", &Camera::background)
      .Field("clear", &Camera::clear)
      .Field("culling_mask", &Camera::culling_mask)
      .Field("far_clip", &Camera::far_clip)
      .Field("orthographic", &Camera::orthographic)
      .Field("min_aspect", &Camera::min_aspect);
}

std::string GlowPicture(const std::string& m) {
  static constexpr std::string_view kPrefix = "Materials/", kSuffix = "_glow_material";
  std::string_view v = m;
  // The length test comes first: it keeps the suffix substr from starting before the string, and
  // it demands at least one character between the two parts. "Materials/blue_glow_material" gives
  // "materials/blue_glow".
  if (v.size() <= kPrefix.size() + kSuffix.size() || v.substr(0, kPrefix.size()) != kPrefix ||
      v.substr(v.size() - kSuffix.size()) != kSuffix)
    return "";
  return "materials/" + std::string(v.substr(kPrefix.size(), v.size() - kPrefix.size() - kSuffix.size())) + "_glow";
}

bool IsFadedMaterial(const std::string& m) { return m == "Materials/TransparencyUI" || m == "Materials/Transparency"; }

// Bindings: {"target": "@pista2", "call": "ManagementApp.CheckInternet", "arg": 3}
void FieldIO<Binding>::Read(const Json& j, Binding& b, LoadContext& ctx) {
  if (!j.is_object() || !j.contains("target") || !j.contains("call") || !j["call"].is_string())
    throw LoadError("a call needs \"target\" and \"call\": \"Component.Method\"");
  // Unknown keys are refused so that a misspelt "arg" fails at load instead of being ignored.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "target" && it.key() != "call" && it.key() != "arg")
      throw LoadError("unknown key '" + it.key() + "' in a call");
  std::string call = j["call"].get<std::string>();
  auto dot = call.find('.');
  if (dot == std::string::npos) throw LoadError("call '" + call + "' is not \"Component.Method\"");
  b.component = call.substr(0, dot);
  b.method = call.substr(dot + 1);
  // The component and method names are resolved here only to check them; the binding keeps the
  // strings, and Invoke resolves them again.
  const ComponentType* type = ComponentRegistry::Get().Find(b.component);
  if (!type) throw LoadError("call '" + call + "': unknown behaviour '" + b.component + "'");
  const MethodDef* m = type->FindMethod(b.method);
  if (!m) throw LoadError("call '" + call + "': '" + b.component + "' has no method '" + b.method + "'");
  b.arg = j.contains("arg") ? j["arg"] : Json();
  // True only when the method takes an argument and none was given. An argument for a method that
  // takes none is accepted.
  if (b.arg.is_null() == m->takes_arg && m->takes_arg)
    throw LoadError("call '" + call + "' needs an \"arg\"");
  FieldIO<ElementRef>::Read(j["target"], b.target, ctx);
}

Json FieldIO<Binding>::Write(const Binding& b) {
  Json j = {{"target", FieldIO<ElementRef>::Write(b.target)}, {"call", b.component + "." + b.method}};
  if (!b.arg.is_null()) j["arg"] = b.arg;
  return j;
}

void Binding::Invoke() const {
  Element* e = target.Get();
  if (!e) {
    Log("call " + component + "." + method + ": its element is gone");
    return;
  }
  const ComponentType* type = ComponentRegistry::Get().Find(component);
  const MethodDef* m = type ? type->FindMethod(method) : nullptr;
  if (!m) return;
  // Matches the exact type name, so a derived class does not answer for its base, and only the
  // first match is called. The return directly after the call matters: the method may change the
  // component list this loop is walking.
  for (auto& c : e->components())
    if (component == c->TypeName()) {
      m->call(*c, arg);
      return;
    }
  Log("call " + component + "." + method + ": element '" + e->name + "' has no " + component);
}

bool Button::Click() {
  if (!interactable || !IsLive()) return false;
  ++clicks;
  // Copies: a call may change the lists (or remove this button).
  auto calls = on_click;
  auto ls = listeners_;
  for (auto& b : calls) b.Invoke();
  for (auto& l : ls) l();
  return true;
}

// Changes the state and the graphic but tells nobody; only Click runs on_change and the listeners.
// Code can therefore set a toggle from saved state without setting off its calls.
void Toggle::SetIsOn(bool on) {
  is_on = on;
  if (Element* g = graphic.Get()) g->SetActive(on);
}

bool Toggle::Click() {
  if (!interactable || !IsLive()) return false;
  SetIsOn(!is_on);
  auto calls = on_change;
  auto ls = listeners_;
  for (auto& b : calls) {
    Binding c = b;
    // The toggle's state replaces whatever argument the data gave. It is read again for each call,
    // so if one call flips the toggle, the next gets the new state.
    c.arg = is_on;
    c.Invoke();
  }
  for (auto& l : ls) l(is_on);
  return true;
}

namespace {
void CallWithText(const std::vector<Binding>& bindings, const std::string& text) {
  auto calls = bindings;  // a call may change the list
  for (auto& b : calls) {
    Binding c = b;
    c.arg = text;
    c.Invoke();
  }
}
}  // namespace

// Adds the characters that pass the filter and reports the change once per call, not per
// character. For "integer", typing "-1a2" into an empty field leaves "-12": a minus counts only in
// first place. Once character_limit bytes are held, the rest is dropped.
void InputField::Type(const std::string& chars) {
  if (!interactable) return;
  const std::string before = text;
  for (char c : chars) {
    if (static_cast<int>(text.size()) >= character_limit) break;
    // The cast is required: isdigit and isprint are undefined for a negative char.
    bool ok = content_type == "integer" ? (std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && text.empty()))
                                        : std::isprint(static_cast<unsigned char>(c));
    if (ok) text.push_back(c);
  }
  if (Element* d = text_display.Get())
    if (auto* t = d->Get<Text>()) t->text = text;
  // Called after the display was updated, so the calls see field and display agree. Input that was
  // filtered out entirely reports nothing.
  if (text != before) CallWithText(on_value_change, text);
}

void InputField::Backspace() {
  if (text.empty()) return;
  text.pop_back();
  if (Element* d = text_display.Get())
    if (auto* t = d->Get<Text>()) t->text = text;
  CallWithText(on_value_change, text);
}

void InputField::EndEdit() {
  // Cleared before the calls, so a call that sets focus again is not undone. The calls run even
  // when the text did not change.
  focused = false;
  auto calls = on_end_edit;
  for (auto& b : calls) {
    Binding c = b;
    c.arg = text;
    c.Invoke();
  }
  auto ls = listeners_;
  for (auto& l : ls) l(text);
}

void ScrollView::ScrollBy(Vec2 d) {
  if (vertical) scroll.y += d.y;
  if (horizontal) scroll.x += d.x;
  Clamp();
}

// Limits the scroll and moves the content to match, so a direct write to `scroll` shows only after
// this ran. The axes have opposite signs: content of 1000 in a view of 400 allows y from 0 to 600
// and x from -600 to 0. Content smaller than the view stays at 0.
void ScrollView::Clamp() {
  Element* c = content.Get();
  if (!c) return;
  Element* self = element();
  // The content may move until its far edge meets the view's edge.
  float over_y = std::max(0.f, c->size.y - self->size.y);
  float over_x = std::max(0.f, c->size.x - self->size.x);
  scroll.y = std::clamp(scroll.y, 0.f, over_y);
  scroll.x = std::clamp(scroll.x, -over_x, 0.f);
  c->SetLocalPosition({scroll.x, scroll.y, c->local_position().z});
}

void Animator::SetBool(const std::string& name, bool v) {
  // A set flag on an inactive element does not count as open, so showing that panel again earns a
  // new stamp. Setting "opened" on a panel already showing keeps its old one.
  bool was_open = GetBool(name) && element() && element()->ActiveInHierarchy();
  // The flag is stored before the element is activated because OnEnable reads it to decide whether
  // the panel counts as opened.
  flags[name] = v;
  if (name == "opened" && v && !was_open) open_stamp = PanelStack::NextOpenStamp();
  if (name == "opened" && v && element() && !element()->active_self()) element()->SetActive(true);
}

bool Animator::GetBool(const std::string& name) const {
  auto it = flags.find(name);
  return it != flags.end() && it->second;
}

bool Animator::Playing() const {
  return IsLive() && !loop && kind != "panel" && phase <= 1.f / std::max(0.01f, speed);
}

void Animator::OnEnable() {
  phase = 0;
  if (kind == "panel") {
    open_ = 0;
    PanelStack::Track(this, true);
    // A missing "opened" flag means open, as in Covering and UpdateNow. Testing count first keeps
    // operator[] from inserting a false entry.
    if (!flags.count("opened") || flags["opened"]) open_stamp = PanelStack::NextOpenStamp();
  }
}

void Animator::OnDisable() { PanelStack::Track(this, false); }
// Untracked here too: the stack was handed a raw pointer, which must not outlive the Animator.
Animator::~Animator() { PanelStack::Track(this, false); }

bool Animator::Covering() const {
  if (kind.code() != Kind::kPanel) return false;
  auto it = flags.find("opened");
  // A closing panel still covers until its shrinking has finished and open_ is 0.
  return it == flags.end() || it->second || open_ > 0;
}

AnimationKind::Code AnimationKind::Parse(std::string_view text) {
  static constexpr std::pair<std::string_view, Code> kKinds[] = {
      {"panel", Code::kPanel}, {"pulse", Code::kPulse}, {"flipflip", Code::kFlipflip},
      {"boomboom", Code::kBoomboom}, {"spin", Code::kSpin}, {"bob", Code::kBob},
      {"blink", Code::kBlink}, {"pop", Code::kPop}};
  for (auto& [name, code] : kKinds)
    if (text == name) return code;
  // Unknown text is no error; such an animation keeps its phase running but shows no movement.
  return Code::kOther;
}

void Animator::Update() {
  // Unscaled time, so animations do not follow changes to the game's time scale.
  float dt = static_cast<float>(Time().unscaled_delta) * speed;
  phase += dt;
  const Kind code = KindCode();
  switch (code) {
    case Kind::kPulse:
    case Kind::kFlipflip:
    case Kind::kBoomboom:
    case Kind::kBob:
    case Kind::kBlink:
      // Their sines wait for a reader (the drawing, a touch's pick).
      settle_phase_ = phase;
      settle_code_ = code;
      settle_ended_ = !loop && phase > 1.f / std::max(0.01f, speed);
      settle_due_ = true;
      return;
    default:
      UpdateNow(code, dt);
  }
}

void Animator::UpdateNow(Kind code, float dt) {
  // Drops any pending Settle, which would otherwise overwrite the values written below.
  settle_due_ = false;
  visual_scale = 1;
  visual_scale_x = 1;
  visual_rotation = 0;
  visual_alpha = 1;
  visual_offset = {};
  if (code == Kind::kPanel) {
    static const std::string kOpened = "opened";
    auto it = flags.find(kOpened);
    bool opened = it == flags.end() || it->second;
    // At speed 1 a panel opens or closes fully in 0.25 seconds. Because open_ moves from where it
    // stands, a panel reversed halfway turns back without a jump.
    float step = dt / 0.25f;
    open_ = opened ? std::min(1.f, open_ + step) : std::max(0.f, open_ - step);
    // A little overshoot on opening.
    float t = open_;
    // While opening, the scale runs ahead of t: at t = 0.5 it is 0.56, and it ends at 1. Closing
    // follows t directly. The alpha is full from t = 2/3.
    visual_scale = opened ? t * (1.f + 0.12f * std::sin(t * 3.14159f)) : t;
    visual_alpha = std::min(1.f, t * 1.5f);
    if (!opened && open_ <= 0 && hide_on_close) element()->SetActive(false);
  } else if (code == Kind::kSpin) {
    visual_rotation = -phase * 90.f;
  } else if (code == Kind::kPop) {
    // Swells and fades away; it ends unseen.
    float p = std::min(1.f, phase * std::max(0.01f, speed));
    visual_scale = 1 + 0.7f * p;
    visual_alpha = 1 - p;
  }
  if (!loop && code != Kind::kPanel && phase > 1.f / std::max(0.01f, speed)) {
    visual_scale = visual_scale_x = 1;
    visual_rotation = 0;
    visual_alpha = code == Kind::kPop ? 0.f : 1.f;
    visual_offset = {};
  }
}

// The looping kinds' look at the last update's phase.
void Animator::Settle() const {
  settle_due_ = false;
  const float kTwoPi = 6.2831853f;
  const float ph = settle_phase_;
  visual_scale = 1;
  visual_scale_x = 1;
  visual_rotation = 0;
  visual_alpha = 1;
  visual_offset = {};
  if (settle_ended_) return;  // a one-shot past its end rests
  switch (settle_code_) {
    case Kind::kPulse:
      visual_scale = 1 + 0.06f * std::sin(ph * kTwoPi);
      break;
    case Kind::kFlipflip: {
      // Turns about its vertical axis twice, then rests.
      float p = std::fmod(ph, 2.5f);
      // One full cosine: the horizontal scale goes from 1 through -1, a mirrored picture at p =
      // 0.5, and back to 1, then holds until 2.5.
      visual_scale_x = p < 1.f ? std::cos(p * kTwoPi) : 1.f;
      break;
    }
    case Kind::kBoomboom: {
      float p = std::fmod(ph, 1.2f);
      // A single swell to 1.18 at p = 0.2, back to 1 at 0.4, then still until 1.2.
      visual_scale = p < 0.4f ? 1 + 0.18f * std::sin(p / 0.4f * 3.14159f) : 1;
      break;
    }
    case Kind::kBob:
      visual_offset = {0, 6.f * std::sin(ph * kTwoPi * 0.8f)};
      break;
    case Kind::kBlink:
      // Swings between 0.1 and 1, so the element never vanishes completely.
      visual_alpha = 0.55f + 0.45f * std::sin(ph * kTwoPi);
      break;
    default:
      break;
  }
}

void Animator::Rest() {
  settle_due_ = false;
  phase = 0;
  visual_scale = visual_scale_x = visual_alpha = 1;
  visual_rotation = 0;
  visual_offset = {};
}

void AudioSource::Awake() {
  if (play_on_awake) Play();
}

void AudioSource::OnDestroy() { Stop(); }

// Counts the request even when nothing can sound, as without an engine or clip. The old channel is
// stopped first, so a source holds one channel at a time.
void AudioSource::Play() {
  ++plays;
  if (!Engine::Exists() || clip.empty()) return;
  AudioOut& a = Engine::Get().audio();
  if (channel_ >= 0) a.Stop(channel_);
  // A muted source still plays, at volume 0, so SetMute(false) can bring it in partway through the
  // clip.
  channel_ = a.Play(clip, loop, mute ? 0.f : volume);
}

void AudioSource::Stop() {
  if (channel_ >= 0 && Engine::Exists()) Engine::Get().audio().Stop(channel_);
  // Forgotten even when the engine is gone, so a second Stop does nothing.
  channel_ = -1;
}

void AudioSource::SetMute(bool m) {
  mute = m;
  if (channel_ >= 0 && Engine::Exists()) Engine::Get().audio().SetVolume(channel_, mute ? 0.f : volume);
}

bool AudioSource::IsPlaying() const {
  return channel_ >= 0 && Engine::Exists() && Engine::Get().audio().Playing(channel_);
}

}  // namespace motos
