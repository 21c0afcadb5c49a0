/*
 * Runs the daily rewards panel. Showing it reads each day's state from the game manager and sets
 * the boxes to match; Claim pays one ready day at once and adds it to total_amount; Close starts a
 * finished row again and sends the claimed screws flying. Hiding the panel brings back the
 * dialogue layer it had hidden and saves the game. The states live in the game manager's map, and
 * the boxes only mirror them.
 */
#include "shop/fidelity.h"

#include <algorithm>

#include "core/management_app.h"
#include "core/number_text.h"
#include "platform/particles.h"
#include "services/norvane_ads.h"
#include "shop/panel_support.h"

namespace motos {

MOTOS_REGISTER(Fidelity) {
  t.Field("particle_screws", &Fidelity::particle_screws)
      .Field("total_amount", &Fidelity::total_amount)
      .Field("testbool", &Fidelity::testbool)
      .Field("canvas_dialogue", &Fidelity::canvas_dialogue)
      .Method("Open", &Fidelity::Open)
      .Method("Claim", &Fidelity::Claim)
      .Method("Close", &Fidelity::Close);
}

namespace {

std::string DayName(const ManagementApp* app, int day) {
  // Days count from 1 and the list from 0. A day beyond the end of the list, or a missing game
  // manager, gives a plain name such as "Day3".
  if (app && day >= 1 && day <= static_cast<int>(app->list_fidelitydays.size()))
    return app->list_fidelitydays[day - 1];
  return "Day" + std::to_string(day);
}

std::string BoxName(int day, const char* what) { return "Box_Day" + std::to_string(day) + what; }

bool ValidDay(int day) { return day >= 1 && day <= Fidelity::kDays; }

}  // namespace

Fidelity* Fidelity::Find() {
  Element* p = E().FindAmongAll("Panel_Fidelity");
  return p ? p->Get<Fidelity>() : nullptr;
}

ManagementApp* Fidelity::App() {
  if (!managementApp) managementApp = FindManagementApp();
  return managementApp;
}

Element* Fidelity::ClaimBox(int day) const { return element()->FindChild(BoxName(day, "_RewardClaim")); }

// The text on the box is the source of the amount that Claim pays, so changing that label changes
// the reward.
std::optional<int> Fidelity::Reward(int day) const {
  Element* e = element()->FindChild(BoxName(day, "_RewardNumber"));
  auto* t = e ? e->Get<Text>() : nullptr;
  if (!t) return std::nullopt;
  std::optional<int32_t> n = ParseInt32(t->text);
  if (!n || *n <= 0) return std::nullopt;
  return *n;
}

int Fidelity::State(int day) {
  ManagementApp* app = App();
  if (!app) return -1;
  return ValueOr(app->fidelity_reward_status, FidelityKey(DayName(app, day)), 0);
}

// Needs a game manager: unlike State it does not test for one, so Claim and Close do that first.
void Fidelity::SetState(int day, int state) {
  ManagementApp* app = App();
  std::string key = FidelityKey(DayName(app, day));
  app->fidelity_reward_status[key] = state;
  Log(key + ": " + std::to_string(state));
}

void Fidelity::SetBox(int day, int state) {
  // State gives -1 without a game manager; a value like that leaves the box as it is.
  if (state < kNotReached || state > kClaimed) return;
  Element* box = ClaimBox(day);
  if (!box) return;
  if (auto* b = box->Get<Button>()) b->interactable = state == kReady;
  if (auto* a = box->Get<Animator>()) {
    // A ready box calls attention to itself.
    a->phase = 0;
    a->SetEnabled(state == kReady);
  }
  // The order of the box's children matters: the first shows until the day is claimed, the second
  // from then on.
  if (Element* c = box->Child(0)) c->SetActive(state != kClaimed);
  if (Element* c = box->Child(1)) c->SetActive(state == kClaimed);
}

// ------------------------------------------------------------------ show --

void Fidelity::Open() {
  // Showing it runs OnEnable, which lays the boxes out.
  if (OpenRewardPanel(element())) Show();
}

void Fidelity::OnEnable() { Show(); }

void Fidelity::Show() {
  FitWideScreen();
  Log(std::string("testbool: ") + BoolToText(testbool));
  if (NorvaneAds* ads = NorvaneAds::Get()) ads->BannerAd();
  if (!canvas_dialogue) canvas_dialogue = E().FindAmongAll("Canvas_DIALOGUE");
  // The flag is set only when the layer was found showing, and it is not cleared here. Show can
  // run again while the panel is open; it then finds the layer already hidden and still remembers
  // to bring it back.
  if (Element* layer = canvas_dialogue.Get(); layer && layer->ActiveInHierarchy()) {
    layer->SetActive(false);
    dialogue_active = true;
  }
  if (!App()) return;
  for (int day = 1; day <= kDays; ++day) SetBox(day, State(day));
}

void Fidelity::FitWideScreen() {
  if (!wide_fit_.Begin(element())) return;
  for (const char* name : {"Title_Fidelity", "Button_Fidelity_Cerrar"})
    if (Element* x = element()->FindChild(name)) x->MoveLocalY(10);
  if (Element* days = element()->FindChild("Panel_Days")) {
    float lift = 0;
    // Each row moves 10 further than the one before it: 10, 20, 30 and so on.
    for (auto& row : days->children()) {
      lift += 10;
      row->SetLocalScale({1, 0.9f});
      row->MoveLocalY(lift);
    }
  }
}

// ----------------------------------------------------------------- claim --

void Fidelity::Claim(int day) {
  ManagementApp* app = App();
  if (!app || !ValidDay(day)) {
    Log("daily reward: no day " + std::to_string(day) + " to claim");
    return;
  }
  // Only the state decides: a second tap, or a call for a day not reached,
  // must not pay again or skip the order of the days.
  if (State(day) != kReady) {
    Log("daily reward: " + DayName(app, day) + " is not ready to claim");
    return;
  }
  std::optional<int> reward = Reward(day);
  if (!reward) {
    // The day stays claimable rather than be spent for nothing.
    Log("daily reward: the reward of " + DayName(app, day) + " is not a whole number of screws");
    return;
  }
  SetBox(day, kClaimed);
  SetState(day, kClaimed);
  // This pays nothing itself; it remembers for Close how many screws to send flying. The payment
  // is the AddScrews call.
  total_amount += *reward;
  app->AddScrews(*reward, false);
  app->ShowParticle("Particle_Screws_Circle", ClaimBox(day), 0, 0, 0, "", 0, 0);
}

// ----------------------------------------------------------------- close --

void Fidelity::Close() {
  ManagementApp* app = App();
  if (app) {
    bool all = true;
    // A single unclaimed day keeps the row: with days 1 to 6 claimed and day 7 ready, nothing is
    // reset.
    for (int day = 1; day <= kDays; ++day) all = all && State(day) == kClaimed;
    if (all)
      for (int day = 1; day <= kDays; ++day) SetState(day, kNotReached);
    app->SetFidelityAlert();
    if (total_amount > 0) {
      SendScrews(total_amount);
      // Cleared so that OnDisable does not take these screws for ones whose counter still has to
      // be brought up to date.
      total_amount = 0;
    }
  }
  if (auto* a = element()->Get<Animator>())
    a->Close();
  else
    element()->SetActive(false);
}

void Fidelity::SendScrews(int amount) {
  if (!particle_screws)
    if (Element* holder = E().FindAmongAll("Fidelity_Screws")) particle_screws = holder->FindChild("Particle_Screws");
  SendScrewsFlying(particle_screws.Get(), amount, kMaxFlying);
}

void Fidelity::OnDisable() {
  // The scene going away saves nothing here.
  if (element()->destroyed()) return;
  // Only a layer that this panel hid is shown again; one that was already off stays off.
  if (dialogue_active) {
    dialogue_active = false;
    if (Element* layer = canvas_dialogue.Get()) layer->SetActive(true);
  }
  ManagementApp* app = App();
  if (!app) return;
  if (total_amount > 0) {
    // Hidden without its close button: the screws are already paid, so the
    // counter must not stay behind.
    total_amount = 0;
    app->DisplayScrews(0);
  }
  // Close resets a finished row before it hides the panel, so this save already holds the new row.
  app->SetPlayerPrefData();
}

}  // namespace motos
