// The wheels panel in the real scene: how many wheels the balance buys, the
// typed amount, and a purchase taking the money behind the loading cover.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/log.h"
#include "shop/wheels.h"
#include "tests/play/shop_play.h"

namespace motos {
namespace {
using test::BoardSave;
using test::Money;
using test::ShopGuide;

// Groups of the balance, top letter first: {{"M", 1}, {"K", 500}} is 1.5 M.
using Groups = std::vector<std::pair<std::string, int>>;

// Builds the whole balance afresh: the groups start at zero and the named ones are then set, so
// money left by an earlier case or by the save can't carry over into the next one.
void SetBalance(const Groups& groups) {
  ProgramState& p = Program();
  p.money_letters = LetterMoney::Zero(p.final_letters);
  for (auto& [letter, value] : groups) p.money_letters.Set(letter, value);
}

struct WheelsPanel : test::Shop {
  explicit WheelsPanel(const std::string& others = ShopGuide("GuideWheels:1")) : Shop(BoardSave({}, 3, others)) {}

  // Looked up by name at each call and dereferenced unchecked, so the scene must hold these
  // elements under exactly these names.
  Wheel& wheel() { return *Find("Panel_Wheel")->Get<Wheel>(); }
  InputField& entry() { return *Find("InputField_Wheels")->Get<InputField>(); }
  bool Live(const std::string& button) { return Find(button)->Get<Button>()->interactable; }
  bool CoverShown() { return Find("Panel_Loading")->Get<Image>()->enabled(); }
  // The held count is set before the panel opens, and the later room checks count from it. An
  // ASSERT in here returns from this helper alone, so after a failed opening the calling test
  // still runs on.
  void Open(int wheels_held = 0) {
    app().wheels_save = wheels_held;
    ASSERT_TRUE(Tap("Box_wheels"));
    Run(0.5);
    ASSERT_TRUE(Shown("Panel_Wheel"));
  }
  // The value of a saved key, whichever text holds it.
  std::string SavedValue(const std::string& key) {
    // Bars are put round the text so that its first and last entries match like the others, and
    // the leading bar keeps a key from matching the tail of a longer one. In "|WheelsSave:150|"
    // the match is at 0, the 10-letter key plus 2 gives 12, and the text up to the bar at 15 is
    // "150".
    for (const char* text : {"moto", "slot", "money", "others", "services"}) {
      std::string s = "|" + g.Saved(text) + "|";
      size_t at = s.find("|" + key + ":");
      if (at != std::string::npos) {
        size_t from = at + key.size() + 2;
        return s.substr(from, s.find('|', from) - from);
      }
    }
    return "<not saved>";
  }
};

// At 10 K a wheel, 1.5 M is 1500 K and gives 150, yet the purchase opens only when something is
// left over. The amount is also capped twice: at 99999999 for one purchase, and at the room below
// 999999999 held, so 999999000 held leaves 999.
TEST(Wheels, MaximumIsWhatTheBalanceStrictlyPays) {
  struct Case {
    Groups balance;
    int held;
    const char* amount;
    const char* cost;
    bool can_buy;
  } cases[] = {
      // Exactly the cost is not enough; anything more, even plain units, is.
      {{{"M", 1}, {"K", 500}}, 0, "150", "1.500 M", false},
      {{{"M", 1}, {"K", 501}}, 0, "150", "1.500 M", true},
      {{{"M", 1}, {"K", 500}, {"", 5}}, 0, "150", "1.500 M", true},
      {{{"K", 9}, {"", 999}}, 0, "0", "0", false},
      // Groups below the price's letter buy nothing on their own.
      {{{"B", 123}, {"M", 456}, {"K", 7}}, 0, "12345600", "123.456 B", true},
      // From T up the balance pays for the limit; then room left caps it.
      {{{"T", 3}}, 0, "99999999", "999.999 B", true},
      {{{"AA", 1}}, 0, "99999999", "999.999 B", true},
      {{{"T", 3}}, 999999000, "999", "9.990 M", true},
      {{{"T", 3}}, 999999999, "0", "0", false},
      // A save holding more than the limit leaves no room, never a negative one.
      {{{"T", 3}}, 2000000000, "0", "0", false},
  };
  // One panel serves the whole table. Each case closes it and waits half a second before the next
  // one opens it with another held count, and the balance is set after opening, just before the
  // tap that reads it.
  WheelsPanel w;
  for (auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "balance " << c.amount << " held " << c.held);
    w.Open(c.held);
    SetBalance(c.balance);
    ASSERT_TRUE(w.Tap("Button_Wheel_Max"));
    EXPECT_EQ(w.entry().text, c.amount);
    EXPECT_EQ(w.TextOf("Text_Wheel_Cost"), c.cost);
    EXPECT_EQ(w.Live("Button_Wheel_Confirm"), c.can_buy);
    w.wheel().Close();
    w.Run(0.5);
  }
}

// The same strict rule at its smallest: 10 K exactly gives no wheel, and one plain unit more gives
// one.
TEST(Wheels, MinimumIsOneWheelWhenTheBalanceIsMoreThanItsPrice) {
  struct Case {
    Groups balance;
    const char* amount;
    const char* cost;
  } cases[] = {
      {{{"K", 10}}, "0", "0"},
      {{{"K", 10}, {"", 1}}, "1", "10.000 K"},
      {{{"M", 2}}, "1", "10.000 K"},
  };
  WheelsPanel w;
  w.Open();
  for (auto& c : cases) {
    SCOPED_TRACE(c.amount);
    SetBalance(c.balance);
    ASSERT_TRUE(w.Tap("Button_Wheel_Min"));
    EXPECT_EQ(w.entry().text, c.amount);
    EXPECT_EQ(w.TextOf("Text_Wheel_Cost"), c.cost);
    // The expected state follows from the amount: confirm is live in the cases that expect "1" and
    // dead in the one that expects "0".
    EXPECT_EQ(w.Live("Button_Wheel_Confirm"), c.amount[0] == '1');
  }
}

// With 999999994 held there is room for 5: "5" stands, and a following "6" would make 56 and is
// refused, leaving "5". A refusal with nothing typed before it shows "0", while deleting the last
// digit leaves the entry empty. Leading zeros stay in the text, and 007 still costs 70 K.
TEST(Wheels, TypedTextAboveTheLimitOrNotANumberIsRefused) {
  // Keystrokes one after another on the entry, as the keyboard sends them;
  // "<" is a backspace.
  struct Case {
    int held;
    std::vector<std::string> keys;
    const char* entry;
    const char* cost;
    bool can_buy;
  } cases[] = {
      {0, {"1", "5", "0"}, "150", "1.500 M", true},
      {0, {"99999999", "9"}, "99999999", "999.999 B", true},
      {0, {"12", "99999999999"}, "12", "120.000 K", true},
      {999999994, {"5", "6"}, "5", "50.000 K", true},
      {999999994, {"6"}, "0", "0", false},
      {0, {"-"}, "0", "0", false},
      {0, {"7", "<"}, "", "0", false},
      {0, {"007"}, "007", "70.000 K", true},
  };
  WheelsPanel w;
  for (auto& c : cases) {
    SCOPED_TRACE(c.entry);
    w.Open(c.held);
    SetBalance({{"T", 3}});
    InputField& f = w.entry();
    // Starts from an empty entry, so that the expected text comes from the keys of this case
    // alone.
    f.text.clear();
    // Each string goes in as one edit. After "12" the eleven nines are refused whole; digit by
    // digit the entry would have grown to 12999999.
    for (auto& k : c.keys)
      if (k == "<")
        f.Backspace();
      else
        f.Type(k);
    EXPECT_EQ(f.text, c.entry);
    EXPECT_EQ(w.TextOf("Text_Wheel_Amount"), c.entry) << "what the player sees";
    EXPECT_EQ(w.TextOf("Text_Wheel_Cost"), c.cost);
    EXPECT_EQ(w.Live("Button_Wheel_Confirm"), c.can_buy);
    w.wheel().Close();
    w.Run(0.5);
  }
}

// 150 wheels cost 1.5 M, taken as 1 M and then 500 K: 2 M falls to 1 M, then to 500 K, and the 7 K
// earned meanwhile makes 507 K. The waits are chosen to land between these steps, so they depend
// on the pause between groups.
TEST(Wheels, PurchaseTakesTheMoneyGroupByGroupHoldingEarningsBack) {
  WheelsPanel w;
  w.Open();
  SetBalance({{"M", 2}});
  w.entry().Type("150");
  ASSERT_TRUE(w.Tap("Button_Wheel_Confirm"));
  EXPECT_FALSE(w.Live("Button_Wheel_Confirm"));
  EXPECT_FALSE(w.Live("Button_Wheel_Cerrar"));
  EXPECT_TRUE(w.CoverShown());
  // The cover lies over the panel's own buttons and takes their taps.
  Rect close = w.Find("Button_Wheel_Cerrar")->ScreenRect();
  // Asks which element a touch at the middle of the close button would reach, without sending the
  // touch.
  Element* hit = w.engine().PickUi({close.cx, close.cy});
  EXPECT_TRUE(hit && hit->name == "Panel_Loading") << (hit ? hit->name : "nothing");
  EXPECT_TRUE(Inventory::Wide().block_removing);
  // Earned while the removal is blocking, so it must wait in the inventory's own store and not
  // show in the balance yet.
  w.inv().AccumulateMoney("K", 7);

  // A close tap now does nothing.
  w.wheel().Close();
  w.Run(0.45);
  EXPECT_TRUE(w.Shown("Panel_Wheel"));
  EXPECT_EQ(Money(), "1.000 M") << "the M group first";
  EXPECT_FALSE(w.inv().money_letters.empty()) << "earnings held back";
  // The wheels are credited after the last group is taken, not group by group.
  EXPECT_EQ(w.app().wheels_save, 0);

  w.Run(0.6);
  EXPECT_EQ(w.app().wheels_save, 150);
  EXPECT_EQ(w.TextOf("display_wheels"), "150");
  EXPECT_FALSE(Inventory::Wide().block_removing);
  EXPECT_FALSE(w.CoverShown());
  EXPECT_TRUE(w.Live("Button_Wheel_Cerrar"));
  EXPECT_FALSE(w.Live("Button_Wheel_Confirm"));
  EXPECT_EQ(w.entry().text, "0");
  w.Run(0.6);
  EXPECT_EQ(Money(), "507.000 K") << "the held earnings are paid after";

  // Closing saves.
  ASSERT_TRUE(w.Tap("Button_Wheel_Cerrar"));
  w.Run(0.5);
  EXPECT_FALSE(w.Shown("Panel_Wheel"));
  EXPECT_EQ(w.SavedValue("WheelsSave"), "150");
  EXPECT_EQ(w.SavedValue("MoneySaveK"), "507");
  // A group that has been emptied is saved as 0, not left out of the text.
  EXPECT_EQ(w.SavedValue("MoneySaveM"), "0");
}

TEST(Wheels, ConfirmChecksTheBalanceAgain) {
  // The balance fell after the amount was chosen (a restart emptied it).
  WheelsPanel w;
  // 2 M and 1 K buy 200 wheels, the extra 1 K being what makes confirm live. The balance then
  // drops to 900 K with no new input, so the button is still live when Confirm runs.
  w.Open();
  SetBalance({{"M", 2}, {"K", 1}});
  ASSERT_TRUE(w.Tap("Button_Wheel_Max"));
  ASSERT_TRUE(w.Live("Button_Wheel_Confirm"));
  SetBalance({{"K", 900}});
  ClearLogCapture();
  w.wheel().Confirm();
  // Longer than a whole purchase takes in the test above, so a removal begun by mistake would show
  // in the balance.
  w.Run(1.5);
  EXPECT_EQ(Money(), "900.000 K");
  EXPECT_EQ(w.app().wheels_save, 0);
  EXPECT_FALSE(Inventory::Wide().block_removing);
  EXPECT_FALSE(w.Live("Button_Wheel_Confirm"));
  EXPECT_TRUE(LogContains("wheels not bought"));
}

// Half way, 1 M of the 1.5 M is gone and no wheel has been credited. Saving that state would lose
// money, so the pause must take the other 500 K and add the wheels before the texts are written:
// 1.003 M becomes 503 K.
TEST(Wheels, LeavingTheAppMidPurchaseSavesItFinished) {
  WheelsPanel w;
  w.Open();
  SetBalance({{"M", 2}, {"K", 3}});
  w.entry().Type("150");
  ASSERT_TRUE(w.Tap("Button_Wheel_Confirm"));
  w.Run(0.45);
  ASSERT_EQ(Money(), "1.003 M") << "half way";
  w.engine().SendPause(true);
  EXPECT_EQ(w.SavedValue("WheelsSave"), "150");
  EXPECT_EQ(w.SavedValue("MoneySaveK"), "503");
  EXPECT_EQ(w.SavedValue("MoneySaveM"), "0");
  EXPECT_FALSE(Inventory::Wide().block_removing);
  w.engine().SendPause(false);
  // Gives any step still waiting from the interrupted purchase the time to run, which would take
  // the 500 K again.
  w.Run(1.5);
  EXPECT_EQ(Money(), "503.000 K") << "nothing taken twice";
  EXPECT_EQ(w.app().wheels_save, 150);
}

// One bad value drops the whole table: a cost of 2 beside an unknown letter still reads as 10. The
// limit times the cost must also stay under 2147483648: 99999999 wheels at 21 make 2099999979, at
// 22 they make 2199999978.
TEST(WheelsTable, BadValuesFallBackToTheDefaults) {
  // The process id keeps test runs side by side from writing the same file. The last case points
  // into this path, so it must outlive the table.
  auto path = std::filesystem::temp_directory_path() / ("motos_wheels_" + std::to_string(::getpid()) + ".json");
  struct Case {
    const char* json;
    int cost;         // money_cost read
    const char* why;  // in the problem line; "" for none
  } cases[] = {
      {R"({"money_letter": "M", "money_cost": 2})", 2, ""},
      {R"({"money_cost": 21})", 21, ""},
      {R"({"money_cost": 0})", 10, "money_cost"},
      {R"({"money_letter": "XYZ", "money_cost": 2})", 10, "money_letter"},
      {R"({"limit_wheels": 99999999, "money_cost": 22})", 10, "2147483648"},
      {R"({"removal_pause": -1, "money_cost": 2})", 10, "removal_pause"},
      {R"([1, 2])", 10, "not an object"},
      {R"({"money_cost": )", 10, path.c_str()},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.json);
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the loader reads it.
    std::ofstream(path) << c.json;
    std::vector<std::string> problems;
    WheelsTable t = LoadWheelsTable(path.string(), &problems);
    EXPECT_EQ(t.money_cost, c.cost);
    if (*c.why) {
      ASSERT_EQ(problems.size(), 1u);
      EXPECT_NE(problems[0].find(c.why), std::string::npos) << problems[0];
    } else {
      EXPECT_TRUE(problems.empty());
    }
  }
  std::filesystem::remove(path);
  std::vector<std::string> problems;
  WheelsTable shipped = LoadWheelsTable(std::string(MOTOS_DATA_DIR) + "/wheels.json", &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(shipped.money_letter, "K");
  EXPECT_EQ(shipped.money_cost, 10) << "the equipment table is priced on 10 K a wheel";
}

}  // namespace
}  // namespace motos
