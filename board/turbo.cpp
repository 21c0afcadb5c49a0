/*
 * Sells, runs and ends a spell of double speed. Refresh opens a fresh choice, AddTime and
 * RemoveTime change it in steps, and ApplyTurboTime either charges screws for it or adds time
 * given for free, then starts the countdown if none runs. The shared time_amount is first the
 * chosen time and then the time left, so counting_ decides which meaning holds and the panel must
 * not reset it during a turbo. The countdown copies the time left to the manager and undoes its
 * own changes at the end. The pickup takes the free path.
 */
#include "board/turbo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "board/inventory.h"
#include "board/management_moto.h"
#include "core/management_app.h"
#include "platform/particles.h"
#include "services/localization.h"
#include "services/norvane_ads.h"
#include "ui/panel_controls.h"

namespace motos {

TurboWide& Turbo::Wide() { return E().Lasting<TurboWide>(); }

MOTOS_REGISTER(Turbo) {
  t.Field("max_seconds", &Turbo::max_seconds)
      .Field("original_color", &Turbo::original_color)
      .Field("music", &Turbo::music)
      .Field("panel_turbo", &Turbo::panel_turbo)
      .Field("displayTimePanel", &Turbo::displayTimePanel)
      .Field("displayTimeButton", &Turbo::displayTimeButton)
      .Field("buttonAddScrews", &Turbo::buttonAddScrews)
      .Field("buttonRemoveScrews", &Turbo::buttonRemoveScrews)
      .Field("buttonConfirm", &Turbo::buttonConfirm)
      .Field("displayScrewAmount", &Turbo::displayScrewAmount)
      .Field("pointerHandAdd", &Turbo::pointerHandAdd)
      .Field("pointerHandConfirm", &Turbo::pointerHandConfirm)
      .Field("canvas_dialogue", &Turbo::canvas_dialogue)
      .Field("dialogue_active", &Turbo::dialogue_active)
      .Field("panel_dialogue_turbo", &Turbo::panel_dialogue_turbo)
      .Method("Refresh", &Turbo::Refresh)
      .Method("AddTime", &Turbo::AddTime)
      .Method("RemoveTime", &Turbo::RemoveTime)
      .Method("Close", &Turbo::Close)
      .Method("ApplyTurboTime", &Turbo::ApplyTurboTime)
      .Method("DisplayTimePanel", &Turbo::DisplayTimePanel)
      .Method("DisplayScrewAmount", &Turbo::DisplayScrewAmount);
}

MOTOS_REGISTER(TurboUp) {}

namespace {

const Color kGrey{0.5f, 0.5f, 0.5f, 1};



// A screen hand shows while its image and animation are on.

void ShowFlame(Element* copy, bool on) {
  // A copy without a flame is left as it is.
  Element* flame = copy->FindChild("flame");
  if (!flame) return;
  flame->SetActive(on);
  if (on)
    if (auto* ps = flame->GetInChildren<ParticleSystem>()) ps->Play();
}

void SetAnimationSpeed(Element* copy, float speed) {
  if (auto* a = copy->Get<Animator>()) a->speed = speed;
}

}  // namespace

Turbo* Turbo::Find() {
  Element* b = E().FindAmongAll("Button_Turbo");
  return b ? b->Get<Turbo>() : nullptr;
}

// Looks up the manager and the music element on first use and tries again while either is missing,
// so callers must allow for null.
ManagementApp* Turbo::App() {
  if (!managementApp) managementApp = FindManagementApp();
  if (!music) music = E().FindAmongAll("music");
  return managementApp;
}

AudioSource* Turbo::TurboMusic() const { return element()->Get<AudioSource>(); }

AudioSource* Turbo::Music() const {
  Element* m = music.Get();
  return m ? m->Get<AudioSource>() : nullptr;
}

// Without a manager this is false, so the panel then behaves as it does outside the tutorial.
bool Turbo::InTutorial() {
  ManagementApp* app = App();
  return app && app->Guide(GuideStep::kTurbo2) == 0 && app->Guide(GuideStep::kMenu) == 0;
}

// Takes a plain function pointer, so a lambda passed here cannot capture anything. Motos that are
// not running or whose copy is gone are skipped.
void Turbo::ForEachRider(void (*fn)(Element* copy)) {
  for (auto& [id, ref] : Inventory::Wide().motos)
    if (auto* mm = Inventory::RecordOf(ref.Get()))
      if (mm->running)
        if (Element* copy = mm->moto_running.Get()) fn(copy);
}

void Turbo::Awake() {
  // A new scene has no countdown: a time left over from the old one would
  // keep the next turbo from starting. Start-up resumes a saved turbo itself.
  Wide().time_amount = 0;
  Wide().screws_amount = 0;
}

void Turbo::Start() {
  App();
  // Remembered before a countdown can turn the button grey; StartCountdown puts this colour back
  // at the end.
  if (auto* i = element()->Get<Image>()) original_color = i->color;
  // No countdown runs, so nothing may still be doubled (an old save can say so).
  if (managementApp && !counting_ && managementApp->turbo_factor != 1) {
    Log("turbo: no turbo running, speed factor back to 1");
    managementApp->turbo_factor = 1;
  }
  // Both sides are cast to float because integer division would give 0 on a portrait screen. A 768
  // by 1024 screen gives 0.75 and gets the shift, while 1080 by 1920 gives about 0.56 and does
  // not.
  float ratio = static_cast<float>(E().screen_w()) / static_cast<float>(E().screen_h());
  if (ratio >= 0.68f)
    if (Element* p = panel_turbo.Get())
      for (const char* name : {"Title_Turbo", "Button_Turbo_Cerrar"})
        if (Element* c = p->FindChild(name)) c->MoveLocalY(10);
}

// Fractions are cut off and anything not above zero gives 0:00. Minutes are not split into hours:
// 150 gives 2:30 and 3600 gives 60:00.
std::string Turbo::FormatTime(float t) {
  long whole = t > 0 ? static_cast<long>(std::floor(t)) : 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld", whole / 60, whole % 60);
  return buf;
}

std::string Turbo::FormatTime() const { return FormatTime(Wide().time_amount); }

void Turbo::DisplayTimePanel() { SetText(displayTimePanel, FormatTime()); }

void Turbo::DisplayScrewAmount() { SetText(displayScrewAmount, std::to_string(Wide().screws_amount)); }

// Discards any earlier choice and sets the buttons to match the screws owned. In the tutorial it
// also clears dialogues out of the way and leads the player to the add button.
void Turbo::Refresh() {
  ManagementApp* app = App();
  if (auto* ads = NorvaneAds::Get()) ads->BannerAd();
  if (counting_) {
    // The button is off while a turbo runs; should the panel open anyway,
    // it offers nothing rather than wipe the time left.
    SetButton(buttonAddScrews, false, true);
    SetButton(buttonRemoveScrews, false);
    SetButton(buttonConfirm, false);
    return;
  }
  Wide().time_amount = 0;
  Wide().screws_amount = 0;
  DisplayTimePanel();
  DisplayScrewAmount();
  int screws = app ? app->screws_save : 0;
  // For whole numbers this means at least one step's worth: at 3 screws per step, 3 screws turn
  // the button on and 2 do not.
  SetButton(buttonAddScrews, screws > Wide().amount - 1, true);
  SetButton(buttonRemoveScrews, false);
  SetButton(buttonConfirm, false);
  if (!InTutorial()) return;
  // The guided purchase: one step, then confirm. A player without the screws
  // for it is not shut in a panel that cannot be left.
  if (screws >= Wide().amount) {
    ShowHand(pointerHandAdd.Get(), true, HandAnimation::kFromStart);
    // Keeps the player in the panel until the purchase; ApplyTurboTime turns the close button on
    // again.
    if (Element* p = panel_turbo.Get())
      if (Element* close = p->FindChild("Button_Turbo_Cerrar")) SetButton(close, false);
    SetButton(buttonAddScrews, true, true);
  }
  if (!panel_dialogue_turbo) panel_dialogue_turbo = E().FindAmongAll("Panel_Dialogue_Turbo");
  if (!canvas_dialogue) canvas_dialogue = E().FindAmongAll("Canvas_DIALOGUE");
  Element* dialogue = panel_dialogue_turbo.Get();
  Element* canvas = canvas_dialogue.Get();
  if (dialogue && dialogue->ActiveInHierarchy()) {
    dialogue->SetActive(false);
    if (dialogue->parent()) dialogue->parent()->SetActive(false);
  } else if (canvas && canvas->ActiveInHierarchy()) {
    canvas->SetActive(false);
    // Only a canvas hidden here is noted, so that Close brings it back. A dialogue closed by the
    // branch above stays closed.
    dialogue_active = true;
  }
}

// With the default values a step costs 3 screws and adds 150 seconds, so the limit of 3600 is
// reached after 24 steps and 72 screws.
void Turbo::AddTime() {
  ManagementApp* app = App();
  int screws = app ? app->screws_save : 0;
  if (Wide().screws_amount + Wide().amount > screws || Wide().time_amount >= static_cast<float>(max_seconds)) return;
  Wide().screws_amount += Wide().amount;
  Wide().time_amount += static_cast<float>(Wide().seconds);
  DisplayTimePanel();
  DisplayScrewAmount();
  // The same test as at the top, made for the next step. With 7 screws and 6 already chosen, 7 - 3
  // is less than 6, so the button goes off.
  bool another = !(screws - Wide().amount < Wide().screws_amount || Wide().time_amount >= static_cast<float>(max_seconds));
  SetButton(buttonAddScrews, another, true);
  SetButton(buttonRemoveScrews, true);
  SetButton(buttonConfirm, true);
  // The guided purchase is exactly one step, so adding and removing are locked and only confirming
  // is left.
  if (InTutorial()) {
    ShowHand(pointerHandAdd.Get(), false, HandAnimation::kFromStart);
    ShowHand(pointerHandConfirm.Get(), true, HandAnimation::kFromStart);
    SetButton(buttonAddScrews, false, true);
    SetButton(buttonRemoveScrews, false);
    SetButton(buttonConfirm, true);
  }
}

// Taking a step back always makes room for one, so the add button can be turned on without a test.
void Turbo::RemoveTime() {
  if (Wide().screws_amount < Wide().amount) return;
  Wide().screws_amount -= Wide().amount;
  Wide().time_amount -= static_cast<float>(Wide().seconds);
  if (Wide().time_amount < 0) Wide().time_amount = 0;
  DisplayTimePanel();
  DisplayScrewAmount();
  // Less than one step is left, so there is nothing to take back or to buy.
  if (Wide().screws_amount < Wide().amount) {
    SetButton(buttonRemoveScrews, false);
    SetButton(buttonConfirm, false);
  }
  SetButton(buttonAddScrews, true, true);
}

void Turbo::ApplyTurboTime(float seconds_to_add) {
  ManagementApp* app = App();
  if (!app) return;
  // Given time skips this test. For a purchase the screws are compared again, since the balance
  // may have dropped after the choice was made.
  if (seconds_to_add <= 0 && (Wide().screws_amount <= 0 || Wide().time_amount <= 0 || Wide().screws_amount > app->screws_save)) {
    Log("turbo: nothing chosen that the screws pay for; no turbo");
    return;
  }
  // The normal music is muted whatever the setting, but the turbo music needs the setting on. The
  // IsPlaying test keeps it from starting over when a running turbo is lengthened.
  if (AudioSource* m = Music()) m->SetMute(true);
  if (AudioSource* tm = TurboMusic())
    if (Program().settings_music == 1 && !tm->IsPlaying()) tm->Play();
  // The countdown may be started before the time is added because it waits 0.3 seconds before it
  // first reads time_amount.
  if (seconds_to_add > 0) {
    // A running turbo is lengthened; its countdown keeps its pace.
    if (!counting_) StartRoutine(StartCountdown());
    Wide().time_amount += seconds_to_add;
    // Saved at once: a game closed in the next second keeps what was given.
    app->turbo_time = Wide().time_amount;
    return;
  }
  // The screws must be charged before the choice is cleared. The time stays, as the countdown runs
  // on it.
  app->RemoveScrews(Wide().screws_amount);
  Wide().screws_amount = 0;
  app->turbo_time = Wide().time_amount;
  if (!counting_) StartRoutine(StartCountdown());
  if (InTutorial()) {
    ShowHand(pointerHandConfirm.Get(), false, HandAnimation::kFromStart);
    if (Element* p = panel_turbo.Get())
      if (Element* close = p->FindChild("Button_Turbo_Cerrar")) SetButton(close, true);
    SetButton(buttonRemoveScrews, true);
    SetButton(buttonAddScrews, true, true);
    // Makes InTutorial false, so this comes after the guided controls are released and the next
    // Refresh opens an ordinary panel.
    app->guide[GuideKey(GuideStep::kTurbo2)] = 1;
  }
}

Routine Turbo::StartCountdown() {
  // Raised before the first wait, so a second ApplyTurboTime in that gap lengthens this countdown
  // and does not start another beside it.
  counting_ = true;
  co_await WaitRealtime(0.3);
  ManagementApp* app = App();
  auto* picture = element()->Get<Image>();
  auto* button = element()->Get<Button>();
  if (picture) picture->color = kGrey;
  if (button) button->interactable = false;
  if (app) app->turbo_factor = 2;
  ForEachRider([](Element* copy) {
    ShowFlame(copy, true);
    // Twice the speed of 2 set at the end, in step with the doubled turbo_factor.
    SetAnimationSpeed(copy, 4);
  });
  while (Wide().time_amount > 0) {
    // Real-time waits go on while the game is paused, so the pause is tested here and the time
    // left is held.
    if (Time().time_scale == 0) {
      co_await EndOfFrame();
      continue;
    }
    SetText(displayTimeButton, FormatTime());
    co_await WaitRealtime(1);
    // Never below 0: the next turbo starts its countdown from there.
    Wide().time_amount = std::max(0.f, Wide().time_amount - 1);
    if (app) app->turbo_time = Wide().time_amount;
  }
  // Nothing waits between here and the end of the resets, so no new turbo can start halfway
  // through them.
  counting_ = false;
  if (app) {
    app->turbo_factor = 1;
    app->turbo_time = 0;
  }
  SetText(displayTimeButton, Tr("turbo"));
  if (picture) picture->color = original_color;
  // A control the tutorial has not reached yet stays locked.
  if (button) button->interactable = !(picture && IsFadedMaterial(picture->material));
  ForEachRider([](Element* copy) {
    ShowFlame(copy, false);
    SetAnimationSpeed(copy, 2);
  });
  // Unmuted only if the player has music on, which undoes the unconditional mute in ApplyTurboTime
  // without overriding the setting.
  if (AudioSource* m = Music())
    if (Program().settings_music == 1) m->SetMute(false);
  if (AudioSource* tm = TurboMusic()) tm->Stop();
  co_await NextFrame();
}

// Clearing the flag makes a second call harmless: the canvas is brought back once for each time
// Refresh hid it.
void Turbo::Close() {
  if (!dialogue_active) return;
  dialogue_active = false;
  if (Element* c = canvas_dialogue.Get()) c->SetActive(true);
}

// ---------------------------------------------------------------- pickup --

void TurboUp::Start() { StartRoutine(Life()); }

// The hint appears halfway, after 5 of the 10 seconds.
Routine TurboUp::Life() {
  co_await WaitRealtime(5);
  if (Element* hint = element()->FindChild("Turbo2Up_Hurry")) hint->SetActive(true);
  co_await WaitRealtime(5);
  E().Destroy(element());
}

// A touch that lands on the interface is ignored, so pressing a control above the pickup does not
// collect it. Without a turbo button in the scene the pickup is still used up and the video panels
// still open.
void TurboUp::OnTap() {
  if (E().CheckTouchOnUI()) return;
  if (Turbo* turbo = Turbo::Find()) turbo->ApplyTurboTime(kSeconds);
  for (Element* e : E().FindAllNamed("Panel_Video")) e->SetActive(true);
  E().Destroy(element());
}

}  // namespace motos
