// The shop's equipment tab: the designed table and buying levels with wheels
// in the real scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "core/catalogue.h"
#include "core/number_text.h"
#include "services/localization.h"
#include "tests/play/shop_play.h"

namespace motos {
namespace {
using test::BoardSave;
using test::Shop;
using test::ShopGuide;

// Checks the equipment catalogue first as data and then as the player meets it. Two tests call
// LoadEquipmentTable directly, on the game's own table and on a temporary file. The others start a
// game through EquipmentGame, open the tab with OpenEquipment and buy by tapping entries. They
// compare the app's stored values with the labels on screen, so a value that is stored but not
// redrawn fails too. The wheels in each save are chosen to make particular levels affordable.
TEST(ShopEquipmentTable, KeepsItsDesignRules) {
  std::vector<std::string> problems;
  auto items = LoadEquipmentTable(std::string(MOTOS_DATA_DIR) + "/equipment.json", &problems);
  // The streamed message is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(problems.empty()) << problems.front();
  ASSERT_EQ(items.size(), 27u);
  auto names = EquipmentNames();
  std::map<std::string, std::vector<const Item*>> kinds;
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].itemName, names[i]) << "catalogue order";
    // The kind is the name up to its first digit: "Speed9" goes under "Speed". The pointers stay
    // valid because items is not changed after this.
    kinds[items[i].itemName.substr(0, items[i].itemName.find_first_of("0123456789"))].push_back(&items[i]);
  }
  for (auto& [kind, levels] : kinds) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(levels.size(), 9u);
    // Starting from 1 makes the first level prove its side of 1 as well: a discount has to be
    // below it, the other kinds above. The 0 below likewise demands a positive first price.
    float last_reward = 1;
    int last_price = 0;
    for (const Item* it : levels) {
      float r = *ParseFloat(it->itemReward);
      int p = *ParseInt32(it->itemPrice);
      if (kind == "Discount")
        EXPECT_LT(r, last_reward) << it->itemName << ": below 1 and falling";
      else
        EXPECT_GT(r, last_reward) << it->itemName << ": above 1 and rising";
      EXPECT_GT(p, last_price) << it->itemName;
      EXPECT_LT(p, 100000000) << it->itemName << ": one purchase of the wheels panel pays for it";
      EXPECT_NE(r, 1.9f) << "start-up rewrites 1.9";
      last_reward = r;
      last_price = p;
      // The description's percentage is the factor's.
      std::string pct = WholeNumberText((r - 1) * 100) + "%";
      // A factor below 1 brings its own minus sign, so only a rise needs a sign added. 1.05f lies
      // slightly under 1.05 and gives about 4.999995, so "+5%" depends on WholeNumberText rounding
      // rather than cutting off.
      if (r > 1) pct = "+" + pct;
      // The percentage is looked for in the translated text, so a translation that drops the part
      // after the key fails here.
      std::string shown = LocalizeLeadingKey(it->itemDescription,
                                             {"incrementa_velocidad", "incrementa_ingresos", "incrementa_descuento"});
      EXPECT_NE(shown.find(pct), std::string::npos) << it->itemName << ": " << shown;
      EXPECT_EQ(shown.find("incrementa_"), std::string::npos) << "the key is translated: " << shown;
      std::string title = LocalizeLeadingKey(it->itemTitle, {"velocidad", "ingresos", "descuento"});
      // A title that comes back unchanged means its leading key found no translation.
      EXPECT_NE(title, it->itemTitle) << it->itemName;
    }
  }
  // The catalogue runs level by level with three kinds in each, so level 9 starts at index 8 * 3 =
  // 24.
  EXPECT_EQ(items[24].itemReward, "1.5");  // Speed9
  EXPECT_EQ(items[25].itemReward, "2.5");  // Earning9
}

// One good entry is followed by five that each break one rule. Problems count entries from 1 and
// add the name when it is usable: "Speed" has no level number, so item 2 is reported by position
// alone.
TEST(ShopEquipmentTable, MalformedEntriesAreNamedAndLeftOut) {
  // The process id keeps test processes running at the same time from writing to one file.
  auto path = std::filesystem::temp_directory_path() / ("motos_equipment_" + std::to_string(::getpid()) + ".json");
  // The stream is a temporary: it is flushed and closed at the end of this statement, before the
  // loader opens the file.
  std::ofstream(path) << R"({"items": [
    {"name": "Speed1", "title": "velocidad 1", "description": "incrementa_velocidad: +5%", "price": 40, "reward": 1.05, "image": "icons/speed"},
    {"name": "Speed", "title": "velocidad 2", "description": "incrementa_velocidad", "price": 1, "reward": 1.1, "image": "x"},
    {"name": "Speed3", "title": "fast", "description": "incrementa_velocidad", "price": 1, "reward": 1.1, "image": "x"},
    {"name": "Speed4", "title": "velocidad 4", "description": "incrementa_velocidad", "price": "40", "reward": 1.1, "image": "x"},
    {"name": "Speed5", "title": "velocidad 5", "description": "incrementa_velocidad", "price": 40, "image": "x"},
    7
  ]})";
  std::vector<std::string> problems;
  auto items = LoadEquipmentTable(path.string(), &problems);
  ASSERT_EQ(items.size(), 1u);
  // Numbers in the file become text in the Item: 40 is kept as "40" and 1.05 as "1.05".
  EXPECT_EQ(items[0], (Item{"Speed1", "velocidad 1", "incrementa_velocidad: +5%", "40", "1.05", "icons/speed", "", ""}));
  ASSERT_EQ(problems.size(), 5u);
  for (const char* what : {"item 2: \"name\"", "item 3 (Speed3): \"title\"", "item 4 (Speed4): \"price\"",
                           "item 5 (Speed5): \"reward\"", "item 6: must be an object"}) {
    bool found = false;
    // Matches anywhere in the list, so the order of the problems is free; the count above rules
    // out extra ones.
    for (auto& p : problems) found = found || p.find(what) != std::string::npos;
    EXPECT_TRUE(found) << what;
  }
  // Opening the file again for writing discards the first content.
  std::ofstream(path) << "{\"items\": [";
  // Emptied so that the count below covers this load alone.
  problems.clear();
  EXPECT_TRUE(LoadEquipmentTable(path.string(), &problems).empty());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("is truncated"), std::string::npos) << problems[0];
  // The path is named once.
  EXPECT_EQ(problems[0].find(path.string()), problems[0].rfind(path.string())) << problems[0];
  std::filesystem::remove(path);
  // Digits are grouped in threes from the right, and a number of up to three digits stays as it
  // is.
  EXPECT_EQ(GroupDigits("25000"), "25 000");
  EXPECT_EQ(GroupDigits("1500000"), "1 500 000");
  EXPECT_EQ(GroupDigits("40"), "40");
}

// An empty board with three slots and the wheels guide already seen; otherwise the first visit to
// the equipment tab would bring that guide up. An optional slot text replaces the one BoardSave
// made.
struct EquipmentGame : Shop {
  explicit EquipmentGame(const std::string& others, const std::string& slot = "")
      : Shop(Save(others, slot)) {}
  // Static because it runs while the base class is being constructed, before this object's own
  // part exists.
  static std::map<std::string, std::string> Save(const std::string& others, const std::string& slot) {
    // The flag comes before the caller's entries, so a test can still replace it: for a repeated
    // key ShopGuide keeps the last value.
    auto s = BoardSave({}, 3, ShopGuide("GuideWheels:1|" + others));
    if (!slot.empty()) s["slot"] = slot;
    return s;
  }
  // A failing ASSERT leaves this function but not the test that called it, so later failures in
  // the same test may follow from one here.
  void OpenEquipment() {
    Open();
    ASSERT_TRUE(Tap("Button_Shop_Equipment"));
    Run(0.1);
    ASSERT_TRUE(Entry("Speed1"));
  }
  ShopButtonEquipment* Eq(const std::string& item) { return Entry(item)->Get<ShopButtonEquipment>(); }
  // What the player sees on an equipment entry.
  std::string State(const std::string& item) {
    // The order matters: an owned entry is recognised before the lock is looked at, and the button
    // counts only when neither image is shown.
    auto* b = Eq(item);
    if (Active(b->ownedImage)) return "owned";
    // A locked entry hides its price. A lock together with a visible price gives "?", which no
    // expectation accepts.
    if (Active(b->blockImage)) return Active(b->currencyText) ? "?" : "locked";
    return BuyButton(item)->interactable ? "for sale" : "too dear";
  }
};

TEST(ShopEquipment, OnlyTheFirstLevelsAreForSaleAndTheListStartsAtTheFirstNotOwned) {
  EquipmentGame g("WheelsSave:300");
  g.OpenEquipment();
  for (auto& name : g.app().list_equipment) {
    // Levels run from 1 to 9, so a last character of '1' picks out the first level of each kind.
    bool first = name.back() == '1';
    EXPECT_EQ(g.State(name), first ? "for sale" : "locked") << name;
  }
  EXPECT_EQ(g.Eq("Speed1")->titleLabel->Get<Text>()->text, "Speed 1");
  EXPECT_EQ(g.Eq("Earning2")->descriptionText->Get<Text>()->text, "Laps pay more: +25%");
  // Speed9 is locked and its price label hidden, yet the text is already filled in.
  EXPECT_EQ(g.Eq("Speed9")->currencyText->Get<Text>()->text, "75 000 000");
  EXPECT_FLOAT_EQ(g.Find("Content_Shop_Equipment")->local_position().y, 0);

  EquipmentGame h("WheelsSave:300|EquipmentSpeed1:1|EquipmentEarning1:1|EquipmentDiscount1:1");
  h.OpenEquipment();
  // The list moves up 150 for each entry above the first one not owned; the three owned first
  // levels give 450.
  EXPECT_FLOAT_EQ(h.Find("Content_Shop_Equipment")->local_position().y, 150 * 3);
  EXPECT_EQ(h.State("Speed1"), "owned");
  EXPECT_EQ(h.State("Speed2"), "for sale");
  EXPECT_EQ(h.State("Earning2"), "too dear");  // 375 wheels
  EXPECT_EQ(h.State("Speed3"), "locked");
}

TEST(ShopEquipment, BuyingALevelOpensTheNextAtOnceAndRechecksTheOthers) {
  EquipmentGame g("WheelsSave:300");
  g.OpenEquipment();
  ASSERT_TRUE(g.Tap("buy_Speed1"));
  // Speed1 costs 40: 300 - 40 = 260. Speed2 then costs 250 and leaves 10.
  EXPECT_EQ(g.app().wheels_save, 260);
  EXPECT_EQ(g.TextOf("display_wheels"), "260");
  EXPECT_EQ(g.app().equipment["EquipmentSpeed1"], 1);
  EXPECT_FLOAT_EQ(g.app().velocity_factor, 1.05f);
  EXPECT_EQ(g.TextOf("display_speed"), "+5%");
  EXPECT_EQ(g.State("Speed1"), "owned");
  EXPECT_EQ(g.State("Speed2"), "for sale") << "without reopening the shop";
  // A purchase opens the next level of its own kind only.
  EXPECT_EQ(g.State("Earning2"), "locked");
  EXPECT_EQ(g.State("Earning1"), "for sale");
  ASSERT_TRUE(g.Tap("buy_Speed2"));
  EXPECT_EQ(g.app().wheels_save, 10);
  // 10 wheels pay for nothing: the open entries stop at once.
  for (const char* n : {"Earning1", "Discount1", "Speed3"}) EXPECT_EQ(g.State(n), "too dear") << n;
  EXPECT_FALSE(g.Tap("buy_Earning1"));
  EXPECT_EQ(g.app().wheels_save, 10);
  g.Close();
  std::string others = g.g.Saved("others");
  // The closing bar is part of each text, so "WheelsSave:10|" cannot match a balance of 100.
  // Levels not owned are saved as well, with 0.
  for (const char* k : {"VelocityFactor:1.1|", "EquipmentSpeed1:1|", "EquipmentSpeed2:1|", "EquipmentSpeed3:0|",
                        "WheelsSave:10|"})
    EXPECT_NE(others.find(k), std::string::npos) << k;
}

TEST(ShopEquipment, EarningsRecomputeTheIncomeAndDiscountsRelabelEveryPrice) {
  // One running Moto12 supplies the income, and 200 wheels pay for both first levels.
  EquipmentGame g("WheelsSave:200", test::SlotText({"Moto12"}, 3) + "|Slot1MotoRunning:1");
  EXPECT_EQ(g.TextOf("display_money_persec"), "4.000 K / sec");
  g.OpenEquipment();
  ASSERT_TRUE(g.Tap("buy_Earning1"));
  // The factor 1.1 turns 4.000 K into 4.400 K, on the main display and in the shop entry alike.
  EXPECT_EQ(g.TextOf("display_money_persec"), "4.400 K / sec");
  EXPECT_EQ(g.TextOf("display_earning"), "+10%");
  EXPECT_EQ(g.Entry("Moto12")->Get<ShopButtonMoto>()->earningsText->Get<Text>()->text, "4.400 K /s");
  ASSERT_TRUE(g.Tap("buy_Discount1"));
  // Same frame: the moto list and the last-bought button show the new prices.
  EXPECT_EQ(g.PriceLabel("Moto1"), "285 ");
  EXPECT_EQ(g.Entry("Moto1")->Get<ShopButtonMoto>()->discountText->Get<Text>()->text, "-5");
  EXPECT_EQ(g.TextOf("Text_LastBuyed"), "285 ");
  EXPECT_EQ(g.TextOf("display_discount"), "-5%");
  EXPECT_EQ(g.TextOf("display_money_persec"), "4.400 K / sec") << "a discount changes no income";
}

}  // namespace
}  // namespace motos
