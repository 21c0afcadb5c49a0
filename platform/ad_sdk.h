// The publisher's advertising SDK, as a stand-in of our own that behaves like
// one: a banner strip at the bottom of the screen, an interstitial that covers
// the screen and closes itself, a rewarded video with a countdown and a close
// control, and an exit flow. Its screens are controls in a root element that
// survives scene changes and stays on top of the game.
//
// Threads: initialisation answers from a thread of its own; everything else,
// the video callbacks included, runs on the main thread in the SDK's per-frame
// step.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/element.h"

namespace motos {

struct AdUserInfo {
  std::string user_id;
  std::string user_name;
  std::string user_token;
};

struct AdInitListener {
  // Called from the SDK's own thread: store, do no game work.
  std::function<void(const AdUserInfo&)> initialized;
  std::function<void(const std::string& message)> failed;
};

struct AdVideoListener {
  // Both on the main thread. "completed" only when the video was watched to the end.
  std::function<void()> loaded;
  std::function<void()> completed;
};

// How videos end when nobody touches them: watched through, or closed at once.
enum class AdVideoPolicy { kWatch, kSkip };

struct AdSdkSettings {
  AdVideoPolicy video_policy = AdVideoPolicy::kWatch;
  double video_seconds = 15;        // real time
  double interstitial_seconds = 3;  // real time
  int init_delay_ms = 30;           // the answer of the "network", on the SDK's thread
  // The stand-in runs the exit flow on every platform, as publishers' SDKs do
  // on phones: the back key closes the topmost panel, else asks before quitting.
  bool handles_exit = true;
};

class AdSdk {
 public:
  // The same object on every call.
  static AdSdk& Instance();
  ~AdSdk();
  AdSdk(const AdSdk&) = delete;
  AdSdk& operator=(const AdSdk&) = delete;

  // Answers once, from another thread: "initialized" with the user record, or
  // "failed" with a message when the device has no connection.
  void Initialize(AdInitListener listener);
  // Waits until the answer of the last Initialize has been delivered.
  void JoinInit();
  // Drops the answer of the last Initialize if it has not come yet (its
  // listener is going away) and waits for the SDK's thread to end.
  void CancelInit();

  void ShowBanner();
  void HideBanner();
  // Shows one if it can (online, nothing else covering the screen); no result.
  void ShowInterstitial();
  // Opens a video at the SDK's next step and calls "loaded"; "completed" when
  // its countdown ends. One video at a time: a request while one is open or
  // waiting to open is dropped. Offline there is no video and no callback.
  void ShowRewardedVideo(AdVideoListener listener);
  bool ShouldHandleExit() const { return settings_.handles_exit; }
  // The screens speak the device's language through the game's texts: the
  // translation of a key, or empty when there is none (English is shown then).
  // Set before the screens are first built.
  void SetTranslator(std::function<std::string(const std::string& key)> t) { translate_ = std::move(t); }
  // A text of the screens: the translation of `key`, else `english`; "{0}"
  // stands for `arg`.
  std::string LocalText(const char* key, const char* english, const std::string& arg = "") const;
  // The publisher's exit flow, for the back key: closes the game's topmost
  // panel (PanelStack) when one is open; otherwise a confirmation that quits
  // the game on "yes" (the quit notification saves it).
  void Exit();

  // The player's side of the screens.
  void CloseVideo();          // the video's close control: no reward
  void AnswerExit(bool yes);  // the exit confirmation

  // What the SDK shows now.
  bool banner_shown() const { return banner_; }
  bool interstitial_shown() const { return interstitial_; }
  bool video_waiting() const { return video_ == Video::kWaiting; }
  bool video_shown() const { return video_ == Video::kPlaying; }
  bool exit_shown() const { return exit_; }
  // Whole seconds left on the video's countdown (0 when none plays).
  int VideoSecondsLeft() const;
  // Whether the back key of this frame belongs to an ad on screen (it closes
  // the video or the exit confirmation) rather than to the game.
  bool BackKeyTaken() const;

  const AdSdkSettings& settings() const { return settings_; }
  void SetSettings(const AdSdkSettings& s) { settings_ = s; }
  void SetVideoPolicy(AdVideoPolicy p) { settings_.video_policy = p; }

  // The SDK's per-frame step, run by its screen element.
  void Step();
  // Its screen element went away with the engine: whatever was showing is gone
  // and no callback of it will come.
  void ScreenGone(uint64_t screen_id);

  // Counts since the process started (logs and tests).
  long long videos_completed = 0;
  long long videos_closed_early = 0;
  long long interstitials_shown = 0;

 private:
  AdSdk() = default;
  enum class Video { kNone, kWaiting, kPlaying };
  bool EnsureScreen();
  void BuildScreen(Element* root);
  void Sync();
  bool Covering() const { return interstitial_ || video_ == Video::kPlaying || exit_; }
  void MarkCovered();

  AdSdkSettings settings_;
  std::thread init_thread_;
  // The initialisation's wait ends early when the game quits: a process that
  // quits before the SDK is ready is not held up, and nothing is reported then.
  std::mutex init_mutex_;
  std::condition_variable init_wake_;
  bool init_cancelled_ = false;
  AdUserInfo user_;

  ElementRef screen_;
  // Its parts that Sync sets every frame, found once when it is built.
  struct ScreenParts {
    ElementRef banner, interstitial, video, exit;
    ElementRef interstitial_countdown, video_countdown, video_fill;
  } parts_;
  bool banner_ = false;
  bool interstitial_ = false;
  double interstitial_until_ = 0;
  Video video_ = Video::kNone;
  AdVideoListener video_listener_;
  double video_started_ = 0;
  double video_until_ = 0;
  long long video_opened_frame_ = 0;
  bool exit_ = false;
  long long covered_frame_ = 0;     // frame in which the covering screen opened
  long long back_taken_frame_ = -1;
  std::function<std::string(const std::string&)> translate_;
};

}  // namespace motos
