/*
 * Connects the game to the ad SDK and turns the SDK's video callbacks into fields that panels
 * poll. A panel calls StartWaiting and then PollWatched on every frame; a finished video is posted
 * to the engine's queue, where it sets the watched field and is counted on the game manager. That
 * field is shared, so whichever panel reads the result first takes it. Update also hides the
 * banner once ads are off and handles the back key.
 */
#include "services/norvane_ads.h"

#include <cmath>
#include <memory>

#include "core/game_state.h"
#include "core/management_app.h"
#include "platform/analytics.h"
#include "platform/device.h"
#include "services/localization.h"

namespace motos {

MOTOS_REGISTER(NorvaneAds) {
  t.Method("BannerAd", &NorvaneAds::BannerAd)
      .Method("InterstitialAd", &NorvaneAds::InterstitialAd)
      .Method("VideoAd", &NorvaneAds::VideoAd)
      .Method("ShowMoreGame", &NorvaneAds::ShowMoreGame);
}

NorvaneAds* NorvaneAds::instance = nullptr;

NorvaneAds* NorvaneAds::Create() {
  if (!Engine::Exists() || !E().scene()) return nullptr;
  auto e = std::make_unique<Element>("NorvaneAds");
  auto* ads = e->Add<NorvaneAds>();
  E().Adopt(std::move(e), nullptr);
  return ads;
}

NorvaneAds* NorvaneAds::Get() { return instance ? instance : Create(); }

NorvaneAds::~NorvaneAds() {
  // The SDK's thread may still be about to write this wrapper's fields.
  AdSdk::Instance().JoinInit();
  if (instance == this) instance = nullptr;
}

void NorvaneAds::Awake() {
  Log("Awake NorvaneAds");
  if (!instance)
    instance = this;
  else if (instance != this)
    E().Destroy(element());
  E().KeepAcrossScenes(element());
  // The SDK's screens in the player's language.
  AdSdk::Instance().SetTranslator([](const std::string& key) {
    std::string t = Tr(key);
    // The not-found wording is turned into an empty string, so it is not handed to the SDK as a
    // translation.
    return t == "Localized text not found" ? std::string() : t;
  });
  AdInitListener listener;
  listener.initialized = [this](const AdUserInfo& user) {
    userInfo = user;
    // The release store comes after userInfo is written, so a thread that reads true with acquire
    // also sees the complete user data.
    initialized.store(true, std::memory_order_release);
  };
  listener.failed = [](const std::string& message) { Log(message); };
  AdSdk::Instance().Initialize(std::move(listener));
}

void NorvaneAds::Update() {
  AdSdk& sdk = AdSdk::Instance();
  // Ads bought off: the banner goes at once, not at the next request.
  if (!Program().ads && sdk.banner_shown()) sdk.HideBanner();
  if (!E().BackPressed()) return;
  Log("Escape key was pressed.");
  // An ad on screen takes the key for itself (it closes the video).
  if (sdk.BackKeyTaken()) return;
  if (sdk.ShouldHandleExit()) {
    sdk.Exit();
  } else {
    Log("Game exit");
    E().Quit(0);
  }
}

void NorvaneAds::BannerAd() {
  if (Program().ads) AdSdk::Instance().ShowBanner();
}

void NorvaneAds::InterstitialAd() {
  if (Program().ads) AdSdk::Instance().ShowInterstitial();
}

void NorvaneAds::VideoAd() {
  // Clearing both fields first keeps an earlier video's unread result from counting for this one.
  // Unlike banners and interstitials, videos do not depend on the ads switch.
  isRewardedVideoLoaded = 0;
  isRewardedVideoViewed = 0;
  // Through the one instance: the listener outlives no wrapper.
  AdVideoListener listener;
  listener.loaded = [] {
    if (instance) instance->VideoAdLoaded();
  };
  listener.completed = [] {
    if (instance) instance->VideoAdCompleted();
  };
  AdSdk::Instance().ShowRewardedVideo(std::move(listener));
}

static int32_t ReadOnce(int32_t& field) {
  int32_t v = field;
  if (v != -1) field = -1;
  return v;
}

int32_t NorvaneAds::CheckShowRewardedVideo() { return ReadOnce(isRewardedVideoViewed); }
int32_t NorvaneAds::CheckLoadRewardedVideo() { return ReadOnce(isRewardedVideoLoaded); }

void NorvaneAds::ShowMoreGame() {}

void NorvaneAds::VideoAdLoaded() {
  Log("VideoAdLoaded");
  isRewardedVideoLoaded = 1;
}

void NorvaneAds::VideoAdCompleted() {
  // Never in the middle of a panel's poll: the work runs when the queue drains.
  E().Post([] {
    // The instance is looked up again when the queue drains, since the wrapper may be gone by
    // then.
    if (instance) instance->CompleteVideoWork();
  });
}

ManagementApp* NorvaneAds::Manager() {
  // The kept element is used while it is alive and still carries the manager; otherwise a new
  // search replaces it.
  if (Element* e = managementApp.Get())
    if (!e->destroyed())
      if (auto* m = e->Get<ManagementApp>()) return m;
  ManagementApp* m = FindManagementApp();
  managementApp = m ? ElementRef(m->element()) : ElementRef();
  return m;
}

void NorvaneAds::CompleteVideoWork() {
  Log("onRewardedVideoFinished");
  // Set before the manager is looked up, so the player's reward does not depend on the bookkeeping
  // below.
  isRewardedVideoViewed = 1;
  ManagementApp* m = Manager();
  if (!m) {
    Log("watched video not counted: no game manager on pista2");
    return;
  }
  m->mission_watch += 1;
  m->SetFlagAlert();
  m->videos_seen += 1;
  E().analytics().CustomEvent("VideoShown", {{"language", E().device().SystemLanguage()},
                                             {"level", static_cast<long long>(m->level)},
                                             {"installerName", E().device().installer_package()}});
}

void NorvaneAds::StartWaiting(int& next_check_showrewarded) {
  VideoAd();
  // Started at 12.7 s the mark is 12, so the next poll passes at once and moves it to 13.
  next_check_showrewarded = static_cast<int>(std::floor(Time().time));
}

bool NorvaneAds::PollWatched(int& next_check_showrewarded) {
  if (next_check_showrewarded == -1) return false;
  if (static_cast<int>(std::floor(Time().time)) < next_check_showrewarded) return false;
  next_check_showrewarded += 1;
  if (CheckShowRewardedVideo() != 1) return false;
  // Back to -1, so one watched video gives true once.
  next_check_showrewarded = -1;
  return true;
}

}  // namespace motos
