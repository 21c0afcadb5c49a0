// The game's advertising service: banners and interstitials behind the
// player's ads switch, rewarded videos with a read-once polled result and the
// bookkeeping of every watched video, and the back key's exit flow. One object
// for the whole run, on an element that survives scene changes.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/ad_sdk.h"
#include "platform/behaviour.h"

namespace motos {

class ManagementApp;

class NorvaneAds : public Behaviour {
  MOTOS_COMPONENT(NorvaneAds)

  // The one wrapper; every caller reaches the service through it.
  static NorvaneAds* instance;
  // The service of the run: creates it in the running scene when the game has
  // none yet. Null only while no scene runs.
  static NorvaneAds* Get();
  // Start-up: puts the service on its own element in the running scene.
  static NorvaneAds* Create();

  // The element "pista2" carrying the game manager, found at the first
  // completed video. Held weakly: a reloaded scene brings a new manager.
  ElementRef managementApp;
  // Written by the SDK's thread; nothing in the game reads them.
  std::atomic<bool> initialized{false};
  AdUserInfo userInfo;  // valid once initialized is true
  // -1 nothing to report; 0 requested, not there yet; 1 loaded / watched.
  int32_t isRewardedVideoLoaded = -1;
  int32_t isRewardedVideoViewed = -1;

  ~NorvaneAds() override;
  void Awake() override;
  void Update() override;

  void BannerAd();
  void InterstitialAd();
  void VideoAd();
  // Read-once polls: 0 or 1 is handed out once and the field goes back to -1.
  int32_t CheckShowRewardedVideo();
  int32_t CheckLoadRewardedVideo();
  void ShowMoreGame();

  // The SDK's video listener.
  void VideoAdLoaded();
  void VideoAdCompleted();

  // How a panel waits for its video, with its own next_check_showrewarded
  // (-1: not waiting). Start: asks for a video and starts waiting now.
  void StartWaiting(int& next_check_showrewarded);
  // Every frame: polls at most once a second of game time; true once, when the
  // video asked for was watched (the reward is to be granted now).
  bool PollWatched(int& next_check_showrewarded);

 private:
  void CompleteVideoWork();
  ManagementApp* Manager();
};

}  // namespace motos
