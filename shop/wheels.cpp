/*
 * Sells wheels for letter money from one panel. Refresh works out how many wheels still fit, then
 * the typed entry or the minimum and maximum buttons set wheels_amount and money_letters together,
 * clearing the old cost first. Confirm checks that pair again and starts a routine that takes the
 * money one group at a time. FinishPurchase ends the purchase, called by the routine or by a pause
 * that cuts it short; until then purchasing_ blocks new choices, a second Confirm and closing.
 */
#include "shop/wheels.h"

#include <algorithm>
#include <limits>

#include "board/inventory.h"
#include "core/management_app.h"
#include "core/number_text.h"
#include "platform/table_reader.h"
#include "services/norvane_ads.h"
#include "shop/panel_support.h"

namespace motos {

// The price, limits and pause set through these fields count only when `table` is empty: otherwise
// Awake writes all five from the file, with the WheelsTable default for a key it lacks.
MOTOS_REGISTER(Wheel) {
  t.Field("money_letter", &Wheel::money_letter)
      .Field("money_cost", &Wheel::money_cost)
      .Field("limit_wheels", &Wheel::limit_wheels)
      .Field("limit_wheels_box", &Wheel::limit_wheels_box)
      .Field("buttonMin", &Wheel::buttonMin)
      .Field("buttonMax", &Wheel::buttonMax)
      .Field("displayMoney", &Wheel::displayMoney)
      .Field("inputField", &Wheel::inputField)
      .Field("buttonConfirm", &Wheel::buttonConfirm)
      .Field("buttonClose", &Wheel::buttonClose)
      .Field("panel_dialogue_wheels", &Wheel::panel_dialogue_wheels)
      .Field("loading_cover", &Wheel::loading_cover)
      .Field("canvas_dialogue", &Wheel::canvas_dialogue)
      .Field("table", &Wheel::table)
      .Field("removal_pause", &Wheel::removal_pause)
      .Method("Refresh", &Wheel::Refresh)
      .Method("OnValueChange", &Wheel::OnValueChange)
      .Method("SetWheelsAmount", &Wheel::SetWheelsAmount)
      .Method("SetMinWheelsAmount", &Wheel::SetMinWheelsAmount)
      .Method("SetMaxWheelsAmount", &Wheel::SetMaxWheelsAmount)
      .Method("Confirm", &Wheel::Confirm)
      .Method("Close", &Wheel::Close);
}

// ------------------------------------------------------------------ table --

WheelsTable LoadWheelsTable(const std::string& path, std::vector<std::string>* problems) {
  WheelsTable t;
  TableReader r(path);
  // Prices and limits are ints and a cost group is an int32, so the single values and the product
  // checked below both stop here. With the defaults 99999999 x 10 = 999999990 passes; a cost of 22
  // would make 2199999978 and be refused.
  const int64_t most = std::numeric_limits<int32_t>::max();
  r.Text("money_letter", t.money_letter, [](const std::string& s) { return LetterNames::Standard().Contains(s); },
         "a group name (\"\", \"K\", \"M\" ...)")
      .Whole("money_cost", t.money_cost, 1, most)
      .Whole("limit_wheels", t.limit_wheels, 1, most)
      .Whole("limit_wheels_box", t.limit_wheels_box, 1, most)
      .Number("removal_pause", t.removal_pause, 0, 5);
  // The cost of the largest purchase is written into one group before carrying.
  r.Check(static_cast<int64_t>(t.limit_wheels) * t.money_cost <= most, "\"limit_wheels\" x \"money_cost\"",
          "must stay below 2147483648");
  return r.Result(t, WheelsTable{}, problems);
}

std::optional<int64_t> ReadTypedWheels(const std::string& text) {
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Tested before multiplying, because signed overflow is undefined: the bound leaves room for v
    // * 10 plus a last digit of 9.
    if (v > (std::numeric_limits<int64_t>::max() - 9) / 10) return std::numeric_limits<int64_t>::max();
    v = v * 10 + (c - '0');
  }
  return v;
}

// ------------------------------------------------------------------ panel --

ManagementApp* Wheel::App() {
  if (!managementApp) managementApp = FindManagementApp();
  return managementApp;
}

InputField* Wheel::Entry() const {
  Element* e = inputField.Get();
  return e ? e->Get<InputField>() : nullptr;
}

void Wheel::Awake() {
  App();
  if (!panel_dialogue_wheels) panel_dialogue_wheels = E().FindAmongAll("Panel_Dialogue_Wheels");
  if (!loading_cover) loading_cover = E().FindAmongAll("Panel_Loading");
  if (!canvas_dialogue) canvas_dialogue = E().FindAmongAll("Canvas_DIALOGUE");
  // Refresh runs Awake itself when it comes first, so loaded_ keeps a later Awake from reading the
  // table again.
  if (!loaded_ && !table.empty()) {
    std::vector<std::string> problems;
    WheelsTable t = LoadWheelsTable(E().DataPath(table), &problems);
    for (auto& p : problems) Log(p + "; the defaults are used");
    money_letter = t.money_letter;
    money_cost = t.money_cost;
    limit_wheels = t.limit_wheels;
    limit_wheels_box = t.limit_wheels_box;
    removal_pause = t.removal_pause;
  }
  loaded_ = true;
  money_letters = LetterMoney::Zero(Program().final_letters);
}

void Wheel::OnEnable() {
  if (NorvaneAds* a = NorvaneAds::Get()) a->BannerAd();
  dialogue_aside_.Hide(panel_dialogue_wheels.Get(), canvas_dialogue.Get());
  FitWideScreen();
}

void Wheel::OnDisable() {
  if (element()->destroyed()) return;
  dialogue_aside_.Restore(canvas_dialogue.Get());
  if (ManagementApp* app = App()) app->SetPlayerPrefData();
}

void Wheel::FitWideScreen() {
  if (!wide_fit_.Begin(element())) return;
  for (const char* name : {"Title_Wheel", "Button_Wheel_Cerrar"})
    if (Element* x = E().FindAmongAll(name)) x->MoveLocalY(10);
  // The rows on the panel's picture step down, each a little more than the one above.
  const Element* dim = element()->FindChild("Image_Dim");
  const Element* picture = element()->FindChild("Image_Panel_Wheel");
  float step = 0;
  for (auto& c : element()->children()) {
    // Counts the skipped children too, so the shift follows the place in the list: the third child
    // moves by 30 even if a picture before it stayed put.
    step += 10;
    if (c.get() != dim && c.get() != picture) c->MoveLocalY(step);
  }
}

void Wheel::SetEntry(const std::string& text) {
  InputField* f = Entry();
  if (!f) return;
  f->text = text;
  if (Element* d = f->text_display.Get())
    if (auto* t = d->Get<Text>()) t->text = text;
}

void Wheel::ClearCost() {
  if (money_letters.names().size() != Program().final_letters.size())
    money_letters = LetterMoney::Zero(Program().final_letters);
  money_letters.Reset();
}

// Writes the whole cost into the price letter's group and lets normalising carry it up: 150 wheels
// at 10 K put 1500 in K, which becomes 1 M 500 K. Only that group is overwritten, so ClearCost
// must come first or groups carried by the last choice would still count.
void Wheel::SetCost(int wheels) {
  int i = money_letters.names().IndexOf(money_letter);
  if (i < 0) {
    Log("the wheels price letter " + money_letter + " is not a group name");
    return;
  }
  // limit_wheels x money_cost fits (the table is checked), and wheels never exceed the limit.
  money_letters.SetGroupAt(static_cast<size_t>(i), static_cast<int32_t>(static_cast<int64_t>(wheels) * money_cost));
  NormalizeMoneyLetters();
}

void Wheel::Refresh() {
  if (!loaded_) Awake();
  ManagementApp* app = App();
  int held = app ? app->wheels_save : 0;
  // A damaged save may hold more than the limit: then there is no room, never a negative one.
  temp_limit_wheels_box = static_cast<int>(std::max<int64_t>(0, static_cast<int64_t>(limit_wheels_box) - held));
  temp_limit_wheels = std::min(temp_limit_wheels_box, limit_wheels);
  // The limits are brought up to date even during a purchase, but the choice on show is left until
  // FinishPurchase clears purchasing_ and calls here again.
  if (purchasing_) return;
  ClearCost();
  wheels_amount = 0;
  last_input_text = "0";
  SetEntry("0");
  if (Element* d = displayMoney.Get())
    if (auto* t = d->Get<Text>()) t->text = "0";
  ToggleButtonConfirm(false);
}

void Wheel::OnValueChange() {
  InputField* f = Entry();
  if (!f) return;
  std::optional<int64_t> typed = ReadTypedWheels(f->text);
  // A refused text is replaced by the last accepted one; an empty entry reads as 0 and is
  // accepted. The cost is left to SetWheelsAmount.
  if (!typed || *typed > temp_limit_wheels || purchasing_) {
    SetEntry(last_input_text);
    return;
  }
  last_input_text = f->text;
}

void Wheel::SetWheelsAmount() {
  if (purchasing_) return;
  ClearCost();
  InputField* f = Entry();
  int64_t typed = f ? ReadTypedWheels(f->text).value_or(0) : 0;
  // Clamped as int64 before narrowing, so a saturated reading becomes the limit instead of a
  // wrapped int.
  wheels_amount = static_cast<int>(std::clamp<int64_t>(typed, 0, temp_limit_wheels));
  SetCost(wheels_amount);
  DisplayMoney();
  ToggleButtonConfirm(CheckAmountMoney() && wheels_amount > 0);
}

void Wheel::SetMinWheelsAmount() {
  if (purchasing_) return;
  ClearCost();
  wheels_amount = std::min(temp_limit_wheels, 1);
  SetCost(wheels_amount);
  bool ok = CheckAmountMoney();
  // One wheel that cannot be paid for is shown as 0, with the cost cleared to match.
  if (!ok) {
    wheels_amount = 0;
    ClearCost();
  }
  last_input_text = IntToText(wheels_amount);
  SetEntry(last_input_text);
  DisplayMoney();
  ToggleButtonConfirm(ok && wheels_amount > 0);
}

void Wheel::SetMaxWheelsAmount() {
  if (purchasing_) return;
  ClearCost();
  wheels_amount = 0;
  CalculateWheels();
  last_input_text = IntToText(wheels_amount);
  SetEntry(last_input_text);
  DisplayMoney();
  ToggleButtonConfirm(CheckAmountMoney() && wheels_amount > 0);
}

// Reads the balance as one number in units of the price's letter: 2 M 345 K at 10 K a wheel is
// 2345, so 234 wheels if the limit allows.
void Wheel::CalculateWheels() {
  const LetterMoney& have = Program().money_letters;
  int k = have.names().IndexOf(money_letter);
  int64_t amount = 0;
  if (k >= 0 && money_cost > 0 && temp_limit_wheels > 0) {
    // The money from the price's letter up, in that letter's units, stopping
    // once it pays for the limit; the groups below the letter do not count.
    const int64_t enough = static_cast<int64_t>(temp_limit_wheels) * money_cost;
    int64_t value = 0;
    bool saturated = false;
    for (int i = have.TopIndex(); i >= k; --i) {
      // One more group would multiply value by 1000 and pass `enough`, so the limit is affordable;
      // stopping here also keeps a long balance from overflowing int64. With a limit of 50 at 10
      // K, enough is 500, and 1 M already ends the loop before K is added.
      if (value > enough / 1000) {
        saturated = true;
        break;
      }
      value = value * 1000 + std::max(0, have.GroupAt(static_cast<size_t>(i)));
    }
    amount = saturated ? temp_limit_wheels : std::min<int64_t>(temp_limit_wheels, value / money_cost);
  }
  wheels_amount = static_cast<int>(amount);
  SetCost(wheels_amount);
}

void Wheel::NormalizeMoneyLetters() {
  MoneyStatus s = NormalizeMoney(money_letters);
  if (s != MoneyStatus::Ok) Log(std::string("the wheels cost could not be normalised: ") + MoneyStatusText(s));
}

void Wheel::DisplayMoney() {
  Element* d = displayMoney.Get();
  Text* t = d ? d->Get<Text>() : nullptr;
  if (!t) return;
  ManagementApp* app = App();
  t->text = FormatMoney(money_letters, app ? app->decimal_separator : ".");
}

// Compares from the top group down and lets the first difference decide, which works only with
// both sides normalised: 1 M beats 999 K at M. The balance is normalised in a copy, leaving the
// player's own amounts as they are.
bool Wheel::CheckAmountMoney() const {
  LetterMoney have = Program().money_letters;
  NormalizeMoney(have);
  size_t n = std::max(have.names().size(), money_letters.names().size());
  for (size_t i = n; i-- > 0;) {
    int32_t mine = have.GroupAt(i), cost = money_letters.GroupAt(i);
    if (mine != cost) return mine > cost;
  }
  return false;
}

void Wheel::ToggleButtonConfirm(bool on) {
  if (Element* e = buttonConfirm.Get())
    if (auto* b = e->Get<Button>()) b->interactable = on;
}

void Wheel::ToggleButtonClose(bool on) {
  if (Element* e = buttonClose.Get())
    if (auto* b = e->Get<Button>()) b->interactable = on;
}

// Only the image is switched: the element itself is made active and left so even when the cover
// goes off.
void Wheel::ShowCover(bool on) {
  if (Element* e = loading_cover.Get()) {
    if (!e->active_self()) e->SetActive(true);
    if (auto* i = e->Get<Image>()) i->SetEnabled(on);
  }
}

void Wheel::Confirm() {
  if (purchasing_) return;
  // The balance may have changed since the amount was chosen: check again
  // rather than remove money the player no longer has.
  if (wheels_amount <= 0 || wheels_amount > temp_limit_wheels || !CheckAmountMoney() || !App()) {
    Log("wheels not bought: the money does not cover the cost");
    ToggleButtonConfirm(false);
    return;
  }
  ToggleButtonConfirm(false);
  ToggleButtonClose(false);
  ShowCover(true);
  Inventory::Wide().block_removing = true;
  purchasing_ = true;
  StartRoutine(StartRemoveMoney());
}

Routine Wheel::StartRemoveMoney() {
  // What was confirmed is what is paid and given, whatever the panel does meanwhile.
  unpaid_ = money_letters;
  wheels_bought_ = wheels_amount;
  co_await WaitRealtime(removal_pause);
  for (size_t i = unpaid_.names().size(); i-- > 0;) {
    int32_t group = unpaid_.GroupAt(i);
    if (group == 0) continue;
    // Zeroed before the money is taken, so FinishPurchase cannot take the group again if a pause
    // ends the routine during the wait.
    unpaid_.SetGroupAt(i, 0);
    if (ManagementApp* app = App()) app->RemoveMoney(unpaid_.names().NameAt(i), static_cast<float>(group));
    co_await WaitRealtime(removal_pause);
  }
  FinishPurchase();
}

// From the routine, unpaid_ is already empty and the loop finds nothing; after a pause it takes
// the remaining groups at once.
void Wheel::FinishPurchase() {
  if (!purchasing_) return;
  ManagementApp* app = App();
  for (size_t i = unpaid_.names().size(); i-- > 0;) {
    int32_t group = unpaid_.GroupAt(i);
    if (group == 0) continue;
    unpaid_.SetGroupAt(i, 0);
    if (app) app->RemoveMoney(unpaid_.names().NameAt(i), static_cast<float>(group));
  }
  Inventory::Wide().block_removing = false;
  if (app) app->AddWheels(wheels_bought_);
  // Refresh returns early while this is set, so it is cleared first. The wheels are added earlier
  // still, because Refresh measures the room left from the wheels held.
  purchasing_ = false;
  Refresh();
  ToggleButtonClose(true);
  ShowCover(false);
}

void Wheel::OnApplicationPause(bool paused) {
  if (!paused || !purchasing_) return;
  // The waiting routine must not wake later and work on the unpaid_ of a new purchase.
  StopAllRoutines();
  FinishPurchase();
  if (ManagementApp* app = App()) app->SetPlayerPrefData();
}

void Wheel::OnApplicationQuit() { OnApplicationPause(true); }

void Wheel::OnDestroy() {
  // The scene is going away (a restart has already emptied the amounts):
  // never leave the board's earnings held back.
  if (purchasing_) Inventory::Wide().block_removing = false;
  purchasing_ = false;
}

void Wheel::Close() {
  if (purchasing_) return;
  if (auto* a = element()->Get<Animator>())
    a->Close();
  else
    element()->SetActive(false);
}

}  // namespace motos
