/*
 * Adds up what the running riders earned over a number of minutes, shows the sum in a panel, lets
 * the player multiply it and pays it out on closing. Awake reads the price and factor from the
 * table, and the first enable fills money_letters, so minutes and loops must be set before that.
 * Both multipliers change that one sum: the screws one at the press, the video one when Update
 * sees the video was watched. Nothing is charged or paid before Close, and flags keep each of
 * these steps from running twice.
 */
#include "shop/bonification.h"

#include <algorithm>
#include <cstdint>

#include "board/inventory.h"
#include "board/management_moto.h"
#include "core/management_app.h"
#include "core/number_text.h"
#include "platform/table_reader.h"
#include "services/norvane_ads.h"
#include "shop/panel_support.h"

namespace motos {

MOTOS_REGISTER(Bonification) {
  t.Field("minutes", &Bonification::minutes)
      .Field("loops", &Bonification::loops)
      .Field("screws_amount", &Bonification::screws_amount)
      .Field("screws_factor", &Bonification::screws_factor)
      .Field("screws_total", &Bonification::screws_total)
      .Field("displayMoney", &Bonification::displayMoney)
      .Field("buttonScrews", &Bonification::buttonScrews)
      .Field("buttonVideo", &Bonification::buttonVideo)
      .Field("imageVideo", &Bonification::imageVideo)
      .Field("imageLoadingVideo", &Bonification::imageLoadingVideo)
      .Field("next_check_showrewarded", &Bonification::next_check_showrewarded)
      .Field("canvas_dialogue", &Bonification::canvas_dialogue)
      .Field("table", &Bonification::table)
      .Method("MultipleMoney", &Bonification::MultipleMoney)
      .Method("MultipleSuccess", &Bonification::MultipleSuccess)
      .Method("NormalizeMoneyLetters", &Bonification::NormalizeMoneyLetters)
      .Method("Close", &Bonification::Close);
}

// ------------------------------------------------------------------ table --

BonificationTable LoadBonificationTable(const std::string& path, std::vector<std::string>* problems) {
  BonificationTable t;
  TableReader r(path);
  // A multiplied group (at most 999) must stay far inside a group's integer.
  r.Whole("screws_amount", t.screws_amount, 1, 1000000)
      .Whole("screws_factor", t.screws_factor, 1, 1000);
  // MultipleMoney tells the two buttons apart by the factor alone, so a screws factor of 2 would
  // start a video instead of charging screws.
  r.Check(t.screws_factor != kVideoFactor, "\"screws_factor\"", "must differ from the video's factor 2");
  return r.Result(t, BonificationTable{}, problems);
}

LetterValue OfflineRiderBonus(const LetterValue& lap_pay, float earning_factor, int loops, int minutes) {
  if (minutes <= 0 || loops <= 0) return {0.f, lap_pay.letter};
  // The product is formed in double and keeps the lap's letter: 2.5 a lap, factor 2, 4 loops and
  // 60 minutes give 1200 of that letter. Bringing large amounts into shape is left to the caller.
  const double amount = static_cast<double>(lap_pay.value) * earning_factor * loops * minutes;
  return {static_cast<float>(amount), lap_pay.letter};
}

// ------------------------------------------------------------------ panel --

ManagementApp* Bonification::App() {
  // A failed search is not remembered: the next call tries again.
  if (!managementApp) managementApp = FindManagementApp();
  return managementApp;
}

Inventory* Bonification::Board() {
  if (!inventory) inventory = FindInventory();
  return inventory;
}

void Bonification::Awake() {
  App();
  Board();
  if (!canvas_dialogue) canvas_dialogue = E().FindAmongAll("Canvas_DIALOGUE");
  if (!loaded_ && !table.empty()) {
    std::vector<std::string> problems;
    BonificationTable t = LoadBonificationTable(E().DataPath(table), &problems);
    for (auto& p : problems) Log(p + "; the defaults are used");
    screws_amount = t.screws_amount;
    screws_factor = t.screws_factor;
  }
  // Set even without a table, in which case the fields keep their own values; OnEnable uses it to
  // see whether this setup has run.
  loaded_ = true;
  money_letters = LetterMoney::Zero(Program().final_letters);
  // The screws button's labels follow the table.
  if (Element* b = buttonScrews.Get()) {
    if (Element* f = b->FindChild("Text_Bonification_Screws_Factor"))
      if (auto* tx = f->Get<Text>()) tx->text = "x" + IntToText(screws_factor);
    if (Element* p = b->FindChild("Text_Bonification_Screws_Price"))
      if (auto* tx = p->Get<Text>()) tx->text = IntToText(screws_amount);
  }
}

void Bonification::OnEnable() {
  // The enable may come first, and the price and factor are needed before the bonus is computed.
  if (!loaded_) Awake();
  dialogue_aside_.Hide(nullptr, canvas_dialogue.Get());
  // Computing again on a later enable would reset the sum and lose a multiplier already applied.
  if (!computed_) ComputeBonus();
}

void Bonification::OnDisable() {
  // An element being destroyed neither restores the dialogue nor saves.
  if (element()->destroyed()) return;
  dialogue_aside_.Restore(canvas_dialogue.Get());
  if (ManagementApp* app = App()) app->SetPlayerPrefData();
}

LetterValue Bonification::RiderBonus(const ManagementMoto& rider) const {
  // This const method reads the pointer directly, so App() has to run first, as ComputeBonus does;
  // without a manager the factor is 1.
  const float factor = managementApp ? managementApp->earning_factor : 1.f;
  return OfflineRiderBonus({rider.revenue_amount, rider.revenue_letter}, factor, loops, minutes);
}

void Bonification::ComputeBonus() {
  computed_ = true;
  Log("start bonification");
  if (NorvaneAds* a = NorvaneAds::Get()) a->BannerAd();
  EnableButton(buttonVideo.Get());
  SetVideoIcons(false);
  ManagementApp* app = App();
  if (minutes < 0 || minutes > GameState::max_minutes_bonification) {
    Log("bonification: " + IntToText(minutes) + " minutes kept within 0.." +
        IntToText(GameState::max_minutes_bonification));
    // A negative value becomes 0, which makes each rider's bonus zero.
    minutes = std::clamp(minutes, 0, GameState::max_minutes_bonification);
  }
  if (loops < 0) Log("bonification: " + IntToText(loops) + " loops a minute count nothing");
  // The groups are addressed by letter index, so the sum is rebuilt when the number of letters has
  // changed since Awake.
  if (money_letters.names().size() != Program().final_letters.size())
    money_letters = LetterMoney::Zero(Program().final_letters);
  money_letters.Reset();
  for (auto& [id, ref] : Inventory::Wide().motos) {
    Element* m = ref.Get();
    ManagementMoto* rec = m ? m->Get<ManagementMoto>() : nullptr;
    // A moto whose element is gone, or that is not running, earns nothing.
    if (!rec || !rec->running) continue;
    LetterValue v = RiderBonus(*rec);
    // A failure is logged for this rider alone, and the others are still added.
    MoneyStatus s = MergeAddMoney(money_letters, {{v.letter, v.value}});
    if (s != MoneyStatus::Ok)
      Log("bonification: the earnings of " + rec->real_name + " were not counted: " + MoneyStatusText(s));
  }
  NormalizeMoneyLetters();
  if (app && app->screws_save >= screws_amount)
    EnableButton(buttonScrews.Get());
  else
    DisableButton(buttonScrews.Get());
  FitWideScreen();
}

void Bonification::FitWideScreen() {
  if (!wide_fit_.Begin(element())) return;
  for (const char* name : {"Title_Bonification", "Button_Bonification_Cerrar"})
    if (Element* x = E().FindAmongAll(name)) x->MoveLocalY(10);
  for (const char* name : {"Display_Bonification_Money", "Image_Bonification_Money"})
    if (Element* x = E().FindAmongAll(name)) x->MoveLocalY(-20);
}

void Bonification::SetVideoIcons(bool loading) {
  if (Element* i = imageVideo.Get()) i->SetActive(!loading);
  if (Element* i = imageLoadingVideo.Get()) i->SetActive(loading);
}

void Bonification::EnableButton(Element* button) {
  if (!button) return;
  if (auto* b = button->Get<Button>()) b->interactable = true;
  if (auto* a = button->Get<Animator>()) a->SetEnabled(true);
  if (Element* p = button->FindChild("UIParticle")) p->SetActive(true);
}

void Bonification::DisableButton(Element* button) {
  if (!button) return;
  if (auto* b = button->Get<Button>()) b->interactable = false;
  if (auto* a = button->Get<Animator>()) {
    // Rewinding before the animator stops lets the button rest at the start of its animation
    // rather than in the middle.
    a->phase = 0;
    a->SetEnabled(false);
  }
  if (Element* p = button->FindChild("UIParticle")) p->SetActive(false);
}

void Bonification::MultipleMoney(int factor) {
  if (closed_ || !computed_) return;
  if (factor == kVideoFactor) {
    if (video_used_) return;
    NorvaneAds* ads = NorvaneAds::Get();
    if (!ads) return;
    // Set at the request, not when the video ends, so a second press cannot ask for another one.
    video_used_ = true;
    // Sets the mark to the current second, and a mark of 0 or more is what makes Update poll.
    ads->StartWaiting(next_check_showrewarded);
    DisableButton(buttonVideo.Get());
    SetVideoIcons(true);
    return;
  }
  if (screws_used_) return;
  ManagementApp* app = App();
  // Checked again at the press: screws spent since the panel opened do not pay twice.
  if (!app || app->screws_save - screws_total < screws_amount) {
    Log("bonification: not enough screws for the multiplier");
    DisableButton(buttonScrews.Get());
    return;
  }
  screws_used_ = true;
  // The price is only noted here and taken in Close, which is why the test above subtracts
  // screws_total from the screws still held.
  screws_total += screws_amount;
  DisableButton(buttonScrews.Get());
  MultipleSuccess(factor);
}

void Bonification::MultipleSuccess(int factor) {
  if (factor <= 0) {
    Log("bonification: a factor of " + IntToText(factor) + " multiplies nothing");
    return;
  }
  for (size_t i = 0; i < money_letters.groups().size(); ++i) {
    // Each group is multiplied on its own in 64 bits: 400 times 3 gives 1200, above a group's
    // usual 999 until the normalising below. Results past the 32-bit range are held at its
    // maximum. Using both multipliers gives their product, so 3 and the video's 2 make 6.
    int64_t v = static_cast<int64_t>(money_letters.GroupAt(i)) * factor;
    money_letters.SetGroupAt(i, static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX)));
  }
  NormalizeMoneyLetters();
}

void Bonification::NormalizeMoneyLetters() {
  MoneyStatus s = NormalizeMoney(money_letters);
  if (s != MoneyStatus::Ok) Log(std::string("bonification: the amount could not be normalised: ") + MoneyStatusText(s));
  // A zero sum returns before the label is written, so it keeps the text it had.
  if (money_letters.IsZero()) return;
  Element* d = displayMoney.Get();
  Text* t = d ? d->Get<Text>() : nullptr;
  if (!t) return;
  ManagementApp* app = App();
  t->text = FormatMoney(money_letters, app ? app->decimal_separator : ".");
}

void Bonification::Update() {
  if (closed_ || next_check_showrewarded < 0) return;
  NorvaneAds* ads = NorvaneAds::Get();
  // A true result has already set the mark to -1, so the sum is multiplied once and polling ends.
  if (ads && ads->PollWatched(next_check_showrewarded)) {
    MultipleSuccess(kVideoFactor);
    SetVideoIcons(false);
  }
}

void Bonification::Close() {
  if (closed_) return;
  // Set before anything is paid, so a second press cannot pay again, and Update and MultipleMoney
  // do nothing from here on.
  closed_ = true;
  // A video that ended after the last poll still counts.
  if (next_check_showrewarded >= 0) {
    NorvaneAds* ads = NorvaneAds::Get();
    // Reads the result directly, because PollWatched could refuse until its next second is
    // reached.
    if (ads && ads->CheckShowRewardedVideo() == 1) MultipleSuccess(kVideoFactor);
    next_check_showrewarded = -1;
  }
  ManagementApp* app = App();
  if (app && screws_total > 0) app->RemoveScrews(screws_total);
  if (Inventory* inv = Board()) {
    // Each group above zero is paid under its own letter: groups of 250 and 3 make two payments.
    for (size_t i = 0; i < money_letters.groups().size(); ++i)
      if (int32_t group = money_letters.GroupAt(i); group > 0)
        inv->AccumulateMoney(money_letters.names().NameAt(i), static_cast<float>(group), IncomeSource::kOffline);
  } else {
    Log("bonification: no board to pay the bonus into");
  }
  if (Element* b = buttonVideo.Get())
    if (Element* p = b->FindChild("UIParticle")) p->SetActive(false);
  // Hiding the panel comes last, since OnDisable calls SetPlayerPrefData and the screws and money
  // should be settled by then.
  if (auto* a = element()->Get<Animator>())
    a->Close();
  else
    element()->SetActive(false);
}

}  // namespace motos
