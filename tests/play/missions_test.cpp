// The missions panel in the real scene: what a claim pays and resets, the
// flag button's alert on closing, what each exchange takes and gives, the
// screws check that enables them, and the save on closing.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "board/start_line.h"
#include "platform/ad_sdk.h"
#include "platform/log.h"
#include "shop/missions.h"
#include "tests/play/play_support.h"

namespace motos {
namespace {
using test::GameHarness;

// Past the tutorial step that opens the flag button; `extra` adds saved entries.
std::map<std::string, std::string> Save(int screws, const std::string& extra = "",
                                        const std::string& services = "") {
  // Entries are joined by "|" and nothing is inserted before the extra ones, so they must start
  // with their own, as in "|MissionMerge:140".
  std::map<std::string, std::string> s{
      {"others", "GuideWelcome:1|GuideRun:1|GuideMerge:1|GuideMission:1|ScrewsSave:" + std::to_string(screws) +
                     extra}};
  // Without a value the "services" entry is left out altogether, so the game starts as if it had
  // never been saved.
  if (!services.empty()) s["services"] = services;
  return s;
}

struct MissionGame {
  explicit MissionGame(int screws, const std::string& extra = "", const std::string& services = "")
      : g(Save(screws, extra, services)) {
    g.Start();
  }
  GameHarness g;

  ManagementApp& app() { return g.app(); }
  // Looked up at each call, not kept, so no test holds on to an old pointer.
  Mission& panel() { return *Mission::Find(); }
  Element* El(const std::string& name) { return g.engine().FindAmongAll(name); }
  bool Shown(const std::string& name) { return g.engine().Find(name) != nullptr; }
  bool Enabled(const std::string& name) { return El(name)->Get<Button>()->interactable; }
  // True only if the button counted exactly one more click. A hidden button gives false before any
  // input is sent, and a disabled one gives false because its count does not move.
  bool Press(const std::string& name) {
    Element* e = El(name);
    if (!e || !e->ActiveInHierarchy()) return false;
    Rect r = e->ScreenRect();
    long long before = e->Get<Button>()->clicks;
    g.engine().PushInput({InputEvent::FingerDown, 0, {r.cx, r.cy}});
    g.engine().StepFrames(1);
    g.engine().PushInput({InputEvent::FingerUp, 0, {r.cx, r.cy}});
    g.engine().StepFrames(1);
    return e->Get<Button>()->clicks == before + 1;
  }
  // The flag button opens the panel, then the tab is chosen. A failed ASSERT_ ends only this
  // helper, not the test.
  void Open(const char* tab = "Button_Mission_Missions") {
    ASSERT_TRUE(Press("Button_Mission"));
    g.Run(0.4);
    ASSERT_TRUE(Shown("Panel_Mission"));
    ASSERT_TRUE(Press(tab));
  }
  void Close() {
    ASSERT_TRUE(Press("Button_Mission_Cerrar"));
    g.Run(0.5);
    ASSERT_FALSE(Shown("Panel_Mission")) << "the closing animation hides the panel";
  }
  // Adds up the status of every slot, numbered from 1, with 0 for one that has no entry. Tests
  // compare the sum before and after a purchase.
  int Slots() {
    int n = 0;
    for (int i = 1; i <= ProgramState::max_slots; ++i) n += ValueOr(app().slot_status, SlotKey(i, "Status"), 0);
    return n;
  }
  int Lines() { return FindStartLine()->total_arrows; }
  // The alert has three signs: the flag value, the button's picture and the glow. This is true
  // only when all three agree, so a false result does not prove that each one is off.
  bool AlertOn() {
    return app().alert_flag == 1 && El("Button_Mission")->Get<Image>()->sprite == app().SpriteFlagAlert &&
           El("Bright_Mission")->active_self();
  }
};

TEST(Missions, AReachedMissionPaysOnceAndStartsAgainFromZero) {
  // The text stops at the goal: a counter of 140 shows "100 / 100" and 7 shows "5 / 5". A claim
  // pays once and sets the counter to 0.
  struct Case {
    const char* name;
    const char* suffix;
    int counter;
    const char* shown;  // before the claim
    int paid;
    const char* after;
  } cases[] = {
      {"unlock", "Unlock", 1, "1 / 1", 5, "0 / 1"},
      {"merge", "Merge", 140, "100 / 100", 3, "0 / 100"},  // the 40 beyond the goal are lost
      {"smash", "Smash", 50, "50 / 50", 3, "0 / 50"},
      {"watch", "Watch", 7, "5 / 5", 3, "0 / 5"},
      {"smash", "Smash", 49, "49 / 50", 0, "49 / 50"},  // not reached: nothing to claim
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.counter));
    std::string key = std::string("|Mission") + c.suffix + ":" + std::to_string(c.counter);
    MissionGame m(10, key);
    m.Open();
    std::string button = std::string("Button_Mission_") + c.suffix;
    std::string text = std::string("Text_Mission_") + c.suffix;
    EXPECT_EQ(m.g.TextOf(text), c.shown);
    EXPECT_EQ(m.Enabled(button), c.paid > 0);
    // The press must fail on the unreached mission, where the button is disabled.
    EXPECT_EQ(m.Press(button), c.paid > 0);
    m.panel().GetReward(c.name);  // a second claim, past the disabled button
    EXPECT_EQ(m.app().screws_save, 10 + c.paid);
    EXPECT_EQ(m.g.TextOf(text), c.after);
    EXPECT_FALSE(m.Enabled(button));
    float fill = m.El(std::string("Image_Mission_Progress") + c.suffix)->Get<Image>()->fill_amount;
    if (c.paid > 0) {
      EXPECT_FLOAT_EQ(fill, 0.f);
      EXPECT_EQ(m.g.TextOf("display_screws"), "10") << "the counter waits for the flying screws";
      // The waiting time grows with the reward: 5 screws get 3 + 0.25 * 5 = 4.25 seconds. The
      // amount owned has already changed; only the display lags behind.
      EXPECT_EQ(m.g.WatchText("display_screws", 3 + 0.25 * c.paid), test::CountUp(10, 10 + c.paid))
          << "the counter counts them in one by one";
    } else {
      EXPECT_FLOAT_EQ(fill, 49.f / 50.f);
    }
  }
  MissionGame m(10);
  // An unknown name pays nothing and leaves a line in the log.
  m.panel().GetReward("jump");
  EXPECT_EQ(m.app().screws_save, 10);
  EXPECT_TRUE(LogContains("no mission jump"));
}

TEST(Missions, ClosingSwitchesTheAlertOffOnlyWhenNoMissionIsLeftReachedAndSaves) {
  struct Case {
    const char* counters;
    const char* claim;
    bool alert;
    const char* saved;
  } cases[] = {
      {"|MissionMerge:100", "merge", false, "MissionMerge:0|"},
      {"|MissionMerge:100|MissionSmash:60", "merge", true, "MissionSmash:60|"},  // smash still waits
      {"|MissionWatch:5", "", true, "MissionWatch:5|"},                           // not claimed
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.counters);
    MissionGame m(0, c.counters);
    // Switches the alert on directly, so that closing the panel is the only thing that can switch
    // it off.
    m.app().SetFlagAlert();
    ASSERT_TRUE(m.AlertOn());
    m.Open();
    // An empty name means that the player closes the panel without claiming.
    if (*c.claim) m.panel().GetReward(c.claim);
    m.Close();
    EXPECT_EQ(m.AlertOn(), c.alert);
    // Picture and glow are checked one by one here, because a false AlertOn could come from just
    // one of them.
    if (!c.alert) {
      EXPECT_EQ(m.El("Button_Mission")->Get<Image>()->sprite, m.panel().SpriteFlag);
      EXPECT_FALSE(m.El("Bright_Mission")->active_self());
    }
    // The trailing "|" in the expected text ends the value, so "MissionMerge:0|" cannot match a
    // longer number.
    EXPECT_NE(m.g.Saved("others").find(c.saved), std::string::npos) << m.g.Saved("others");
  }
}

TEST(Missions, EachExchangeTakesItsScrewsGrantsItsPlaceOnceAndShowsDone) {
  struct Case {
    const char* name;
    const char* suffix;
    int lines, slots;
  } cases[] = {
      {"line1", "Line1", 1, 0}, {"line2", "Line2", 1, 0}, {"slot1", "Slot1", 0, 1},
      {"slot2", "Slot2", 0, 1}, {"slot3", "Slot3", 0, 1}, {"ads", "Ads", 0, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    MissionGame m(1000);
    m.Open("Button_Mission_Exchange");
    std::string button = std::string("Button_Exchange_") + c.suffix;
    // The price is optional, so it is tested for a value before it is read.
    std::optional<int> price = m.panel().Price(c.name);
    ASSERT_TRUE(price && *price > 0);
    // Two more than the price, so that what is left shows that exactly the price was taken.
    m.app().screws_save = *price + 2;
    EXPECT_FALSE(m.Enabled(button)) << "disabled until the screws check";
    // Setting the screws does not enable the button by itself; 3.5 seconds are enough for the
    // repeated check to do it.
    m.g.Run(3.5);
    ASSERT_TRUE(m.Enabled(button));
    int lines = m.Lines(), slots = m.Slots();
    EXPECT_TRUE(m.Press(button));
    m.panel().BuyWithScrews(c.name);  // a second purchase, past the disabled button
    EXPECT_EQ(m.app().screws_save, 2);
    EXPECT_EQ(m.Lines(), lines + c.lines);
    EXPECT_EQ(m.Slots(), slots + c.slots);
    EXPECT_FALSE(m.panel().ForSale(c.name));
    EXPECT_FALSE(m.Enabled(button));
    // Once bought, the picture ending in "V" replaces the one ending in "I", and the text beside
    // it goes away.
    EXPECT_TRUE(m.El(std::string("Image_Exchange_") + c.suffix + "V")->active_self()) << "the done mark";
    EXPECT_FALSE(m.El(std::string("Image_Exchange_") + c.suffix + "I")->active_self());
    EXPECT_FALSE(m.El(std::string("Text_Exchange_") + c.suffix)->active_self());
    m.g.Run(3.5);
    EXPECT_FALSE(m.Enabled(button)) << "the screws check leaves a bought exchange alone";
    m.Close();
    std::string others = m.g.Saved("others"), services = m.g.Saved("services");
    // The suffix is put back together from its first letter and the rest, so "Line1" gives
    // "ExchangeLine1:False". Ads give neither a line nor a slot and are saved under "services".
    if (c.lines + c.slots > 0)
      EXPECT_NE(others.find(std::string("Exchange") + char(c.suffix[0]) + (c.suffix + 1) + ":False"),
                std::string::npos)
          << others;
    else
      EXPECT_NE(services.find("Ads:False"), std::string::npos) << services;
  }
}

TEST(Missions, AdsOffHidesTheBannerForGoodWhileVideosStayOn) {
  MissionGame m(1000);
  m.Open("Button_Mission_Exchange");
  EXPECT_TRUE(AdSdk::Instance().banner_shown()) << "the panel asks for a banner";
  // Bought while the banner is on screen, so the purchase has to take down the one already
  // showing.
  m.panel().BuyWithScrews("ads");
  m.g.Run(0.1);
  EXPECT_FALSE(Program().ads);
  EXPECT_FALSE(AdSdk::Instance().banner_shown());
  // Opening the panel is what asks for a banner, so it is closed and opened again to see that this
  // no longer happens.
  m.Close();
  m.Open();
  EXPECT_FALSE(AdSdk::Instance().banner_shown()) << "the next show asks for none";
}

TEST(Missions, TooFewScrewsBuyNothingUntilTheyAreEnough) {
  MissionGame m(0);
  m.Open("Button_Mission_Exchange");
  int price = *m.panel().Price("slot1");
  // One screw short is the closest case that must still be refused.
  m.app().screws_save = price - 1;
  int slots = m.Slots();
  m.g.Run(3.5);
  EXPECT_FALSE(m.Enabled("Button_Exchange_Slot1"));
  // Called past the disabled button: the purchase has to check the price itself.
  m.panel().BuyWithScrews("slot1");
  EXPECT_EQ(m.app().screws_save, price - 1);
  EXPECT_EQ(m.Slots(), slots);
  EXPECT_TRUE(m.panel().ForSale("slot1"));
  // Enough now: enabled within one check while the panel is open.
  m.app().AddScrews(1, true);
  m.g.Run(3.1);
  EXPECT_TRUE(m.Enabled("Button_Exchange_Slot1"));
  // The screws would be enough now, so it is the unknown name alone that must stop this purchase.
  m.panel().BuyWithScrews("fly");
  EXPECT_EQ(m.app().screws_save, price);
}

TEST(Missions, AnExchangeWithNoPlaceLeftToGiveKeepsTheScrews) {
  // Every start line open already (levels gave them): a line would be paid for nothing.
  MissionGame m(1000);
  // Opens all the start lines, so the exchange has nothing left to add.
  FindStartLine()->NewLine(ProgramState::max_lines);
  ASSERT_EQ(m.Lines(), ProgramState::max_lines);
  m.Open("Button_Mission_Exchange");
  m.g.Run(3.5);
  EXPECT_FALSE(m.Enabled("Button_Exchange_Line1"));
  // Refused in spite of 1000 screws, and the exchange stays for sale instead of being marked as
  // done.
  m.panel().BuyWithScrews("line1");
  EXPECT_EQ(m.app().screws_save, 1000);
  EXPECT_TRUE(m.panel().ForSale("line1"));
  EXPECT_TRUE(m.Enabled("Button_Exchange_Slot1")) << "the slots still have room";
}

TEST(Missions, BoughtExchangesOfASaveShowDoneAndStayDisabled) {
  // "False" means no longer for sale. Lines and slots are stored in "others", ads in "services".
  MissionGame m(1000, "|ExchangeLine1:False|ExchangeSlot3:False", "PlayTime:0|Ads:False");
  m.Open("Button_Mission_Exchange");
  // Before the first screws check every exchange is disabled, so the test waits for it; otherwise
  // the bought ones would prove nothing.
  m.g.Run(3.5);
  for (const char* s : {"Line1", "Slot3", "Ads"}) {
    SCOPED_TRACE(s);
    EXPECT_FALSE(m.Enabled(std::string("Button_Exchange_") + s));
    EXPECT_TRUE(m.El(std::string("Image_Exchange_") + s + "V")->active_self());
    EXPECT_FALSE(m.El(std::string("Text_Exchange_") + s)->active_self());
  }
  // An exchange not yet bought is enabled, which shows that the check has run.
  EXPECT_TRUE(m.Enabled("Button_Exchange_Line2"));
}

}  // namespace
}  // namespace motos
