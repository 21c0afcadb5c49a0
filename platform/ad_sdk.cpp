/*
 * Simulates an ad service inside the game: a banner, an interstitial, a rewarded video and a quit
 * question, drawn as layers of one UI element that is kept across scenes. The Show calls and Exit
 * only set flags and end times. Step, run by that element's Update, moves them on against the
 * engine's realtime clock, and Sync copies the flags to the layers, so each change of state is
 * followed by a Sync. Initialisation is separate: it waits on its own thread and reports through
 * its listener there, not on the caller's thread.
 */
#include "platform/ad_sdk.h"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <utility>

#include "platform/controls.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/panel_stack.h"

namespace motos {
namespace {

// The SDK's screen: drives its per-frame step, and tells it when it goes away.
class AdSdkScreen : public Component {
  MOTOS_COMPONENT(AdSdkScreen)
  uint64_t id = 0;
  // Nothing advances without a screen, so a Show call makes sure of one before it sets its flag.
  void Update() override { AdSdk::Instance().Step(); }
  ~AdSdkScreen() override { AdSdk::Instance().ScreenGone(id); }
};

// In reference pixels. The strip sits half of this, 42, off its anchor at the screen's edge.
constexpr float kBannerHeight = 84;

// The parent owns the new element; the returned pointer is only borrowed. `pos` is an offset from
// the anchor, so the video's close button at anchor {1, 1} with {-56, -56} lies inwards from the
// corner.
Element* Ui(Element* parent, const char* name, Vec2 anchor, Vec2 pos, Vec2 size) {
  auto e = std::make_unique<Element>(name);
  e->is_ui = true;
  e->anchor = anchor;
  e->SetLocalPosition({pos.x, pos.y, 0});
  e->size = size;
  return parent->AddChild(std::move(e));
}

Image* Picture(Element* e, const char* sprite, Color color = {}) {
  auto* i = e->Add<Image>();
  i->sprite = sprite;
  i->color = color;
  return i;
}

Text* Label(Element* e, const std::string& text, int size, Color color, bool bold = false) {
  auto* t = e->Add<Text>();
  t->text = text;
  t->font_size = size;
  t->color = color;
  t->bold = bold;
  return t;
}

constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kInk{0.11f, 0.11f, 0.17f, 1};
const Vec2 kCentre{0.5f, 0.5f};

// One hex digit per draw. 16 divides the generator's range evenly, so no digit is favoured.
std::string Hex(std::mt19937_64& rng, int digits) {
  std::string s;
  for (int i = 0; i < digits; ++i) s += "0123456789abcdef"[rng() % 16];
  return s;
}

// Without an engine the answer is offline, so the ad formats turn a request down before they touch
// the engine.
bool Online() { return Engine::Exists() && Engine::Get().device().InternetReachable(); }

}  // namespace

AdSdk& AdSdk::Instance() {
  static AdSdk sdk;
  return sdk;
}

// A std::thread destroyed while still joinable ends the program, so the wait is cut short and the
// thread joined first.
AdSdk::~AdSdk() { CancelInit(); }

void AdSdk::CancelInit() {
  {
    std::lock_guard<std::mutex> lock(init_mutex_);
    // Set under the mutex so that the thread cannot test the flag, miss the change and then sleep
    // through the notification.
    init_cancelled_ = true;
  }
  init_wake_.notify_all();
  // Joined after the lock is released: the woken thread needs the mutex to leave its wait.
  JoinInit();
}

// ------------------------------------------------------------ initialise --

void AdSdk::Initialize(AdInitListener listener) {
  // Assigning over a joinable std::thread would end the program. An earlier initialisation is not
  // cancelled here, so this call blocks until its delay and its listener are done.
  JoinInit();
  {
    std::lock_guard<std::mutex> lock(init_mutex_);
    // Clears what an earlier CancelInit left, or the new thread would return at once without
    // reporting.
    init_cancelled_ = false;
  }
  // Read on the calling thread, so the new thread does not touch the engine. The answer is the one
  // from before the delay, even if the connection changes meanwhile.
  bool online = Online();
  int delay = settings_.init_delay_ms;
  // The identity is made once and kept: a second Initialize reports the same user.
  if (user_.user_id.empty()) {
    std::mt19937_64 rng{std::random_device{}()};
    user_ = {"player-" + Hex(rng, 8), "Player", Hex(rng, 32)};
  }
  init_thread_ = std::thread([this, listener = std::move(listener), online, delay, user = user_] {
    {
      std::unique_lock<std::mutex> lock(init_mutex_);
      // True means cancelled, and then neither callback is called. The lock ends with this block,
      // so a listener never runs while the mutex is held.
      if (init_wake_.wait_for(lock, std::chrono::milliseconds(delay), [this] { return init_cancelled_; })) return;
    }
    if (online) {
      if (listener.initialized) listener.initialized(user);
    } else if (listener.failed) {
      listener.failed("AdSdk: cannot initialise: no internet connection");
    }
  });
}

void AdSdk::JoinInit() {
  if (init_thread_.joinable()) init_thread_.join();
}

// ---------------------------------------------------------------- screen --

std::string AdSdk::LocalText(const char* key, const char* english, const std::string& arg) const {
  // An unset translator or an empty translation falls back to the English text. Only the first
  // "{0}" is replaced: "Closes in {0}" with "3" gives "Closes in 3".
  std::string t = translate_ ? translate_(key) : std::string();
  if (t.empty()) t = english;
  if (size_t at = t.find("{0}"); at != std::string::npos) t.replace(at, 3, arg);
  return t;
}

bool AdSdk::EnsureScreen() {
  if (screen_) return true;
  if (!Engine::Exists() || !Engine::Get().scene()) {
    Log("AdSdk: no scene to show ads in");
    return false;
  }
  auto root = std::make_unique<Element>("AdSdk_Screen");
  root->is_ui = true;
  // The component carries its root's id so that ScreenGone can tell which screen went away.
  root->Add<AdSdkScreen>()->id = root->id();
  BuildScreen(root.get());
  Element* r = Engine::Get().Adopt(std::move(root), nullptr);
  Engine::Get().KeepAcrossScenes(r);
  // Must be set before Sync, which works through it and hides the layers whose flags are off.
  screen_ = r;
  Sync();
  return true;
}

// Sync finds the layers, both countdowns and the bar's fill by these names and paths, so a rename
// here must be matched there. Other captions are translated once, when the screen is built.
void AdSdk::BuildScreen(Element* root) {
  // Sizes are reference pixels; Sync stretches the full-screen parts to the screen.
  // The strip spans the screen; the creative keeps its shape in the middle.
  Element* banner = Ui(root, "Image_Ad_Banner", {0.5f, 0}, {0, kBannerHeight / 2}, {540, kBannerHeight});
  Picture(banner, "", {0.11f, 0.11f, 0.17f, 1});
  Picture(Ui(banner, "Image_Ad_Banner_Art", kCentre, {}, {540, kBannerHeight}), "ui/banner");

  Element* inter = Ui(root, "Panel_Ad_Interstitial", kCentre, {}, {540, 960});
  Picture(inter, "", {0.08f, 0.09f, 0.15f, 1});
  Label(Ui(inter, "Text_Ad_Interstitial_Title", {0.5f, 1}, {0, -70}, {500, 50}), LocalText("ad_title", "Advertisement"), 26,
        {0.75f, 0.78f, 0.88f, 1});
  Element* card = Ui(inter, "Image_Ad_Interstitial_Card", kCentre, {0, 20}, {440, 560});
  Picture(card, "ui/panel");
  Picture(Ui(card, "Image_Ad_Interstitial_Icon", kCentre, {0, 110}, {220, 220}), "icons/roulette");
  Label(Ui(card, "Text_Ad_Interstitial_Pitch", kCentre, {0, -50}, {380, 90}), LocalText("ad_pitch", "Spin, win, repeat!"), 34, kInk, true);
  Element* play = Ui(card, "Image_Ad_Interstitial_Play", kCentre, {0, -180}, {240, 80});
  Picture(play, "ui/button_green");
  Label(Ui(play, "Text_Ad_Interstitial_Play", kCentre, {0, 2}, {220, 60}), LocalText("ad_play", "Play free"), 30, kWhite, true);
  Label(Ui(inter, "Text_Ad_Interstitial_Countdown", {0.5f, 0}, {0, 110}, {500, 50}), "", 26, kWhite);

  Element* video = Ui(root, "Panel_Ad_Video", kCentre, {}, {540, 960});
  Picture(video, "", {0, 0, 0, 0.94f});
  Label(Ui(video, "Text_Ad_Video_Title", kCentre, {0, 260}, {500, 50}), LocalText("ad_video_title", "Rewarded video"), 32, kWhite, true);
  Element* screen = Ui(video, "Image_Ad_Video_Screen", kCentre, {0, 60}, {480, 270});
  Picture(screen, "", {0.17f, 0.37f, 0.85f, 1});
  Element* icon = Ui(screen, "Image_Ad_Video_Play", kCentre, {}, {150, 150});
  Picture(icon, "icons/video");
  icon->Add<Animator>()->kind = "pulse";
  Element* bar = Ui(video, "Image_Ad_Video_Bar", kCentre, {0, -110}, {480, 24});
  Picture(bar, "ui/bar_bg");
  Image* fill = Picture(Ui(bar, "Image_Ad_Video_Bar_Fill", kCentre, {}, {480, 24}), "ui/bar_fill");
  fill->fill_method = "horizontal";
  fill->fill_amount = 0;
  Label(Ui(video, "Text_Ad_Video_Countdown", kCentre, {0, -170}, {500, 50}), "", 34, kWhite, true);
  Label(Ui(video, "Text_Ad_Video_Hint", kCentre, {0, -220}, {500, 40}), LocalText("ad_video_hint", "Close now and get no reward"), 22,
        {0.7f, 0.7f, 0.78f, 1});
  Element* close = Ui(video, "Button_Ad_Video_Cerrar", {1, 1}, {-56, -56}, {72, 72});
  Picture(close, "icons/close");
  // The listeners capture nothing and go through Instance, so they hold no pointer that could
  // outlive its object.
  close->Add<Button>()->AddListener([] { AdSdk::Instance().CloseVideo(); });

  Element* exit = Ui(root, "Panel_Ad_Exit", kCentre, {}, {540, 960});
  Picture(exit, "", {0, 0, 0, 0.6f});
  Element* box = Ui(exit, "Image_Ad_Exit_Box", kCentre, {}, {440, 300});
  Picture(box, "ui/panel");
  Label(Ui(box, "Text_Ad_Exit", kCentre, {0, 60}, {400, 60}), LocalText("exit_question", "Quit the game?"), 34, kInk, true);
  Element* yes = Ui(box, "Button_Ad_Exit_Yes", kCentre, {-100, -60}, {170, 72});
  Picture(yes, "ui/button_green");
  yes->Add<Button>()->AddListener([] { AdSdk::Instance().AnswerExit(true); });
  Label(Ui(yes, "Text_Ad_Exit_Yes", kCentre, {0, 2}, {150, 56}), LocalText("yes", "Yes"), 30, kWhite, true);
  Element* no = Ui(box, "Button_Ad_Exit_No", kCentre, {100, -60}, {170, 72});
  Picture(no, "ui/button_grey");
  no->Add<Button>()->AddListener([] { AdSdk::Instance().AnswerExit(false); });
  Label(Ui(no, "Text_Ad_Exit_No", kCentre, {0, 2}, {150, 56}), LocalText("no", "No"), 30, kWhite, true);
}

void AdSdk::Sync() {
  Element* root = screen_.Get();
  if (!root || !Engine::Exists()) return;
  const Engine& en = Engine::Get();
  float s = en.UiScale();
  // Screen pixels back to reference pixels: a width of 1080 at a UI scale of 2 gives 540.
  Vec2 full{en.screen_w() / s, en.screen_h() / s};
  root->anchor = kCentre;
  root->SetLocalPosition({});
  root->size = full;
  // Drawn after, and so above, everything the game adds.
  root->SetAsLastSibling();
  // Every frame: the four layers are searched for again only when the tree's
  // shape has changed (showing or hiding one of them changes it too).
  static const char* const kLayers[] = {"Image_Ad_Banner", "Panel_Ad_Interstitial", "Panel_Ad_Video", "Panel_Ad_Exit"};
  struct Kept {
    uint64_t root = 0, version = 0;
    Element* layer[4] = {};
  };
  static thread_local Kept kept;
  // The root's id is compared too, so pointers into an earlier screen are not used for a rebuilt
  // one.
  if (kept.root != root->id() || kept.version != Element::ShapeVersion()) {
    kept.root = root->id();
    for (int i = 0; i < 4; ++i) kept.layer[i] = root->FindChild(kLayers[i]);
    kept.version = Element::ShapeVersion();
  }
  const bool on[4] = {banner_, interstitial_, video_ == Video::kPlaying, exit_};
  for (int i = 0; i < 4; ++i) {
    Element* e = kept.layer[i];
    if (!e) continue;
    if (e->active_self() != on[i]) e->SetActive(on[i]);
    // The banner is stretched in width only and keeps its height.
    if (i == 0) e->size.x = full.x;
    else e->size = full;
  }
  double now = en.clock().realtime;
  if (interstitial_)
    if (Element* t = root->FindChild("Panel_Ad_Interstitial/Text_Ad_Interstitial_Countdown")) {
      // Rounded up, so 2.3 s left reads 3. The 1e-9 keeps rounding noise just above 3 from reading
      // 4, and the lower bound stops a late frame from showing a negative number.
      int left = std::max(0, static_cast<int>(std::ceil(interstitial_until_ - now - 1e-9)));
      t->Get<Text>()->text = LocalText("ad_closes_in", "Closes in {0}", std::to_string(left));
    }
  if (video_ == Video::kPlaying) {
    if (Element* t = root->FindChild("Panel_Ad_Video/Text_Ad_Video_Countdown"))
      t->Get<Text>()->text = LocalText("ad_reward_in", "Reward in {0} s", std::to_string(VideoSecondsLeft()));
    if (Element* f = root->FindChild("Panel_Ad_Video/Image_Ad_Video_Bar/Image_Ad_Video_Bar_Fill")) {
      // The floor avoids a division by zero when a video's length is set to 0. Two seconds into a
      // five-second video the bar stands at 0.4.
      double len = std::max(1e-6, video_until_ - video_started_);
      f->Get<Image>()->fill_amount = static_cast<float>(std::clamp((now - video_started_) / len, 0.0, 1.0));
    }
  }
}

void AdSdk::ScreenGone(uint64_t id) {
  // An old screen destroyed after a new one was made must not wipe the new one's state.
  if (screen_.id() != id) return;
  screen_ = ElementRef();
  banner_ = interstitial_ = exit_ = false;
  video_ = Video::kNone;
  // Dropped without a call: a video cut off by its screen's end gives no reward.
  video_listener_ = {};
  // Frame numbers of the engine that went: a new engine counts from 0 again.
  covered_frame_ = 0;
  // -1 matches no frame, whereas 0 could match a new engine's first. Likewise a covered frame left
  // at 5000 would make the back key ignored until frame 5001.
  back_taken_frame_ = -1;
}

// Remembers the frame in which something opened. If the back key opens the exit question in frame
// 100, that press cannot close it; one in frame 101 can.
void AdSdk::MarkCovered() { covered_frame_ = Engine::Get().clock().frame; }

// ------------------------------------------------------------ ad formats --

void AdSdk::ShowBanner() {
  if (!Online()) {
    Log("AdSdk: no banner (no internet connection)");
    return;
  }
  if (!EnsureScreen()) return;
  if (!banner_) Log("AdSdk: banner shown");
  banner_ = true;
  Sync();
}

void AdSdk::HideBanner() {
  if (banner_) Log("AdSdk: banner hidden");
  banner_ = false;
  Sync();
}

void AdSdk::ShowInterstitial() {
  if (!Online()) {
    Log("AdSdk: no interstitial (no internet connection)");
    return;
  }
  // A video still waiting to start also blocks an interstitial.
  if (Covering() || video_ != Video::kNone) {
    Log("AdSdk: no interstitial while another ad is open");
    return;
  }
  if (!EnsureScreen()) return;
  interstitial_ = true;
  interstitial_until_ = Engine::Get().clock().realtime + settings_.interstitial_seconds;
  MarkCovered();
  ++interstitials_shown;
  Log("AdSdk: interstitial shown");
  Sync();
}

void AdSdk::ShowRewardedVideo(AdVideoListener listener) {
  if (video_ != Video::kNone) {
    Log("AdSdk: a rewarded video is already open; request dropped");
    return;
  }
  if (!Online()) {
    Log("AdSdk: no rewarded video available (no internet connection)");
    return;
  }
  if (!EnsureScreen()) return;
  // Only queued here: Step starts it once neither an interstitial nor the exit question is up. A
  // request turned down above is logged, and its listener is not called.
  video_ = Video::kWaiting;
  video_listener_ = std::move(listener);
  Log("AdSdk: rewarded video requested");
}

int AdSdk::VideoSecondsLeft() const {
  if (video_ != Video::kPlaying || !Engine::Exists()) return 0;
  double left = video_until_ - Engine::Get().clock().realtime;
  return std::max(0, static_cast<int>(std::ceil(left - 1e-9)));
}

void AdSdk::CloseVideo() {
  // A waiting request is left alone; only a playing video can be closed early.
  if (video_ != Video::kPlaying) return;
  video_ = Video::kNone;
  video_listener_ = {};
  ++videos_closed_early;
  Log("AdSdk: rewarded video closed before its end: no reward");
  Sync();
}

// ------------------------------------------------------------------ exit --

void AdSdk::Exit() {
  if (exit_) return;
  // An open panel of the game goes first, so the question appears only when there was none to
  // close.
  if (PanelStack::CloseTop()) return;
  if (!EnsureScreen()) return;
  exit_ = true;
  MarkCovered();
  Log("AdSdk: exit confirmation shown");
  Sync();
}

void AdSdk::AnswerExit(bool yes) {
  if (!exit_) return;
  // Cleared before anything else, so a second answer does nothing.
  exit_ = false;
  Sync();
  if (!yes) return;
  Log("AdSdk: exit confirmed");
  Engine::Get().Quit(0);
}

bool AdSdk::BackKeyTaken() const {
  if (!Engine::Exists() || !Engine::Get().BackPressed()) return false;
  long long frame = Engine::Get().clock().frame;
  // The answer is the same on either side of Step in a frame. After it, the recorded frame tells,
  // even though the layer may already be closed; before it, the second half repeats the test Step
  // will make.
  return back_taken_frame_ == frame || (Covering() && covered_frame_ < frame);
}

// ------------------------------------------------------------- each frame --

void AdSdk::Step() {
  if (!Engine::Exists()) return;
  Engine& en = Engine::Get();
  const Clock& c = en.clock();
  // The back key closes what covered the screen before this frame; a screen
  // opened in this frame by the same key press stays.
  if (en.BackPressed() && Covering() && covered_frame_ < c.frame) {
    // Recorded before closing, since afterwards nothing may be covering the screen. The exit
    // question is answered before a playing video is closed; with neither up, the press is used up
    // and closes nothing.
    back_taken_frame_ = c.frame;
    if (exit_)
      AnswerExit(false);
    else if (video_ == Video::kPlaying)
      CloseVideo();
  }
  // Checked ahead of the video, so a waiting one can start in the very step that ends the
  // interstitial.
  if (interstitial_ && c.realtime >= interstitial_until_ - 1e-9) {
    interstitial_ = false;
    Log("AdSdk: interstitial closed");
  }
  if (video_ == Video::kWaiting && !interstitial_ && !exit_) {
    video_ = Video::kPlaying;
    video_started_ = c.realtime;
    video_until_ = c.realtime + settings_.video_seconds;
    video_opened_frame_ = c.frame;
    MarkCovered();
    Log("AdSdk: rewarded video started");
    Sync();
    // Called through a copy: the callback may close the video, which clears the stored listener
    // while it is still running.
    if (auto loaded = video_listener_.loaded) loaded();
  } else if (video_ == Video::kPlaying) {
    // The skip policy waits for a later frame than the opening one, so `loaded` is reported before
    // the video closes unrewarded.
    if (settings_.video_policy == AdVideoPolicy::kSkip && c.frame > video_opened_frame_) {
      CloseVideo();
    } else if (c.realtime >= video_until_ - 1e-9) {
      // The listener is taken out and the state reset before `completed` runs, so the callback can
      // ask for another video without being refused as already open.
      AdVideoListener l = std::move(video_listener_);
      video_listener_ = {};
      video_ = Video::kNone;
      ++videos_completed;
      Log("AdSdk: rewarded video completed");
      Sync();
      if (l.completed) l.completed();
    }
  }
  // Refreshes the countdowns and the bar, and hides an interstitial that ended above.
  Sync();
}

}  // namespace motos
