// The stand-in publisher SDK on its own: its screens, their timing, touches and
// the back key, its answers from another thread, and what survives what.
#include "platform/ad_sdk.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/controls.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace motos {
namespace {

// AdSdk is one instance shared by the whole process, so its settings and counters outlive a test.
// Each test gets a new engine, and the settings found at the start are put back at the end. Videos
// and screens advance as the test steps the engine; initialisation runs on a real thread and has
// to be joined or cancelled.
class AdSdkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    SetLogCapture(true);
    ClearLogCapture();
    saved_ = sdk().settings();
    NewEngine();
  }
  void TearDown() override {
    engine_.reset();
    sdk().SetSettings(saved_);
  }
  void NewEngine() {
    // The old engine is destroyed before the new one is built; assigning directly would have both
    // alive at once.
    engine_.reset();
    engine_ = std::make_unique<Engine>(EngineOptions{});
    engine_->RunScene(std::make_unique<Scene>("Test"));
  }
  static AdSdk& sdk() { return AdSdk::Instance(); }
  Engine& en() { return *engine_; }

  // A finger pressed and lifted on a screen point, as a player taps.
  void TapAt(Vec2 p) {
    en().PushInput({InputEvent::FingerDown, 0, p});
    en().StepFrames(1);
    en().PushInput({InputEvent::FingerUp, 0, p});
    en().StepFrames(1);
  }
  void Tap(const char* name) {
    Element* e = en().Find(name);
    // ASSERT in a helper returns from the helper only, so the test goes on after a missing control
    // without tapping.
    ASSERT_NE(e, nullptr) << name << " is not shown";
    Rect r = e->ScreenRect();
    TapAt({r.cx, r.cy});
  }
  void Back() {
    en().PushInput({InputEvent::Back, 0, {}});
    en().StepFrames(1);
  }
  std::string TextOf(const char* name) {
    Element* e = en().FindAmongAll(name);
    return e && e->Get<Text>() ? e->Get<Text>()->text : "<none>";
  }
  // A game button under the middle of the screen.
  Button* GameButton() {
    auto e = std::make_unique<Element>("Button_Game");
    e->is_ui = true;
    e->size = {300, 300};
    e->Add<Image>();
    auto* b = e->Add<Button>();
    // The engine takes ownership, so the returned pointer is good only as long as the element
    // lives there.
    en().Adopt(std::move(e), nullptr);
    return b;
  }

  struct Calls {
    int loaded = 0;
    int completed = 0;
    std::thread::id completed_on;
  };
  // Both callbacks hold the caller's Calls by reference, so it must outlive the video.
  AdVideoListener Listen(Calls& c) {
    return {[&c] { ++c.loaded; },
            [&c] {
              ++c.completed;
              c.completed_on = std::this_thread::get_id();
            }};
  }

  AdSdkSettings saved_;
  std::unique_ptr<Engine> engine_;
};

TEST_F(AdSdkTest, InitialisationAnswersOnceFromAnotherThread) {
  for (bool offline : {false, true}) {
    SCOPED_TRACE(offline ? "offline" : "online");
    en().device().SetOffline(offline);
    // Only the counters are atomic. The plain variables are written on the SDK's thread and may be
    // read here because JoinInit comes first.
    std::atomic<int> ok{0}, failed{0};
    std::thread::id on;
    AdUserInfo user;
    std::string message;
    sdk().Initialize({[&](const AdUserInfo& u) {
                        user = u;
                        on = std::this_thread::get_id();
                        ++ok;
                      },
                      [&](const std::string& m) {
                        message = m;
                        on = std::this_thread::get_id();
                        ++failed;
                      }});
    sdk().JoinInit();
    EXPECT_EQ(ok, offline ? 0 : 1);
    EXPECT_EQ(failed, offline ? 1 : 0);
    EXPECT_NE(on, std::this_thread::get_id());
    if (offline) {
      EXPECT_NE(message.find("no internet connection"), std::string::npos) << message;
    } else {
      EXPECT_FALSE(user.user_id.empty());
      EXPECT_FALSE(user.user_token.empty());
    }
  }
}

// A game that quits while the SDK is still starting is not held up by it,
// and the listener it is dropping hears nothing; the next start answers again.
TEST_F(AdSdkTest, CancelledInitialisationEndsAtOnceWithoutAnswerAndTheNextOneAnswers) {
  AdSdkSettings slow = saved_;
  // Five seconds of delay against a limit of two: a cancel that sat the delay out would fail the
  // check.
  slow.init_delay_ms = 5000;
  sdk().SetSettings(slow);
  std::atomic<int> answers{0};
  sdk().Initialize({[&](const AdUserInfo&) { ++answers; }, [&](const std::string&) { ++answers; }});
  const auto start = std::chrono::steady_clock::now();
  sdk().CancelInit();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(answers, 0);

  slow.init_delay_ms = 1;
  sdk().SetSettings(slow);
  sdk().Initialize({[&](const AdUserInfo&) { ++answers; }, [&](const std::string&) { ++answers; }});
  sdk().JoinInit();
  // The counter is shared by both starts, so 1 also shows that the cancelled one did not answer
  // late.
  EXPECT_EQ(answers, 1);
}

TEST_F(AdSdkTest, WatchedVideoIsLoadedWhenItStartsAndCompletedOnlyWhenItsCountdownEnds) {
  Calls c;
  sdk().ShowRewardedVideo(Listen(c));
  EXPECT_EQ(c.loaded, 0) << "the video opens at the SDK's next step";
  en().StepFrames(1);
  EXPECT_EQ(c.loaded, 1);
  ASSERT_TRUE(sdk().video_shown());
  EXPECT_NE(en().Find("Panel_Ad_Video"), nullptr);
  EXPECT_EQ(TextOf("Text_Ad_Video_Countdown"), "Reward in 15 s");

  // Leaves about half a second, which the countdown rounds up to 1 s. The next full second crosses
  // the end.
  en().StepSeconds(sdk().settings().video_seconds - 0.5);
  EXPECT_EQ(c.completed, 0);
  EXPECT_EQ(TextOf("Text_Ad_Video_Countdown"), "Reward in 1 s");
  en().StepSeconds(1);
  EXPECT_EQ(c.completed, 1);
  // Unlike the initialisation answers, completion arrives on the thread that steps the engine.
  EXPECT_EQ(c.completed_on, std::this_thread::get_id());
  EXPECT_FALSE(sdk().video_shown());
  EXPECT_EQ(en().Find("Panel_Ad_Video"), nullptr);
  en().StepSeconds(20);
  EXPECT_EQ(c.loaded, 1);
  EXPECT_EQ(c.completed, 1);
}

TEST_F(AdSdkTest, VideoLeftBeforeItsEndGrantsNothing) {
  enum Way { kCloseControl, kBackKey, kSkipPolicy };
  for (Way way : {kCloseControl, kBackKey, kSkipPolicy}) {
    SCOPED_TRACE(way);
    // With kSkip no input is sent: the video leaves by itself within the two seconds stepped
    // below.
    sdk().SetVideoPolicy(way == kSkipPolicy ? AdVideoPolicy::kSkip : AdVideoPolicy::kWatch);
    // The counter carries over from earlier turns and tests, so only its growth by one is checked.
    long long early = sdk().videos_closed_early;
    Calls c;
    sdk().ShowRewardedVideo(Listen(c));
    en().StepFrames(1);
    EXPECT_EQ(c.loaded, 1);
    en().StepSeconds(2);
    if (way == kCloseControl) Tap("Button_Ad_Video_Cerrar");
    if (way == kBackKey) {
      Back();
      EXPECT_TRUE(sdk().BackKeyTaken()) << "the key went to the video, not to the game";
    }
    EXPECT_FALSE(sdk().video_shown());
    // Steps past the full length, so a countdown still running after the close would show up as a
    // completion.
    en().StepSeconds(sdk().settings().video_seconds + 1);
    EXPECT_EQ(c.completed, 0);
    EXPECT_EQ(sdk().videos_closed_early, early + 1);
  }
}

TEST_F(AdSdkTest, OneVideoAtATime) {
  Calls first, second;
  sdk().ShowRewardedVideo(Listen(first));
  // The second listener asks once before the first video opens and once while it plays; both
  // requests are dropped, not queued for later.
  sdk().ShowRewardedVideo(Listen(second));
  en().StepFrames(1);
  sdk().ShowRewardedVideo(Listen(second));
  en().StepSeconds(sdk().settings().video_seconds + 1);
  EXPECT_EQ(first.loaded, 1);
  EXPECT_EQ(first.completed, 1);
  EXPECT_EQ(second.loaded + second.completed, 0);
}

TEST_F(AdSdkTest, InterstitialCoversTheScreenAboveLaterControlsAndClosesItself) {
  Button* game = GameButton();
  en().StepFrames(1);
  sdk().ShowInterstitial();
  EXPECT_TRUE(sdk().interstitial_shown());
  // The game adds a control after the SDK's screen: the ad must stay on top.
  Button* later = GameButton();
  en().StepFrames(1);
  // The last root lies on top, so the SDK's screen has to move behind the later button in the
  // list.
  EXPECT_EQ(en().scene()->roots().back()->name, "AdSdk_Screen");
  TapAt({en().screen_w() / 2.f, en().screen_h() / 2.f});
  EXPECT_EQ(game->clicks + later->clicks, 0) << "a tap on the interstitial reached the game";

  en().StepSeconds(sdk().settings().interstitial_seconds);
  EXPECT_FALSE(sdk().interstitial_shown());
  EXPECT_EQ(en().Find("Panel_Ad_Interstitial"), nullptr);
  TapAt({en().screen_w() / 2.f, en().screen_h() / 2.f});
  EXPECT_EQ(later->clicks, 1) << "the game takes touches again";
}

TEST_F(AdSdkTest, BannerIsAStripAlongTheBottomOfAnyScreen) {
  // The second size doubles the first; the third keeps the first one's height but is wider.
  for (auto [w, h] : {std::pair{540, 960}, std::pair{1080, 1920}, std::pair{900, 960}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    en().SetScreenSize(w, h);
    sdk().ShowBanner();
    en().StepFrames(1);
    Element* b = en().Find("Image_Ad_Banner");
    ASSERT_NE(b, nullptr);
    Rect r = b->ScreenRect();
    // Screen y is measured from the bottom, so the strip's lower edge lies at 0.
    EXPECT_NEAR(r.cy - r.hh, 0, 0.5);
    EXPECT_NEAR(2 * r.hw, w, 0.5);
    // The height follows the UI scale, 84 at scale 1, and half a pixel is allowed for rounding.
    EXPECT_NEAR(2 * r.hh, 84 * en().UiScale(), 0.5);
    sdk().HideBanner();
    en().StepFrames(1);
    EXPECT_EQ(en().Find("Image_Ad_Banner"), nullptr);
  }
}

TEST_F(AdSdkTest, ScreensAndAPlayingVideoSurviveASceneChange) {
  Calls c;
  sdk().ShowBanner();
  sdk().ShowRewardedVideo(Listen(c));
  en().StepFrames(1);
  en().RunScene(std::make_unique<Scene>("Other"));
  // No frame is stepped after the change: the screen must already be in the new scene, and just
  // once.
  EXPECT_NE(en().Find("Image_Ad_Banner"), nullptr);
  EXPECT_EQ(en().FindAllNamed("AdSdk_Screen").size(), 1u);
  en().StepSeconds(sdk().settings().video_seconds + 1);
  EXPECT_EQ(c.completed, 1);
  EXPECT_TRUE(sdk().banner_shown());
}

TEST_F(AdSdkTest, AnEngineGoingAwayTakesWhatWasShowingWithIt) {
  Calls old;
  sdk().ShowBanner();
  sdk().ShowRewardedVideo(Listen(old));
  en().StepFrames(1);
  NewEngine();
  EXPECT_FALSE(sdk().banner_shown());
  EXPECT_FALSE(sdk().video_shown());
  Calls now;
  // One video at a time also means a dead engine's video must not block the next. Only the new
  // listener hears its end.
  sdk().ShowRewardedVideo(Listen(now));
  en().StepSeconds(sdk().settings().video_seconds + 1);
  EXPECT_EQ(now.completed, 1);
  EXPECT_EQ(old.completed, 0);
}

TEST_F(AdSdkTest, ExitFlowAsksAndQuitsOnlyOnYes) {
  EXPECT_TRUE(sdk().ShouldHandleExit()) << "the stand-in runs the exit flow on every platform";
  sdk().Exit();
  en().StepFrames(1);
  ASSERT_NE(en().Find("Panel_Ad_Exit"), nullptr);
  Back();
  EXPECT_FALSE(sdk().exit_shown()) << "the back key answers no";
  // Each answer closes the dialog, so Exit is asked again before the next way is tried.
  sdk().Exit();
  en().StepFrames(1);
  Tap("Button_Ad_Exit_No");
  EXPECT_FALSE(sdk().exit_shown());
  EXPECT_FALSE(en().quitting());
  sdk().Exit();
  en().StepFrames(1);
  Tap("Button_Ad_Exit_Yes");
  EXPECT_TRUE(en().quitting());
}

TEST_F(AdSdkTest, OfflineThereIsNothingToShow) {
  en().device().SetOffline(true);
  Calls c;
  sdk().ShowBanner();
  sdk().ShowInterstitial();
  sdk().ShowRewardedVideo(Listen(c));
  // Long enough for a video to open and finish, had the request been kept.
  en().StepSeconds(sdk().settings().video_seconds + 1);
  EXPECT_FALSE(sdk().banner_shown());
  EXPECT_FALSE(sdk().interstitial_shown());
  EXPECT_EQ(c.loaded + c.completed, 0);
}

}  // namespace
}  // namespace motos
