// The advertising service in the running game: start-up, the ads switch, the
// read-once video result, what a watched video counts, the back key, restarts.
#include "services/norvane_ads.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/management_app.h"
#include "platform/ad_sdk.h"
#include "platform/analytics.h"
#include "platform/log.h"
#include "tests/play/play_support.h"

namespace motos {
namespace {

// The game scene brought up as start-up does it: the service arrives with the
// first scene, before the game manager starts.
struct AdsGame {
  // Members initialise in declaration order, so the SDK's present settings are copied into
  // `saved_settings` before the harness is built and before the body replaces them.
  explicit AdsGame(std::map<std::string, std::string> saved = test::WelcomedSave(),
                   AdSdkSettings sdk_settings = {})
      : saved_settings(AdSdk::Instance().settings()), g(std::move(saved)) {
    AdSdk::Instance().SetSettings(sdk_settings);
    std::string err;
    // Throwing ends the test here with the loader's message. An ASSERT macro can't be used in a
    // constructor, because it returns from the function.
    if (!g.engine().LoadScene("GameScene", &err)) throw std::runtime_error(err);
    NorvaneAds::Create();
    // The frame lets the scene and the new service start. JoinInit then waits for the SDK's
    // start-up, so a test can check `initialized` straight after construction.
    g.engine().StepFrames(1);
    AdSdk::Instance().JoinInit();
  }
  // The SDK object outlives the game, so a policy such as kSkip would carry over into the next
  // test if it were not put back.
  ~AdsGame() { AdSdk::Instance().SetSettings(saved_settings); }
  NorvaneAds& ads() { return *NorvaneAds::instance; }
  ManagementApp& app() { return g.app(); }
  double VideoLength() const { return AdSdk::Instance().settings().video_seconds; }
  // The frame in which the video ends, and the main-thread queue after it.
  void WatchToTheEnd() { g.Run(VideoLength() + 0.1); }

  AdSdkSettings saved_settings;
  test::GameHarness g;
};

// Builds on the welcomed save and replaces just its "services" text, so the two runs of a test
// differ in the Ads value alone.
std::map<std::string, std::string> Save(bool ads) {
  auto s = test::WelcomedSave();
  s["services"] = ads ? "PlayTime:10|Ads:True" : "PlayTime:10|Ads:False";
  return s;
}

TEST(Ads, StartUpMakesOneServiceAndTheAdsSwitchGovernsBannerAndInterstitial) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "ads on" : "ads off");
    AdsGame a(Save(on));
    ASSERT_NE(NorvaneAds::instance, nullptr);
    EXPECT_TRUE(LogContains("Awake NorvaneAds"));
    EXPECT_TRUE(a.ads().initialized);
    EXPECT_FALSE(a.ads().userInfo.user_id.empty());
    // The game manager asked for a banner when it started.
    EXPECT_EQ(a.g.engine().Find("Image_Ad_Banner") != nullptr, on);
    a.ads().InterstitialAd();
    // The panel is looked for half a second after the request. Running the full interstitial
    // length on top of that ends half a second past its closing time.
    a.g.Run(0.5);
    EXPECT_EQ(a.g.engine().Find("Panel_Ad_Interstitial") != nullptr, on);
    a.g.Run(AdSdk::Instance().settings().interstitial_seconds);
    EXPECT_EQ(a.g.engine().Find("Panel_Ad_Interstitial"), nullptr) << "it closes itself";
    if (on) {
      // Bought off in the missions panel: the banner goes at once.
      Program().ads = false;
      a.g.Run(0.1);
      EXPECT_EQ(a.g.engine().Find("Image_Ad_Banner"), nullptr);
      // Asking again with the switch off must not bring the banner back, so the switch has to be
      // read at each request and not just at start-up.
      a.ads().BannerAd();
      a.g.Run(0.1);
      EXPECT_EQ(a.g.engine().Find("Image_Ad_Banner"), nullptr);
    }
  }
}

TEST(Ads, VideoResultIsReadOnceAndAWatchedVideoCountsWhateverTheAdsSwitch) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "ads on" : "ads off");
    AdsGame a(Save(on));
    NorvaneAds& ads = a.ads();
    // The counters are compared with their values before the request, so the test does not depend
    // on what the save starts them at.
    int watch = a.app().mission_watch;
    double seen = a.app().videos_seen;
    ads.VideoAd();
    // A request sets the result to 0, not watched yet. Reading hands that value over and leaves
    // -1, meaning nothing new, which is why the same call gives two answers in a row. The loaded
    // flag below works the same way but separately: 0, then 1 once loaded, then -1.
    EXPECT_EQ(ads.CheckShowRewardedVideo(), 0);
    EXPECT_EQ(ads.CheckShowRewardedVideo(), -1);
    EXPECT_EQ(ads.CheckLoadRewardedVideo(), 0);
    a.g.Run(0.1);
    EXPECT_TRUE(LogContains("VideoAdLoaded"));
    EXPECT_EQ(ads.CheckLoadRewardedVideo(), 1);
    EXPECT_EQ(ads.CheckLoadRewardedVideo(), -1);
    // With the 0.1 s already run, this stops 0.9 s before the end, where nothing may be counted
    // yet. The one second run further down passes the end by 0.1 s, the same margin as
    // WatchToTheEnd.
    a.g.Run(a.VideoLength() - 1);
    EXPECT_EQ(ads.CheckShowRewardedVideo(), -1);
    EXPECT_EQ(a.app().mission_watch, watch);
    a.g.Run(1);
    EXPECT_EQ(ads.CheckShowRewardedVideo(), 1);
    EXPECT_EQ(ads.CheckShowRewardedVideo(), -1);
    EXPECT_TRUE(LogContains("onRewardedVideoFinished"));
    EXPECT_EQ(a.app().mission_watch, watch + 1);
    EXPECT_EQ(a.app().videos_seen, seen + 1);
    auto events = a.g.engine().analytics().sent();
    // Asserted before the loop, since with no such event the loop would check nothing and still
    // pass.
    ASSERT_EQ(a.g.engine().analytics().Count("VideoShown"), 1u);
    for (auto& [name, values] : events)
      if (name == "VideoShown") {
        // `at` throws on a missing key and std::get on another type, so an event with the wrong
        // shape fails the test too.
        EXPECT_EQ(std::get<std::string>(values.at("language")), a.g.engine().device().SystemLanguage());
        EXPECT_EQ(std::get<long long>(values.at("level")), a.app().level);
        EXPECT_EQ(std::get<std::string>(values.at("installerName")), a.g.engine().device().installer_package());
      }
  }
}

TEST(Ads, SecondRequestResetsTheResultAndOneCompletionGivesOneWatch) {
  AdsGame a;
  NorvaneAds& ads = a.ads();
  int watch = a.app().mission_watch;
  ads.VideoAd();
  a.g.Run(5);
  ads.VideoAd();
  // The fields are read directly here because the Check calls would use up the result that is
  // polled further down.
  EXPECT_EQ(ads.isRewardedVideoViewed, 0);
  EXPECT_EQ(ads.isRewardedVideoLoaded, 0);
  a.g.Run(a.VideoLength());
  EXPECT_EQ(ads.CheckShowRewardedVideo(), 1);
  // Long enough for a whole further video. If the first request had stayed queued behind the
  // second, it would finish in this time and show up as a second result, watch or event.
  a.g.Run(a.VideoLength() + 5);
  EXPECT_EQ(ads.CheckShowRewardedVideo(), -1);
  EXPECT_EQ(a.app().mission_watch, watch + 1);
  EXPECT_EQ(a.g.engine().analytics().Count("VideoShown"), 1u);
}

TEST(Ads, VideoCompletedWithNobodyPollingKeepsItsResultUntilReadOrReset) {
  AdsGame a;
  NorvaneAds& ads = a.ads();
  int watch = a.app().mission_watch;
  ads.VideoAd();
  a.WatchToTheEnd();
  a.g.Run(10);
  EXPECT_EQ(ads.isRewardedVideoViewed, 1);
  EXPECT_EQ(a.app().mission_watch, watch + 1) << "counted at completion, not at the poll";
  // The unread 1 is dropped by the new request, so a caller can't be rewarded for an earlier
  // video: the next read gives 0.
  ads.VideoAd();
  EXPECT_EQ(ads.CheckShowRewardedVideo(), 0);
}

// A panel's wait: poll at most once a second of game time; grant on 1.
TEST(Ads, PanelWaitPollsOnceASecondAndGrantsOnlyAWatchedVideo) {
  for (AdVideoPolicy policy : {AdVideoPolicy::kWatch, AdVideoPolicy::kSkip}) {
    bool watch = policy == AdVideoPolicy::kWatch;
    SCOPED_TRACE(watch ? "watch" : "skip");
    AdSdkSettings s;
    s.video_policy = policy;
    AdsGame a(test::WelcomedSave(), s);
    NorvaneAds& ads = a.ads();
    int missions = a.app().mission_watch;
    // -1 means that no wait is going on. StartWaiting and PollWatched change this variable, which
    // the panel owns, and a grant sets it back to -1.
    int next_check = -1;
    ads.StartWaiting(next_check);
    int polls = 0, grants = 0, last = next_check;
    double granted_at = -1, completed_at = -1;
    long long completed = AdSdk::Instance().videos_completed;
    // 1800 frames of 1/60 s, which is 30 s of game time.
    for (int frame = 0; frame < 60 * 30; ++frame) {
      a.g.Run(1.0 / 60);
      // Completion is noted before the poll of the same frame, so a grant in that very frame gives
      // equal times and still passes the `>=` check below.
      if (completed_at < 0 && AdSdk::Instance().videos_completed > completed) completed_at = Time().time;
      if (ads.PollWatched(next_check)) {
        ++grants;
        granted_at = Time().time;
      }
      // A poll shows itself by moving `next_check` on. The change to -1 at the grant is left out
      // of the count.
      if (next_check != last && next_check != -1) ++polls;
      last = next_check;
    }
    EXPECT_EQ(grants, watch ? 1 : 0);
    EXPECT_EQ(a.app().mission_watch, missions + (watch ? 1 : 0));
    EXPECT_EQ(a.g.engine().analytics().Count("VideoShown"), watch ? 1u : 0u);
    if (watch) {
      EXPECT_EQ(next_check, -1);
      EXPECT_GE(granted_at, completed_at);
      // The small extra absorbs rounding in the summed frame times.
      EXPECT_LE(granted_at - completed_at, 1.0 + 1e-6) << "granted at the first poll after the end";
      // A grant at 15.4 s, for example, allows 16 + 1 = 17 polls, where polling in each frame
      // would make hundreds.
      EXPECT_LE(polls, static_cast<int>(std::ceil(granted_at)) + 1);
    } else {
      EXPECT_NE(next_check, -1) << "the panel keeps waiting";
      // One poll a second over 30 s gives about 30. The range leaves room for where the first and
      // last polls fall.
      EXPECT_GE(polls, 28);
      EXPECT_LE(polls, 31);
    }
  }
}

TEST(Ads, BackKeyQuitsThroughTheSavingQuitUnlessTheSdkOrAnAdTakesIt) {
  enum Case { kNoExitFlow, kSdkExitFlow, kVideoOpen };
  for (Case c : {kNoExitFlow, kSdkExitFlow, kVideoOpen}) {
    SCOPED_TRACE(c);
    AdSdkSettings s;
    s.handles_exit = c == kSdkExitFlow;
    AdsGame a(test::WelcomedSave(), s);
    if (c == kVideoOpen) {
      a.ads().VideoAd();
      a.g.Run(1);
    }
    // Drops what start-up and the video logged, so the checks below see just what this key press
    // causes.
    ClearLogCapture();
    a.g.engine().PushInput({InputEvent::Back, 0, {}});
    a.g.Run(0.1);
    EXPECT_TRUE(LogContains("Escape key was pressed."));
    EXPECT_EQ(LogContains("Game exit"), c == kNoExitFlow);
    EXPECT_EQ(a.g.engine().quitting(), c == kNoExitFlow);
    EXPECT_EQ(AdSdk::Instance().exit_shown(), c == kSdkExitFlow);
    if (c == kVideoOpen) {
      EXPECT_FALSE(AdSdk::Instance().video_shown()) << "the back key closed the video";
      // Runs past the moment at which the video would have ended, to show that closing it also
      // cancels its completion.
      a.g.Run(a.VideoLength());
      EXPECT_EQ(a.ads().CheckShowRewardedVideo(), 0) << "closed early: never watched";
      EXPECT_EQ(a.ads().CheckShowRewardedVideo(), -1);
    }
    if (c == kNoExitFlow) {
      a.g.engine().Run();  // delivers the quit
      EXPECT_TRUE(LogContains("OnApplicationQuit"));
      EXPECT_NE(a.g.Saved("services").find("Ads:True"), std::string::npos) << "the quit saved the game";
    }
  }
}

TEST(Ads, ServiceSurvivesARestartAndCountsOnTheNewGameManager) {
  AdsGame a;
  NorvaneAds* service = NorvaneAds::instance;
  a.ads().VideoAd();
  a.WatchToTheEnd();
  // The id is kept, not the pointer, because the restart destroys the old manager and a new one
  // could get the same address.
  uint64_t old_manager = a.app().element()->id();
  a.app().RestartGame(true);
  bool back = false;
  // Gives the restart up to 600 frames, or 10 s. Both conditions are needed, as the scene name
  // alone does not show that a manager exists in it.
  for (int i = 0; i < 600 && !back; ++i) {
    a.g.Run(1.0 / 60);
    back = a.g.engine().scene()->name() == "GameScene" && FindManagementApp() != nullptr;
  }
  ASSERT_TRUE(back) << "the game scene did not come back";
  a.g.Run(0.5);  // its game manager starts and reads the save
  ManagementApp* app = FindManagementApp();
  EXPECT_NE(app->element()->id(), old_manager);
  EXPECT_EQ(NorvaneAds::instance, service);
  EXPECT_EQ(a.g.engine().FindAllNamed("NorvaneAds").size(), 1u);
  EXPECT_EQ(a.g.engine().FindAllNamed("AdSdk_Screen").size(), 1u);
  int watch = app->mission_watch;
  // The request goes through the service made before the restart, yet the watch must land on the
  // manager found after it. A service holding on to the old manager would fail here.
  service->VideoAd();
  a.WatchToTheEnd();
  EXPECT_EQ(app->mission_watch, watch + 1);
  EXPECT_EQ(service->CheckShowRewardedVideo(), 1);
}

TEST(Ads, SecondWrapperGoesAtTheEndOfTheFrameAndTheFirstStays) {
  AdsGame a;
  NorvaneAds* first = NorvaneAds::instance;
  NorvaneAds::Create();
  EXPECT_EQ(NorvaneAds::instance, first);
  // The surplus element is removed at the end of a frame, so it can be counted only after frames
  // have run.
  a.g.Run(0.1);
  AdSdk::Instance().JoinInit();
  EXPECT_EQ(a.g.engine().FindAllNamed("NorvaneAds").size(), 1u);
  EXPECT_EQ(NorvaneAds::instance, first);
  // One line from the service made in AdsGame and one from the second, which therefore does wake
  // before it is removed.
  EXPECT_EQ(LogCount("Awake NorvaneAds"), 2u);
}

}  // namespace
}  // namespace motos
