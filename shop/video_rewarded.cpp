/*
 * Offers a reward of money, boxes or screws, usually for watching a video. OnEnable resets the
 * offer, Confirm starts waiting for the video, and Update polls until Watched runs. Watched grants
 * boxes and screws at once but only doubles the money, which Close pays in; a close follows one
 * second later if the player has not closed by hand. `closed_`, `video_seen` and
 * next_check_showrewarded together keep an offer from being confirmed or paid twice.
 */
#include "shop/video_rewarded.h"

#include <cmath>
#include <cstdio>

#include "board/inventory.h"
#include "core/management_app.h"
#include "core/number_text.h"
#include "platform/particles.h"
#include "services/norvane_ads.h"
#include "ui/panel_controls.h"

namespace motos {

MOTOS_REGISTER(VideoRewarded) {
  t.Field("reward_without_video", &VideoRewarded::reward_without_video)
      .Field("reward", &VideoRewarded::reward)
      .Field("amount", &VideoRewarded::amount)
      .Field("letter", &VideoRewarded::letter)
      .Field("video_seen", &VideoRewarded::video_seen)
      .Field("revenueText", &VideoRewarded::revenueText)
      .Field("imageVideo", &VideoRewarded::imageVideo)
      .Field("imageLoadingVideo", &VideoRewarded::imageLoadingVideo)
      .Field("quantity", &VideoRewarded::quantity)
      .Field("image", &VideoRewarded::image)
      .Field("money", &VideoRewarded::money)
      .Field("box", &VideoRewarded::box)
      .Field("screw", &VideoRewarded::screw)
      .Field("buttonVideo", &VideoRewarded::buttonVideo)
      .Field("particle_money", &VideoRewarded::particle_money)
      .Field("particle_screws", &VideoRewarded::particle_screws)
      .Field("pointer_hand", &VideoRewarded::pointer_hand)
      .Field("canvas_dialogue", &VideoRewarded::canvas_dialogue)
      .Field("next_check_showrewarded", &VideoRewarded::next_check_showrewarded)
      .Method("Confirm", &VideoRewarded::Confirm)
      .Method("Close", &VideoRewarded::Close)
      .Method("SetRevenue", &VideoRewarded::SetRevenue)
      .Method("EnableButton", &VideoRewarded::EnableButton)
      .Method("DisableButton", &VideoRewarded::DisableButton)
      .Method("ViewLoadingVideo", &VideoRewarded::ViewLoadingVideo);
}

namespace {

constexpr int kMaxFlyingScrews = 20;



}  // namespace

// Moves the value up by one letter at most, with three decimals: 1234.6 becomes 1.235 with the
// next letter. Below 1000, or when the letter is unknown or the last one, both parts come back
// unchanged.
VideoRewarded::Money VideoRewarded::NextLetterForm(float value, const std::string& l) {
  Money m{value, l};
  if (value < 1000) return m;
  const LetterNames& names = Program().final_letters;
  int i = names.IndexOf(l);
  if (i < 0 || static_cast<size_t>(i) + 1 >= names.size()) return m;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(value) / 1000.0);
  // Reading the printed text back gives the rounded number; the plain quotient stands in if the
  // text can't be parsed.
  m.amount = ParseFloat(buf).value_or(value / 1000.f);
  m.letter = names.NameAt(static_cast<size_t>(i) + 1);
  return m;
}

// Looks up the board as well, so methods that use `inventory` call this first.
ManagementApp* VideoRewarded::App() {
  if (!managementApp) managementApp = FindManagementApp();
  if (!inventory) inventory = FindInventory();
  return managementApp;
}

void VideoRewarded::OnEnable() {
  closed_ = false;
  if (auto* a = element()->Get<Animator>()) a->Open();
  if (NorvaneAds* ads = NorvaneAds::Get()) ads->BannerAd();
  ManagementApp* app = App();
  video_seen = false;
  if (Element* pic = image.Get())
    if (auto* i = pic->Get<Image>()) i->sprite = reward == "money" ? money : reward == "box" ? box : screw;
  ShowAmount();
  EnableButton();
  ViewLoadingVideo(false);
  // -1 means that no video is awaited: Confirm requires it and Update stops on it.
  next_check_showrewarded = -1;
  if (!canvas_dialogue) canvas_dialogue = E().FindAmongAll("Canvas_DIALOGUE");
  // This panel has no tutorial dialogue of its own, so only the shared layer steps aside, until
  // Close restores it.
  dialogue_aside_.Hide(nullptr, canvas_dialogue.Get());
  if (!pointer_hand) pointer_hand = element()->FindChild("Image_Video_Cerrar_PointerHand");
  // A flag of its own: the insects step is marked before any offer can come.
  bool first_offer = app && !app->first_offer_shown && !reward_without_video;
  ShowHand(pointer_hand.Get(), first_offer, HandAnimation::kFromStart);
  // `first_offer` already implies that `app` is there, so it is used without another check.
  if (first_offer) {
    app->first_offer_shown = true;
    app->guide[GuideKey(GuideStep::kInsects2)] = 1;
  }
  if (wide_fit_.Begin(element()))
    for (const char* name : {"Image_Dim", "Image_Panel_Video"})
      if (Element* c = element()->FindChild(name)) c->MoveLocalY(10);
}

void VideoRewarded::ShowAmount() {
  if (reward_without_video) return;
  if (reward == "money")
    SetText(quantity, FloatToText(amount) + " " + letter);
  else
    SetText(quantity, FloatToText(amount));
}

void VideoRewarded::EnableButton() {
  Element* b = buttonVideo.Get();
  if (!b) return;
  if (auto* btn = b->Get<Button>()) btn->interactable = true;
  if (auto* a = b->Get<Animator>()) a->SetEnabled(true);
}

void VideoRewarded::DisableButton() {
  Element* b = buttonVideo.Get();
  if (!b) return;
  if (auto* btn = b->Get<Button>()) btn->interactable = false;
  if (auto* a = b->Get<Animator>()) {
    // Back to the start of the animation before it stops, so the button does not freeze halfway
    // through a pulse.
    a->phase = 0;
    a->SetEnabled(false);
  }
}

void VideoRewarded::ViewLoadingVideo(bool loading) {
  if (Element* i = imageVideo.Get()) i->SetActive(!loading);
  if (Element* i = imageLoadingVideo.Get()) i->SetActive(loading);
}

void VideoRewarded::Confirm() {
  // Refuses a closed offer, one already watched and one still waiting, so a second press can't
  // start another video.
  if (closed_ || video_seen || next_check_showrewarded != -1) return;
  NorvaneAds* ads = NorvaneAds::Get();
  if (!ads) {
    Log("video offer: no advertising service; no video");
    return;
  }
  DisableButton();
  ViewLoadingVideo(false);
  ads->StartWaiting(next_check_showrewarded);
}

void VideoRewarded::Update() {
  if (closed_ || next_check_showrewarded == -1) return;
  NorvaneAds* ads = NorvaneAds::Get();
  if (ads && ads->PollWatched(next_check_showrewarded)) Watched();
}

void VideoRewarded::Watched() {
  video_seen = true;
  ManagementApp* app = App();
  if (reward == "money") {
    SetRevenue();
  } else if (reward == "box") {
    // The fraction is dropped: an amount of 2.5 gives 2 boxes.
    int boxes = static_cast<int>(amount);
    if (!inventory || !app)
      Log("video offer: no board for the boxes");
    else
      for (int i = 0; i < boxes; ++i) inventory->Allocate(app->rewarded_box, "Box3", "", 0, true, false);
  } else if (reward == "screw") {
    if (app) app->AddScrews(static_cast<int>(amount), false);
  } else {
    Log("video offer: unknown reward \"" + reward + "\"; nothing granted");
  }
  StartRoutine(ScheduleClose());
}

// Overwrites `amount` and `letter`, so each call doubles again: 600 becomes 1200, kept as 1.2 with
// the next letter. Close pays whatever is stored here.
void VideoRewarded::SetRevenue() {
  Money m = NextLetterForm(amount * 2, letter);
  amount = m.amount;
  letter = m.letter;
  if (reward_without_video) SetText(revenueText, FloatToText(amount) + " " + letter);
}

// Leaves a second before closing; if the player closes by hand in that time, Close returns at
// once.
Routine VideoRewarded::ScheduleClose() {
  co_await WaitRealtime(1);
  Close();
}

void VideoRewarded::Close() {
  // Paid once: a close by hand and the scheduled one never pay twice.
  if (closed_) return;
  closed_ = true;
  // Ends the polling, so a video that finishes after the close no longer reaches Watched.
  next_check_showrewarded = -1;
  ManagementApp* app = App();
  // Closing an offer that needs a video before it has been watched pays nothing. Boxes are absent
  // below because Watched has already handed them out.
  if (reward_without_video || video_seen) {
    if (reward == "money") {
      if (inventory)
        inventory->AccumulateMoney(letter, amount, IncomeSource::kVideo);
      else
        Log("video offer: no board to pay the money into");
      if (Element* p = particle_money.Get())
        if (auto* ps = p->Get<ParticleSystem>()) ps->Play();
    } else if (reward == "screw") {
      SendScrewsFlying(particle_screws.Get(), static_cast<int>(amount), kMaxFlyingScrews);
    }
  }
  ShowHand(pointer_hand.Get(), false, HandAnimation::kFromStart);
  dialogue_aside_.Restore(canvas_dialogue.Get());
  if (auto* a = element()->Get<Animator>())
    a->Close();
  else
    element()->SetActive(false);
  // Saved last, so that the money paid in above comes before the save.
  if (app) app->SetPlayerPrefData();
}

}  // namespace motos
