/*
 * Runs the prize wheel: a paid, video or free request ends in SpinRoulette, which locks the
 * buttons and starts SpinningRoulette. That routine draws the prize first, steers the wheel to it,
 * settles the cost and calls GivePrize. A second routine, Spinning, turns the picture frame by
 * frame; the two share `speed` and `spin`, which ends the turning. The video path is longer:
 * ShowRewardedVideo starts a wait that Update polls until the video counts as watched. `spinning_`
 * is held until the wheel has stopped and blocks new spins, closing and the button resets in
 * OnEnable.
 */
#include "shop/roulette.h"

#include <cmath>

#include "board/inventory.h"
#include "board/turbo.h"
#include "core/management_app.h"
#include "core/number_text.h"
#include "platform/log.h"
#include "platform/particles.h"
#include "platform/physics.h"
#include "platform/table_reader.h"
#include "services/localization.h"
#include "services/moto_names.h"
#include "services/norvane_ads.h"
#include "shop/panel_support.h"

namespace motos {

MOTOS_REGISTER(Roulette) {
  t.Field("collider_aguja", &Roulette::collider_aguja)
      .Field("collider_pilar_1", &Roulette::collider_pilar_1)
      .Field("collider_pilar_2", &Roulette::collider_pilar_2)
      .Field("collider_pilar_3", &Roulette::collider_pilar_3)
      .Field("collider_pilar_4", &Roulette::collider_pilar_4)
      .Field("collider_pilar_5", &Roulette::collider_pilar_5)
      .Field("ImageRoulette", &Roulette::ImageRoulette)
      .Field("ImageMoto", &Roulette::ImageMoto)
      .Field("collider_20Screws", &Roulette::collider_20Screws)
      .Field("collider_Turbo", &Roulette::collider_Turbo)
      .Field("collider_5Screws", &Roulette::collider_5Screws)
      .Field("collider_Money", &Roulette::collider_Money)
      .Field("collider_Moto", &Roulette::collider_Moto)
      .Field("TextMoney", &Roulette::TextMoney)
      .Field("ButtonVideo", &Roulette::ButtonVideo)
      .Field("TextPendingVideos", &Roulette::TextPendingVideos)
      .Field("ImageVideo", &Roulette::ImageVideo)
      .Field("ImageLoadingVideo", &Roulette::ImageLoadingVideo)
      .Field("ButtonScrews", &Roulette::ButtonScrews)
      .Field("TextThanks", &Roulette::TextThanks)
      .Field("TextInfo", &Roulette::TextInfo)
      .Field("ButtonFree", &Roulette::ButtonFree)
      .Field("ButtonClose", &Roulette::ButtonClose)
      .Field("particle_screws", &Roulette::particle_screws)
      .Field("particle_money", &Roulette::particle_money)
      .Field("button_turbo", &Roulette::button_turbo)
      .Field("panel_dialogue_roulette", &Roulette::panel_dialogue_roulette)
      .Field("canvas_dialogue", &Roulette::canvas_dialogue)
      .Field("amout_screws", &Roulette::amout_screws)
      .Field("table", &Roulette::table)
      .Method("ShowRewardedVideo", &Roulette::ShowRewardedVideo)
      .Method("SpinFree", &Roulette::SpinFree)
      .Method("SpinScrews", &Roulette::SpinScrews)
      .Method("Close", &Roulette::Close);
}

namespace {
// Caps the particles, not the prize: 50 screws would still be paid in full with 20 flying.
constexpr int kMaxFlying = 20;
// SpinFree and SpinScrews in the header pass 0 and 2 as plain numbers, so these values must stay
// in step with them.
constexpr int kTypeFree = 0, kTypeVideo = 1, kTypeScrews = 2;
}  // namespace

// ------------------------------------------------------------------ table --

RouletteTable LoadRouletteTable(const std::string& path, std::vector<std::string>* problems) {
  RouletteTable t;
  TableReader r(path);
  r.Whole("spin_screws", t.spin_screws, 1, 1000000)
      .Whole("big_screws", t.big_screws, 1, 1000000)
      .Whole("small_screws", t.small_screws, 1, 1000000)
      .NumberAbove("turbo_seconds", t.turbo_seconds, 0, 3600)
      .NumberAbove("money_times", t.money_times, 0, 999);
  return r.Result(t, RouletteTable{}, problems);
}

// GivePrize compares these strings, and the grouping must agree with kSegments in
// SpinningRoulette. With nine equally likely numbers, 20 screws come up in 1 of 9 spins and each
// other prize in 2 of 9.
const char* RoulettePrize(int n) {
  switch (n) {
    case 1: return "20screws";
    case 2: case 3: return "turbo";
    case 4: case 5: return "5screws";
    case 6: case 7: return "money";
    case 8: case 9: return "moto";
    default: return "";
  }
}

int DrawRouletteNumber() { return E().RandomRange(1, 10); }

// Carries by one letter at most: a price of 600 with `times` 2 gives 1200, which becomes 1.2 with
// the next letter, while 400 gives 800 and stays as it is. DisplayMoney and GivePrize both use
// this, so the wheel shows the amount by the same sum that pays it.
LetterValue RouletteMoney(float price, const std::string& letter, float times) {
  LetterValue v{price * times, letter};
  if (v.value < 1000) return v;
  const LetterNames& names = Program().final_letters.size() ? Program().final_letters : LetterNames::Standard();
  int i = names.IndexOf(letter);
  // An unknown letter, or the last one, has nothing to carry into, so the value stays at 1000 or
  // more.
  if (i < 0 || static_cast<size_t>(i) + 1 >= names.size()) return v;
  // Rounding to a whole number first leaves at most three decimals after the division: 1234.6
  // becomes 1235 and then 1.235.
  v.value = std::round(v.value) / 1000.f;
  v.value = std::round(v.value * 1000.f) / 1000.f;
  v.letter = names.NameAt(static_cast<size_t>(i) + 1);
  return v;
}

// ------------------------------------------------------------------ panel --

ManagementApp* Roulette::App() {
  // Looked up on first use and kept; a failed lookup is tried again at the next call, so callers
  // must handle null.
  if (!managementApp) managementApp = FindManagementApp();
  return managementApp;
}

// Fills in what the scene left unset. OnEnable calls this itself if it comes first, and `loaded_`
// keeps the table from being read twice.
void Roulette::Awake() {
  App();
  if (!inventory) inventory = FindInventory();
  if (!button_turbo) button_turbo = E().FindAmongAll("Button_Turbo");
  if (!panel_dialogue_roulette) panel_dialogue_roulette = E().FindAmongAll("Panel_Dialogue_Roulette");
  if (!canvas_dialogue) canvas_dialogue = E().FindAmongAll("Canvas_DIALOGUE");
  if (!loaded_ && !table.empty()) {
    std::vector<std::string> problems;
    prizes_ = LoadRouletteTable(E().DataPath(table), &problems);
    for (auto& p : problems) Log(p + "; the defaults are used");
    // CheckScrews, SpinRoulette and the payment all read amout_screws, so the table's price is
    // copied there; without a table the copy goes the other way.
    amout_screws = prizes_.spin_screws;
  } else if (!loaded_) {
    prizes_.spin_screws = amout_screws;
  }
  loaded_ = true;
}

void Roulette::OnEnable() {
  if (!loaded_) Awake();
  if (NorvaneAds* a = NorvaneAds::Get()) a->BannerAd();
  ManagementApp* app = App();
  int videos = app ? app->roulette_pending_videos : 0;
  // A panel shown again in mid-spin keeps its buttons locked; setting them here would offer
  // presses that the running spin refuses.
  if (!spinning_) {
    if (videos > 0)
      EnableButtonVideo();
    else
      DisableButtonVideo();
    // A negative value means that no video is awaited, and Update then does not poll.
    next_check_showrewarded = -1;
    CheckScrews();
  }
  DisplayPendingVideos();
  if (!spinning_) ShowInfo(Tr("roulette_info"));
  if (Element* m = ImageMoto.Get(); m && app)
    if (auto* i = m->Get<Image>()) i->sprite = "motos/" + app->video_moto;
  DisplayMoney();
  dialogue_aside_.Hide(panel_dialogue_roulette.Get(), canvas_dialogue.Get());
  FitWideScreen();
}

void Roulette::OnDisable() {
  // An element that is already destroyed neither restores the layer nor saves.
  if (element()->destroyed()) return;
  dialogue_aside_.Restore(canvas_dialogue.Get());
  if (ManagementApp* app = App()) app->SetPlayerPrefData();
}

void Roulette::FitWideScreen() {
  if (!wide_fit_.Begin(element())) return;
  for (const char* name : {"Title_Roulette", "Button_Roulette_Cerrar"})
    if (Element* x = E().FindAmongAll(name)) x->MoveLocalY(10);
  // Everything on the panel's picture moves down; the dim and the picture stay.
  const Element* dim = element()->FindChild("Image_Dim");
  const Element* picture = element()->FindChild("Image_Panel_Roulette");
  for (auto& c : element()->children())
    if (c.get() != dim && c.get() != picture) c->MoveLocalY(37.5f);
}

void Roulette::DisplayMoney() {
  Element* e = TextMoney.Get();
  Text* t = e ? e->Get<Text>() : nullptr;
  ManagementApp* app = App();
  if (!t || !app) return;
  // The keys are money_box followed by "Price" and "Letter", with 0 and no letter as the
  // fallbacks. GivePrize repeats this lookup, so change both together.
  LetterValue v = RouletteMoney(ValueOr(app->moto_price, app->money_box + "Price", 0.f),
                                ValueOr(app->moto_letter, app->money_box + "Letter", std::string()),
                                prizes_.money_times);
  t->text = FloatToText(v.value) + " " + v.letter;
}

void Roulette::DisplayPendingVideos() {
  if (Element* e = TextPendingVideos.Get())
    if (auto* t = e->Get<Text>(); t && App()) t->text = IntToText(App()->roulette_pending_videos);
}

void Roulette::SetButton(const ElementRef& ref, bool on) {
  Element* e = ref.Get();
  if (!e) return;
  if (auto* b = e->Get<Button>()) b->interactable = on;
  if (auto* a = e->Get<Animator>()) {
    a->SetEnabled(on);
    // Back to its first frame, so a stopped pulse leaves no odd size.
    if (!on) a->Rest();
  }
}

// The button comes back only while a video is left, but the icons return from the loading state in
// either case.
void Roulette::EnableButtonVideo() {
  ManagementApp* app = App();
  if (app && app->roulette_pending_videos > 0) {
    if (Element* b = ButtonVideo.Get()) {
      if (auto* btn = b->Get<Button>()) btn->interactable = true;
      if (Element* p = b->FindChild("UIParticle")) p->SetActive(true);
    }
  }
  if (Element* i = ImageVideo.Get()) i->SetActive(true);
  if (Element* i = ImageLoadingVideo.Get()) i->SetActive(false);
}

void Roulette::DisableButtonVideo() {
  if (Element* b = ButtonVideo.Get()) {
    if (auto* btn = b->Get<Button>()) btn->interactable = false;
    if (Element* p = b->FindChild("UIParticle")) p->SetActive(false);
  }
}

// Sets the screws button as well as answering. Having exactly the price is enough: 5 screws pay
// for a spin that costs 5.
bool Roulette::CheckScrews() {
  ManagementApp* app = App();
  bool ok = app && app->screws_save >= amout_screws;
  SetButton(ButtonScrews, ok);
  return ok;
}

void Roulette::ShowRewardedVideo() {
  ManagementApp* app = App();
  if (spinning_ || !app || app->roulette_pending_videos <= 0) return;
  NorvaneAds* ads = NorvaneAds::Get();
  if (!ads) return;
  // Hands over the field that Update polls; the spin starts from there once the video has been
  // watched.
  ads->StartWaiting(next_check_showrewarded);
  DisableButtonVideo();
  // The icon turns while the video is on its way.
  if (Element* i = ImageVideo.Get()) i->SetActive(false);
  if (Element* i = ImageLoadingVideo.Get()) i->SetActive(true);
}

void Roulette::Update() {
  ManagementApp* app = App();
  if (!app || app->roulette_pending_videos <= 0 || next_check_showrewarded < 0 || spinning_) return;
  NorvaneAds* ads = NorvaneAds::Get();
  if (ads && ads->PollWatched(next_check_showrewarded)) SpinRoulette(kTypeVideo);
}

void Roulette::SpinRoulette(int type) {
  ManagementApp* app = App();
  if (spinning_ || !app) return;
  // The press is checked again: a button may have been pressed as its state changed.
  if (type == kTypeScrews && app->screws_save < amout_screws) {
    Log("roulette: not enough screws for a spin");
    CheckScrews();
    return;
  }
  if (type == kTypeVideo && app->roulette_pending_videos <= 0) return;
  // Set before the routine starts, so a further press is turned away at the top of this method.
  spinning_ = true;
  DisableButtonVideo();
  SetButton(ButtonScrews, false);
  SetButton(ButtonFree, false);
  SetButton(ButtonClose, false);
  StartRoutine(SpinningRoulette(type));
  Log("spinning");
}

// A missing needle or segment counts as no contact, which is why SpinningRoulette checks for the
// shapes before it loops on this.
bool Roulette::NeedleTouches(const ElementRef& shape) const {
  Element* a = collider_aguja.Get();
  Element* b = shape.Get();
  return a && b && Touching(a->Get<BoxCollider>(), b->Get<BoxCollider>());
}

// Decides the result first, then makes the wheel agree with it. The wheel runs for 2, 1 and 1 real
// seconds at speeds 500, 300 and 100, goes on at 100 until the needle meets the segment before the
// prize, and then at 20 until it meets the prize itself.
Routine Roulette::SpinningRoulette(int type) {
  Log("start SpinningRoulette()");
  int n = DrawRouletteNumber();
  prize_ = RoulettePrize(n);
  struct Segments {
    const char* log;
    ElementRef Roulette::*prize;
    ElementRef Roulette::*slow;
  };
  // Each row's `slow` is the prize of the row above, and the first row takes the last one's. A new
  // or moved segment must keep this chain in the order in which the needle meets them.
  static const Segments kSegments[] = {
      {"20Screws", &Roulette::collider_20Screws, &Roulette::collider_Moto},
      {"Turbo", &Roulette::collider_Turbo, &Roulette::collider_20Screws},
      {"5Screws", &Roulette::collider_5Screws, &Roulette::collider_Turbo},
      {"Money", &Roulette::collider_Money, &Roulette::collider_5Screws},
      {"Moto", &Roulette::collider_Moto, &Roulette::collider_Money},
  };
  // Integer division pairs the numbers into the groups of RoulettePrize: 1 gives row 0, 2 and 3
  // give row 1, and 8 and 9 give row 4.
  const Segments& seg = kSegments[n == 1 ? 0 : n / 2];
  Log(seg.log);
  spin = true;
  StartRoutine(Spinning());
  speed = 500;
  co_await WaitRealtime(2);
  speed = 300;
  co_await WaitRealtime(1);
  speed = 100;
  co_await WaitRealtime(1);
  // A scene without the shapes would never stop: then the wheel stops where it is.
  bool shapes = collider_aguja && (this->*seg.prize) && (this->*seg.slow);
  if (!shapes) Log("roulette: the needle or a segment has no contact shape");
  while (shapes && !NeedleTouches(this->*seg.slow)) co_await WaitRealtime(0.2);
  // Contact is tested every 0.2 seconds. At speed 100 the wheel turns about 20 degrees between
  // tests, at 20 only about 4, so the last stretch stops it near the point where the needle first
  // touches the prize.
  speed = 20;
  while (shapes && !NeedleTouches(this->*seg.prize)) co_await WaitRealtime(0.2);
  // Ends the loop in Spinning, which tests this flag once per frame.
  spin = false;
  Log("stop spinning");

  ManagementApp* app = App();
  if (app) {
    // The cost is settled only now that the wheel has stopped; until here the press has merely
    // been checked against it.
    if (type == kTypeScrews) {
      app->RemoveScrews(amout_screws);
    } else if (type == kTypeVideo) {
      app->roulette_pending_videos = std::max(0, app->roulette_pending_videos - 1);
      DisplayPendingVideos();
      app->SetRouletteAlert();
    } else {
      // The free spin is used: back to the paid spins.
      if (Element* b = ButtonFree.Get()) b->SetActive(false);
      if (Element* t = TextThanks.Get()) t->SetActive(false);
      if (Element* b = ButtonVideo.Get()) b->SetActive(true);
      if (Element* b = ButtonScrews.Get()) b->SetActive(true);
    }
  }
  // The lock must open before the buttons are set again, as both Close and SpinRoulette refuse
  // while it is held.
  spinning_ = false;
  SetButton(ButtonFree, true);
  SetButton(ButtonClose, true);
  CheckScrews();
  if (app && app->roulette_pending_videos > 0) {
    EnableButtonVideo();
    next_check_showrewarded = -1;
  } else {
    DisableButtonVideo();
  }
  GivePrize();
}

Routine Roulette::Spinning() {
  Log("start Spinning()");
  // Remembers the previous frame, so a peg sounds once when the needle meets it and not on every
  // frame of the contact.
  bool touching = false;
  const ElementRef Roulette::*pegs[] = {&Roulette::collider_pilar_1, &Roulette::collider_pilar_2,
                                         &Roulette::collider_pilar_3, &Roulette::collider_pilar_4,
                                         &Roulette::collider_pilar_5};
  while (spin) {
    bool now = false;
    for (auto p : pegs) now = now || NeedleTouches(this->*p);
    if (now && !touching && Program().settings_sounds == 1)
      if (Element* n = collider_aguja.Get())
        if (auto* a = n->Get<AudioSource>()) a->Play();
    touching = now;
    // The step follows real elapsed time, not the frame count: speed 500 over 0.02 seconds is 10
    // degrees. The remainder keeps the angle below a full turn.
    if (Element* w = ImageRoulette.Get())
      w->SetLocalRotation(std::fmod(w->local_rotation() + speed * static_cast<float>(Time().unscaled_delta), 360.f));
    co_await NextFrame();
  }
}

// Uses `app` without a check, so the caller must have made sure of it, as GivePrize does. The
// total is raised first because SendScrewsFlying only drives the counter and adds nothing to it.
void Roulette::SendScrews(int n) {
  ManagementApp* app = App();
  app->AddScrews(n, false);
  SendScrewsFlying(particle_screws.Get(), n, kMaxFlying);
}

void Roulette::ShowInfo(const std::string& line) {
  if (Element* e = TextInfo.Get())
    if (auto* t = e->Get<Text>()) {
      t->text = line;
      ShapeForDevice(e);
    }
}

// Works from `prize_`, which stays set afterwards for prize(). The line of text comes first,
// except for money, whose amount is worked out further down. A prize with no board or turbo to
// receive it is logged and not given.
void Roulette::GivePrize() {
  ManagementApp* app = App();
  if (!app) return;
  // What was won, in words, under the wheel.
  if (prize_ == "20screws" || prize_ == "5screws")
    ShowInfo(TrCount("roulette_won_screws", prize_ == "20screws" ? prizes_.big_screws : prizes_.small_screws));
  else if (prize_ == "turbo")
    ShowInfo(TrCount("roulette_won_turbo", std::lround(prizes_.turbo_seconds)));
  else if (prize_ == "moto")
    ShowInfo(FillText(Tr("roulette_won_moto"), MotoDisplayName(app->video_moto)));
  auto at = [&](const ElementRef& r, const char* effect) {
    app->ShowParticle(effect, r.Get(), 0, 0, 0, "", 0, 0);
  };
  if (prize_ == "20screws" || prize_ == "5screws") {
    at(prize_ == "20screws" ? collider_20Screws : collider_5Screws, "Particle_Screws_Circle");
    SendScrews(prize_ == "20screws" ? prizes_.big_screws : prizes_.small_screws);
  } else if (prize_ == "turbo") {
    at(collider_Turbo, "Particle_Turbo_Circle");
    Element* b = button_turbo.Get();
    // Find is tried only when there is no button element; a button without a Turbo gives null and
    // ends in the log line.
    Turbo* turbo = b ? b->Get<Turbo>() : Turbo::Find();
    if (turbo)
      turbo->ApplyTurboTime(prizes_.turbo_seconds);
    else
      Log("roulette: no turbo for the turbo prize");
  } else if (prize_ == "money") {
    at(collider_Money, "Particle_Money_Circle");
    LetterValue v = RouletteMoney(ValueOr(app->moto_price, app->money_box + "Price", 0.f),
                                  ValueOr(app->moto_letter, app->money_box + "Letter", std::string()),
                                  prizes_.money_times);
    // Awake may have found no board, so it is looked up once more before the money is paid in.
    if (!inventory) inventory = FindInventory();
    ShowInfo(FillText(Tr("roulette_won_money"), v.letter.empty() ? FloatToText(v.value)
                                                                  : FloatToText(v.value) + " " + v.letter));
    if (inventory)
      inventory->AccumulateMoney(v.letter, v.value, IncomeSource::kRoulette);
    else
      Log("roulette: no board for the money prize");
    if (Element* p = particle_money.Get())
      if (auto* ps = p->Get<ParticleSystem>()) ps->Play();
  } else if (prize_ == "moto") {
    at(collider_Moto, "Particle_Star_Circle");
    if (!inventory) inventory = FindInventory();
    if (inventory)
      inventory->Allocate(app->video_moto, "Box4", "", 0, true, false);
    else
      Log("roulette: no board for the moto prize");
  }
}

void Roulette::Close() {
  // The prize is given when the wheel stops: the panel stays until then.
  if (spinning_) return;
  if (auto* a = element()->Get<Animator>())
    a->Close();
  else
    element()->SetActive(false);
}

}  // namespace motos
