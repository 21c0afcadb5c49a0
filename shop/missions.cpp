/*
 * Runs the missions panel from two tables of member pointers, one row per mission and one per
 * exchange, so each loop and button press goes through the same code. Showing the panel sets
 * dialogues aside and draws the rows; Update then rechecks which exchanges can be bought. A claim
 * pays screws and resets its counter, while a purchase goes through price, balance and free-place
 * checks before anything is given. Progress, screws and most bought flags live in the game
 * manager's state, and hiding the panel restores the dialogues and saves.
 */
#include "shop/missions.h"

#include <algorithm>

#include "board/inventory.h"
#include "board/start_line.h"
#include "core/management_app.h"
#include "core/number_text.h"
#include "platform/particles.h"
#include "services/norvane_ads.h"
#include "shop/panel_support.h"
#include "ui/panel_controls.h"

namespace motos {

MOTOS_REGISTER(Mission) {
  t.Field("ImageProgressUnlock", &Mission::ImageProgressUnlock)
      .Field("ImageProgressMerge", &Mission::ImageProgressMerge)
      .Field("ImageProgressSmash", &Mission::ImageProgressSmash)
      .Field("ImageProgressWatch", &Mission::ImageProgressWatch)
      .Field("ButtonUnlock", &Mission::ButtonUnlock)
      .Field("ButtonMerge", &Mission::ButtonMerge)
      .Field("ButtonSmash", &Mission::ButtonSmash)
      .Field("ButtonWatch", &Mission::ButtonWatch)
      .Field("TextUnlock", &Mission::TextUnlock)
      .Field("TextMerge", &Mission::TextMerge)
      .Field("TextSmash", &Mission::TextSmash)
      .Field("TextWatch", &Mission::TextWatch)
      .Field("SpriteFlag", &Mission::SpriteFlag)
      .Field("particle_screws", &Mission::particle_screws)
      .Field("panel_dialogue_missions", &Mission::panel_dialogue_missions)
      .Field("canvas_dialogue", &Mission::canvas_dialogue)
      .Field("ButtonLine1", &Mission::ButtonLine1)
      .Field("ButtonLine2", &Mission::ButtonLine2)
      .Field("ButtonSlot1", &Mission::ButtonSlot1)
      .Field("ButtonSlot2", &Mission::ButtonSlot2)
      .Field("ButtonSlot3", &Mission::ButtonSlot3)
      .Field("ButtonAds", &Mission::ButtonAds)
      .Field("ImageLine1V", &Mission::ImageLine1V)
      .Field("ImageLine2V", &Mission::ImageLine2V)
      .Field("ImageSlot1V", &Mission::ImageSlot1V)
      .Field("ImageSlot2V", &Mission::ImageSlot2V)
      .Field("ImageSlot3V", &Mission::ImageSlot3V)
      .Field("ImageAdsV", &Mission::ImageAdsV)
      .Field("ImageLine1I", &Mission::ImageLine1I)
      .Field("ImageLine2I", &Mission::ImageLine2I)
      .Field("ImageSlot1I", &Mission::ImageSlot1I)
      .Field("ImageSlot2I", &Mission::ImageSlot2I)
      .Field("ImageSlot3I", &Mission::ImageSlot3I)
      .Field("ImageAdsI", &Mission::ImageAdsI)
      .Field("TextLine1", &Mission::TextLine1)
      .Field("TextLine2", &Mission::TextLine2)
      .Field("TextSlot1", &Mission::TextSlot1)
      .Field("TextSlot2", &Mission::TextSlot2)
      .Field("TextSlot3", &Mission::TextSlot3)
      .Field("TextAds", &Mission::TextAds)
      .Field("next_update", &Mission::next_update)
      .Field("next_update_secs", &Mission::next_update_secs)
      .Method("Open", &Mission::Open)
      .Method("ShowTab", &Mission::ShowTab)
      .Method("GetReward", &Mission::GetReward)
      .Method("BuyWithScrews", &Mission::BuyWithScrews)
      .Method("CheckScrews", &Mission::CheckScrews)
      .Method("Close", &Mission::Close);
}

namespace {

// Binds a mission's button name to its state and its widgets through pointers to members, so
// ShowMission and GetReward need no branch per mission. `reward` is the number of screws paid per
// claim.
struct MissionRow {
  const char* name;
  int GameState::*counter;
  int GameState::*goal;
  int reward;
  ElementRef Mission::*image;
  ElementRef Mission::*button;
  ElementRef Mission::*text;
};

// The names are the strings GetReward is called with, so renaming one here also means changing the
// buttons that pass it. The array size comes from kMissions, and a row left out would be
// zero-filled and give null member pointers.
const MissionRow kMissionRows[Mission::kMissions] = {
    {"unlock", &GameState::mission_unlock, &GameState::max_mission_unlock, 5, &Mission::ImageProgressUnlock,
     &Mission::ButtonUnlock, &Mission::TextUnlock},
    {"merge", &GameState::mission_merge, &GameState::max_mission_merge, 3, &Mission::ImageProgressMerge,
     &Mission::ButtonMerge, &Mission::TextMerge},
    {"smash", &GameState::mission_smash, &GameState::max_mission_smash, 3, &Mission::ImageProgressSmash,
     &Mission::ButtonSmash, &Mission::TextSmash},
    {"watch", &GameState::mission_watch, &GameState::max_mission_watch, 3, &Mission::ImageProgressWatch,
     &Mission::ButtonWatch, &Mission::TextWatch},
};

// Decides both the test in CanGrant and the delivery in BuyWithScrews; a new kind needs a case in
// each.
enum class Grant { Line, Slot, Ads };

struct ExchangeRow {
  const char* name;
  // True means still for sale and false means bought, the reverse of what "exchange_line1" may
  // suggest.
  bool GameState::*flag;  // null: the game-wide ads switch
  Grant grant;
  ElementRef Mission::*button;
  ElementRef Mission::*done;
  ElementRef Mission::*for_sale;
  ElementRef Mission::*price;
};

// Row order is only the loop order; lookups go by name. "ads" is the row with a null flag, which
// Flag turns into the program-wide switch.
const ExchangeRow kExchangeRows[Mission::kExchanges] = {
    {"line1", &GameState::exchange_line1, Grant::Line, &Mission::ButtonLine1, &Mission::ImageLine1V,
     &Mission::ImageLine1I, &Mission::TextLine1},
    {"line2", &GameState::exchange_line2, Grant::Line, &Mission::ButtonLine2, &Mission::ImageLine2V,
     &Mission::ImageLine2I, &Mission::TextLine2},
    {"slot1", &GameState::exchange_slot1, Grant::Slot, &Mission::ButtonSlot1, &Mission::ImageSlot1V,
     &Mission::ImageSlot1I, &Mission::TextSlot1},
    {"slot2", &GameState::exchange_slot2, Grant::Slot, &Mission::ButtonSlot2, &Mission::ImageSlot2V,
     &Mission::ImageSlot2I, &Mission::TextSlot2},
    {"slot3", &GameState::exchange_slot3, Grant::Slot, &Mission::ButtonSlot3, &Mission::ImageSlot3V,
     &Mission::ImageSlot3I, &Mission::TextSlot3},
    {"ads", nullptr, Grant::Ads, &Mission::ButtonAds, &Mission::ImageAdsV, &Mission::ImageAdsI, &Mission::TextAds},
};

// Gives -1 for an unknown name. Callers must test that before indexing kMissionRows.
int MissionIndex(const std::string& name) {
  for (int i = 0; i < Mission::kMissions; ++i)
    if (name == kMissionRows[i].name) return i;
  return -1;
}

int ExchangeIndex(const std::string& name) {
  for (int i = 0; i < Mission::kExchanges; ++i)
    if (name == kExchangeRows[i].name) return i;
  return -1;
}

// Returns a reference, so BuyWithScrews can assign through it and mark the row bought. The index
// must already be valid, because it is not checked here.
bool& Flag(ManagementApp& app, int i) {
  return kExchangeRows[i].flag ? app.*kExchangeRows[i].flag : Program().ads;
}

void SetShown(Element* e, bool on) {
  if (e) e->SetActive(on);
}

}  // namespace

Mission* Mission::Find() {
  Element* p = E().FindAmongAll("Panel_Mission");
  return p ? p->Get<Mission>() : nullptr;
}

// Looked up on first use and then kept; a failed lookup is tried again on the next call, so
// callers still test for null.
ManagementApp* Mission::App() {
  if (!managementApp) managementApp = FindManagementApp();
  return managementApp;
}

Inventory* Mission::Board() {
  if (!inventory) inventory = FindInventory();
  return inventory;
}

// The label on the panel is the source of the price, not just its display: changing that text
// changes what is charged. A text of "25" gives 25, while "-1" or a missing label gives no price.
std::optional<int> Mission::Price(const std::string& exchange) const {
  int i = ExchangeIndex(exchange);
  if (i < 0) return std::nullopt;
  Element* e = (this->*kExchangeRows[i].price).Get();
  auto* t = e ? e->Get<Text>() : nullptr;
  if (!t) return std::nullopt;
  std::optional<int32_t> n = ParseInt32(t->text);
  if (!n || *n < 0) return std::nullopt;
  return *n;
}

bool Mission::ForSale(const std::string& exchange) {
  int i = ExchangeIndex(exchange);
  ManagementApp* app = App();
  return i >= 0 && app && Flag(*app, i);
}

// Tells whether a purchase could deliver something now. BuyWithScrews relies on a true answer here
// to use the board without testing it again.
bool Mission::CanGrant(int i) {
  switch (kExchangeRows[i].grant) {
    case Grant::Line: {
      StartLine* line = FindStartLine();
      // With a limit of 4 lines, 3 open lines still allow a purchase and 4 do not.
      return line && line->total_arrows < ProgramState::max_lines;
    }
    case Grant::Slot: {
      ManagementApp* app = App();
      if (!app || !Board()) return false;
      // Slots are numbered from 1. A slot with no entry in the map reads as 0, the same as one not
      // yet open, so a single such slot is enough.
      for (int n = 1; n <= ProgramState::max_slots; ++n)
        if (ValueOr(app->slot_status, SlotKey(n, "Status"), 0) == 0) return true;
      return false;
    }
    case Grant::Ads:
      return true;
  }
  return false;
}

// ------------------------------------------------------------------ show --

void Mission::Open() {
  // Showing it runs OnEnable, which fills the panel in.
  if (OpenRewardPanel(element())) Show();
}

// An unknown name is logged and falls back to the missions tab, so one of the two tabs is shown
// whatever is passed.
void Mission::ShowTab(const std::string& tab) {
  bool missions = tab != "exchange";
  if (tab != "missions" && tab != "exchange") Log("missions panel: no tab " + tab + "; the missions are shown");
  SetShown(element()->FindChild("Panel_Mission_Missions"), missions);
  SetShown(element()->FindChild("Panel_Mission_Exchange"), !missions);
  // The tab buttons show which one is up.
  const char* on = "ui/tab_on";
  const char* off = "ui/tab_off";
  if (Element* b = element()->FindChild("Button_Mission_Missions"))
    if (auto* i = b->Get<Image>()) i->sprite = missions ? on : off;
  if (Element* b = element()->FindChild("Button_Mission_Exchange"))
    if (auto* i = b->Get<Image>()) i->sprite = missions ? off : on;
}

void Mission::OnEnable() { Show(); }

// Redraws the panel from the current state. The dialogue layer is set aside before the manager is
// looked up, so that happens even when the rows cannot be drawn.
void Mission::Show() {
  FitWideScreen();
  if (NorvaneAds* ads = NorvaneAds::Get()) ads->BannerAd();
  if (!panel_dialogue_missions) panel_dialogue_missions = E().FindAmongAll("Panel_Dialogue_Missions");
  if (!canvas_dialogue) canvas_dialogue = E().FindAmongAll("Canvas_DIALOGUE");
  dialogue_aside_.Hide(panel_dialogue_missions.Get(), canvas_dialogue.Get());
  if (!App()) return;
  for (int i = 0; i < kMissions; ++i) ShowMission(i);
  // Only bought rows are drawn here. Those still for sale keep their look, and their buttons are
  // set by CheckScrews.
  for (int i = 0; i < kExchanges; ++i)
    if (!Flag(*App(), i)) ShowBought(i);
}

void Mission::ShowMission(int i) {
  ManagementApp& app = *App();
  const MissionRow& r = kMissionRows[i];
  // With a counter of 3 and a goal of 10 the bar fills to 0.3 and the text reads "3 / 10". With 12
  // of 10 the bar is held at 1 and the text at "10 / 10", though the counter itself keeps the 12.
  int counter = app.*r.counter, goal = app.*r.goal;
  // A goal of 0 or less (a damaged save cannot give one, a test can) reads as reached.
  float fill = goal > 0 ? std::clamp(static_cast<float>(counter) / static_cast<float>(goal), 0.f, 1.f) : 1.f;
  if (Element* e = (this->*r.image).Get())
    if (auto* img = e->Get<Image>()) img->fill_amount = fill;
  SetText((this->*r.text).Get(), std::to_string(std::min(counter, goal)) + " / " + std::to_string(goal));
  // The same comparison as in GetReward, so an enabled button is one whose claim will be paid.
  SetButton((this->*r.button).Get(), counter >= goal);
}

// Swaps the sale picture and price for the done picture and disables the button. CheckScrews skips
// bought rows, so it does not enable the button again.
void Mission::ShowBought(int i) {
  const ExchangeRow& x = kExchangeRows[i];
  SetShown((this->*x.for_sale).Get(), false);
  SetShown((this->*x.price).Get(), false);
  SetShown((this->*x.done).Get(), true);
  SetButton((this->*x.button).Get(), false);
}

void Mission::FitWideScreen() {
  // Begin decides whether the adjustment applies; on false the layout stays exactly as the scene
  // has it.
  if (!wide_fit_.Begin(element())) return;
  for (const char* name : {"Title_Mission", "Button_Mission_Cerrar"})
    if (Element* x = element()->FindChild(name)) x->MoveLocalY(10);
  for (const char* name :
       {"Button_Mission_Missions", "Button_Mission_Exchange", "Panel_Mission_Missions", "Panel_Mission_Exchange"})
    if (Element* x = element()->FindChild(name)) x->MoveLocalY(35);
  // The tabs stretch over their frame from 9% below it to 2% above it.
  for (const char* name : {"Panel_Mission_Missions", "Panel_Mission_Exchange"}) {
    Element* x = element()->FindChild(name);
    if (!x || !x->parent()) continue;
    Vec2 frame = x->parent()->size;
    // The height becomes 1.11 of the frame and the centre sits at 0.465 of it. For a frame 600
    // high that is a tab 666 high, centred slightly below the middle.
    const float lo = -0.09f, hi = 1.02f;
    x->anchor = {0.5f, (lo + hi) / 2};
    x->size = {frame.x, frame.y * (hi - lo)};
  }
}

void Mission::Update() {
  // The time is cut to whole seconds before the interval is added. A check at 6.4 with an interval
  // of 3 sets 9, so the next one comes on the first frame after 9.
  if (Time().time > next_update) {
    CheckScrews();
    next_update = static_cast<int>(Time().time) + next_update_secs;
  }
}

// ---------------------------------------------------------------- screws --

void Mission::CheckScrews() {
  ManagementApp* app = App();
  if (!app) return;
  for (int i = 0; i < kExchanges; ++i) {
    if (!Flag(*app, i)) continue;  // bought: stays as it is
    std::optional<int> price = Price(kExchangeRows[i].name);
    // The price is tested first because reading an empty optional is undefined. An exchange with
    // an unreadable price, too few screws or no place left gets a disabled button.
    SetButton((this->*kExchangeRows[i].button).Get(), price && app->screws_save >= *price && CanGrant(i));
  }
}

// ----------------------------------------------------------------- claim --

void Mission::GetReward(const std::string& name) {
  // Claims one mission: checks the name and the goal, pays, resets the counter, then redraws the
  // row.
  ManagementApp* app = App();
  int i = MissionIndex(name);
  if (!app || i < 0) {
    Log("missions: no mission " + name + " to claim");
    return;
  }
  const MissionRow& r = kMissionRows[i];
  // Only a reached mission pays: a second call finds it back at 0.
  if (app->*r.counter < app->*r.goal) {
    Log("missions: " + name + " is not reached yet");
    return;
  }
  app->AddScrews(r.reward, false);
  SendScrews(r.reward);
  // The reset must come before ShowMission, which reads the counter to empty the bar and disable
  // the button. Progress beyond the goal is dropped, so 12 of 10 restarts at 0 and not at 2.
  app->*r.counter = 0;
  ShowMission(i);
  app->ShowParticle("Particle_Screws_Circle", (this->*r.button).Get(), 0, 0, 0, "", 0, 0);
}

// Only the flying effect; the balance was already raised by AddScrews. The rewards in the table
// reach 5 at most, well under the kMaxFlying limit.
void Mission::SendScrews(int amount) {
  if (!particle_screws)
    if (Element* holder = E().FindAmongAll("Mission_Screws")) particle_screws = holder->FindChild("Particle_Screws");
  SendScrewsFlying(particle_screws.Get(), amount, kMaxFlying);
}

// ------------------------------------------------------------------- buy --

void Mission::BuyWithScrews(const std::string& name) {
  // The checks run in order: known name, not yet bought, readable price, enough screws, a place to
  // give. Nothing changes until they have passed, so an early return leaves screws and flags
  // untouched.
  ManagementApp* app = App();
  int i = ExchangeIndex(name);
  if (!app || i < 0) {
    Log("missions: no exchange " + name);
    return;
  }
  // Once only, whatever calls it.
  if (!Flag(*app, i)) {
    Log("missions: " + name + " is already bought");
    return;
  }
  std::optional<int> price = Price(name);
  if (!price) {
    Log("missions: the price of " + name + " is not a whole number of screws");
    return;
  }
  // The button may lag behind the balance by a few seconds between checks, so the balance is
  // compared again here.
  if (app->screws_save < *price) return;
  // Screws for a place that cannot be given would be lost.
  if (!CanGrant(i)) {
    Log("missions: " + name + " has nothing left to give; every place is open");
    return;
  }
  const ExchangeRow& x = kExchangeRows[i];
  // Ads have no branch because clearing their flag below is the whole delivery.
  if (x.grant == Grant::Line) {
    if (StartLine* line = FindStartLine()) line->NewLine(1);
  } else if (x.grant == Grant::Slot) {
    // Board() is not tested because CanGrant has just returned true for a slot, which requires a
    // board.
    Board()->NewSlot(1);
  }
  app->RemoveScrews(*price);
  // Writes through the reference from Flag into the game state. From here on ForSale is false and
  // a repeated call stops at the check above.
  Flag(*app, i) = false;  // for "ads" the ads service hides the banner now
  ShowBought(i);
  // What is left may no longer pay for the others.
  CheckScrews();
}

// ----------------------------------------------------------------- close --

void Mission::Close() {
  // With an animator the panel is closed through it; without one it is switched off directly.
  if (auto* a = element()->Get<Animator>())
    a->Close();
  else
    element()->SetActive(false);
}

void Mission::OnDisable() {
  // The scene going away saves nothing here.
  if (element()->destroyed()) return;
  // Comes before the manager check, so dialogues set aside by Show return even without a manager.
  dialogue_aside_.Restore(canvas_dialogue.Get());
  ManagementApp* app = App();
  if (!app) return;
  bool any_reached = false;
  // Uses the same comparison as the claim button. If one mission is still waiting to be claimed,
  // the flag button keeps its alert.
  for (const MissionRow& r : kMissionRows) any_reached = any_reached || app->*r.counter >= app->*r.goal;
  if (!any_reached) {
    app->alert_flag = 0;
    if (Element* b = app->ButtonFlag.Get())
      if (auto* img = b->Get<Image>()) img->sprite = SpriteFlag;
    if (Element* g = app->BrightFlag.Get()) g->SetActive(false);
  }
  // Runs whether or not the alert was cleared, so claims and purchases made while the panel was
  // open are stored.
  app->SetPlayerPrefData();
}

}  // namespace motos
