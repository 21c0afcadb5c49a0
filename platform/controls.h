// Screen controls and drawable parts: images, texts, buttons, toggles, number
// entry, scroll views, animations, world sprites, sounds and cameras.
#pragma once
#include <functional>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace motos {

// A call a button makes when pressed: a method of a component on an element.
struct Binding {
  ElementRef target;
  std::string component;
  std::string method;
  Json arg;  // null: no argument
  void Invoke() const;
};
template <>
struct FieldIO<Binding> {
  static void Read(const Json& j, Binding& b, LoadContext& ctx);
  static Json Write(const Binding& b);
};
template <>
struct FieldCopy<Binding> {
  static void Copy(const Binding& from, Binding& to, const RefMap& m) {
    to = from;
    to.target = m.Map(from.target);
  }
};

class Image : public Component {
  MOTOS_COMPONENT(Image)
  Image() { drawn_only_ = true; }
  std::string sprite;    // art path without extension, e.g. "icons/coin"
  Color color;
  std::string material;  // "Materials/TransparencyUI" draws faded
  float fill_amount = 1;
  std::string fill_method = "none";  // none, horizontal, vertical, radial
  bool raycast_target = true;
  bool preserve_aspect = false;
};

class Text : public Component {
  MOTOS_COMPONENT(Text)
  std::string text;
  int font_size = 28;
  Color color{0, 0, 0, 1};
  std::string align = "center";  // left, center, right
  std::string material;
  bool bold = false;
  bool raycast_target = false;
  // Right-to-left paragraph: set by RightToLeftText; lines start at the right
  // and "left" / "right" alignment swap.
  bool rtl = false;
};

// The right-to-left shaping companion of a text element (Arabic, Hebrew):
// whatever the element shows, now or written later, is drawn as a
// right-to-left paragraph, letters joined and shaped by the text drawer.
class RightToLeftText : public Component {
  MOTOS_COMPONENT(RightToLeftText)
  std::string text;  // what it was last handed
  // Shows `t` in the element's text, right to left.
  void Show(const std::string& t);
  void Awake() override;
  // The element's companion, added once.
  static RightToLeftText* On(Element* e);
};

class Button : public Component {
  MOTOS_COMPONENT(Button)
  bool interactable = true;
  std::vector<Binding> on_click;
  // Code-side listeners, called after the scene's bindings.
  void AddListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
  void RemoveAllListeners() { listeners_.clear(); }
  // Presses the button as a tap would; false when it does not react.
  bool Click();
  long long clicks = 0;

 private:
  std::vector<std::function<void()>> listeners_;
};

class Toggle : public Component {
  MOTOS_COMPONENT(Toggle)
  bool is_on = false;
  bool interactable = true;
  ElementRef graphic;  // shown while on
  std::vector<Binding> on_change;
  void AddListener(std::function<void(bool)> fn) { listeners_.push_back(std::move(fn)); }
  void SetIsOn(bool on);
  bool Click();

 private:
  std::vector<std::function<void(bool)>> listeners_;
};

// A number entry: typed text, checked by its reader.
class InputField : public Component {
  MOTOS_COMPONENT(InputField)
  std::string text;
  std::string content_type = "integer";
  int character_limit = 12;
  bool interactable = true;
  ElementRef text_display;
  std::vector<Binding> on_end_edit;
  // Called with the new text after each typed change (not when code sets the text).
  std::vector<Binding> on_value_change;
  bool focused = false;
  void AddListener(std::function<void(const std::string&)> fn) { listeners_.push_back(std::move(fn)); }
  // Typed characters: only what the content type allows gets in.
  void Type(const std::string& chars);
  void Backspace();
  void EndEdit();

 private:
  std::vector<std::function<void(const std::string&)>> listeners_;
};

// A scrolling list: its content child moves, children outside its rect are clipped.
class ScrollView : public Component {
  MOTOS_COMPONENT(ScrollView)
  ElementRef content;
  bool vertical = true;
  bool horizontal = false;
  Vec2 scroll;  // reference pixels the content has moved
  void ScrollBy(Vec2 delta_ref);
  void Clamp();
};

// An animation's kind: the text the scene files write, read into a code
// once when it is set, so a frame never compares text.
class AnimationKind {
 public:
  enum class Code : uint8_t { kPanel, kPulse, kFlipflip, kBoomboom, kSpin, kBob, kBlink, kPop, kOther };
  AnimationKind(const char* text) : text_(text), code_(Parse(text_)) {}  // NOLINT(google-explicit-constructor)
  AnimationKind(std::string text) : text_(std::move(text)), code_(Parse(text_)) {}  // NOLINT
  AnimationKind& operator=(std::string text) {
    text_ = std::move(text);
    code_ = Parse(text_);
    return *this;
  }
  AnimationKind& operator=(const char* text) { return *this = std::string(text); }
  operator const std::string&() const { return text_; }  // NOLINT(google-explicit-constructor)
  const std::string& text() const { return text_; }
  Code code() const { return code_; }
  friend bool operator==(const AnimationKind& a, std::string_view b) { return a.text_ == b; }
  friend bool operator==(const AnimationKind& a, const char* b) { return a.text_ == b; }
  friend bool operator==(const AnimationKind& a, const std::string& b) { return a.text_ == b; }
  friend std::ostream& operator<<(std::ostream& o, const AnimationKind& k) { return o << k.text_; }

 private:
  static Code Parse(std::string_view text);
  std::string text_;
  Code code_;
};

template <>
struct FieldIO<AnimationKind> {
  static void Read(const Json& j, AnimationKind& v, LoadContext& c) {
    std::string text;
    FieldIO<std::string>::Read(j, text, c);
    v = std::move(text);
  }
  static Json Write(const AnimationKind& v) { return v.text(); }
};

// Animations reduced to what the game uses: a panel opening and closing on
// the flag "opened", and looping attention effects.
class Animator : public Component {
  MOTOS_COMPONENT(Animator)
  AnimationKind kind = "panel";  // panel, pulse, flipflip, boomboom, spin, bob, blink, pop, none
  float speed = 1;
  bool loop = true;
  bool hide_on_close = true;
  std::map<std::string, bool> flags;
  void SetBool(const std::string& name, bool v);
  void Open() { SetBool("opened", true); }
  void Close() { SetBool("opened", false); }
  bool GetBool(const std::string& name) const;
  // A one-shot animation (loop off) that has not reached its end yet.
  bool Playing() const;
  void OnEnable() override;
  void OnDisable() override;
  ~Animator() override;
  void Update() override;
  // A panel: shown and not yet faded out after closing (see PanelStack).
  bool Covering() const;
  // When the panel was last shown opened (ordering of PanelStack); 0 never.
  long long open_stamp = 0;
  // Drawing adds these on top of the element's own transform. The looping
  // kinds' (pulse, flipflip, boomboom, bob, blink) are worked out from the
  // update's phase when first read, not on every update: read them after
  // Settled() (AnimatorAff does).
  mutable float visual_scale = 1;
  mutable float visual_scale_x = 1;
  mutable float visual_rotation = 0;
  mutable float visual_alpha = 1;
  mutable Vec2 visual_offset;
  float phase = 0;  // seconds into the current animation
  const Animator& Settled() const {
    if (settle_due_) Settle();
    return *this;
  }
  // Back to its first frame, at rest (a stopped attention animation).
  void Rest();

 private:
  using Kind = AnimationKind::Code;
  Kind KindCode() const { return kind.code(); }
  void Settle() const;
  // The kinds worked out on every update (panel, spin, pop, none).
  [[gnu::noinline]] void UpdateNow(Kind code, float dt);
  float open_ = 1;  // panel: 0 closed .. 1 open
  // What the last update left for Settle: its phase, kind and whether a
  // one-shot had ended.
  mutable bool settle_due_ = false;
  bool settle_ended_ = false;
  Kind settle_code_ = Kind::kOther;
  float settle_phase_ = 0;
};

class SpriteRenderer : public Component {
  MOTOS_COMPONENT(SpriteRenderer)
  SpriteRenderer() { drawn_only_ = true; }
  std::string sprite;
  Color color;
  Vec2 size{1, 1};  // world units
  int order = 0;
  bool flip_x = false;
  std::string material;
};

// Keeps a world element upright at a fixed place beside its parent, however
// the parent turns (a number disc over a riding bike).
//   badge->Add<KeepUpright>()->offset = {-0.27f, 0.27f};
class KeepUpright : public Component {
  MOTOS_COMPONENT(KeepUpright)
  Vec2 offset;  // world units from the parent's centre, unturned
  void Start() override { Apply(); }
  void Update() override { Apply(); }
  void Apply();
};

class AudioSource : public Component {
  MOTOS_COMPONENT(AudioSource)
  std::string clip;  // sound path without extension, e.g. "sounds/merge"
  bool loop = false;
  bool mute = false;
  float volume = 1;
  bool play_on_awake = false;
  void Awake() override;
  void OnDestroy() override;
  void Play();
  void Stop();
  void SetMute(bool m);
  bool IsPlaying() const;
  int plays = 0;

 private:
  int channel_ = -1;
};

class Camera : public Component {
  MOTOS_COMPONENT(Camera)
  float ortho_size = 5;  // half the height shown, in world units
  // The narrowest view kept (width / height): on a narrower screen the view
  // shows the width of this aspect and more height, so nothing is cut at the
  // sides. 0: always `ortho_size`.
  float min_aspect = 0;
  // Half the height shown on a screen of w x h pixels.
  float HalfHeight(int w, int h) const;
  float depth = 0;
  Color background{0, 0, 0, 1};
  bool clear = true;
  int culling_mask = -1;  // layers drawn, a bit per layer; 0 draws nothing
  float far_clip = 1000;
  bool orthographic = true;
};

// A root of screen controls that always covers the whole screen, so anchors
// reach the real screen edges on any aspect ratio.
class Canvas : public Component {
  MOTOS_COMPONENT(Canvas)
  void Awake() override { Fit(); }
  void Update() override { Fit(); }
  void Fit();
};

bool IsFadedMaterial(const std::string& material);
// "Materials/<name>_glow_material" draws a halo "materials/<name>_glow" behind
// the picture; "" for any other material.
std::string GlowPicture(const std::string& material);

}  // namespace motos
