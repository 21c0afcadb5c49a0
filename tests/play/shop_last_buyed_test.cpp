// The last-bought quick-buy button of the main screen in the real scene.
#include <gtest/gtest.h>

#include "tests/play/shop_play.h"

namespace motos {
namespace {
using test::BoardSave;
using test::Money;
using test::Shop;
using test::ShopGuide;

// Presses the main screen's quick-buy button under different saves and checks the money, the board
// and the button's look. LastBuyedGame builds the save from guide flags, occupied slots and an
// optional moto text, on a board of three slots. The button compares price and balance at
// intervals, so tests that change either from outside run 3.5 seconds before looking again. The
// starting balance is 20 K and the first model offered is Moto1 at 300.
struct LastBuyedGame : Shop {
  explicit LastBuyedGame(const std::string& guide, const std::vector<std::string>& slots = {},
                         const std::string& moto = "")
      : Shop(Save(guide, slots, moto)) {}
  static std::map<std::string, std::string> Save(const std::string& guide, const std::vector<std::string>& slots,
                                                 const std::string& moto) {
    auto s = BoardSave(slots, 3, ShopGuide(guide));
    if (!moto.empty()) s["moto"] = moto;
    return s;
  }
  Element* button() { return Find("Button_LastBuyed"); }
  LastBuyed* behaviour() { return button()->Get<LastBuyed>(); }
};

TEST(ShopLastBuyed, DoesNothingBeforeTheTutorialReachesIt) {
  LastBuyedGame g("GuideLastBuyed:0|GuideLastBuyed2:0");
  ASSERT_TRUE(g.behaviour()->enabled()) << "start-up switches it on";
  EXPECT_FALSE(g.button()->Get<Button>()->interactable);
  g.Run(3.5);  // its price check finds the money enough and lets it react
  // The tap is accepted, so the guide step stops the purchase here, not the button's state.
  ASSERT_TRUE(g.Tap("Button_LastBuyed"));
  EXPECT_EQ(Money(), "20.000 K");
  EXPECT_EQ(g.Models(3), (std::vector<std::string>{"", "", ""}));
  EXPECT_TRUE(g.Boxes().empty());
  EXPECT_EQ(g.app().Guide("LastBuyed2"), 0);
}

TEST(ShopLastBuyed, BuysTheLastModelStraightOntoASlotOnceTheStepIsReached) {
  // The first of the two steps stays done; the second is finished by the purchase itself.
  LastBuyedGame g("GuideLastBuyed2:0");
  EXPECT_EQ(g.TextOf("Text_LastBuyed"), "300 ");
  EXPECT_EQ(g.Sprite("Image_LastBuyed_Moto"), "motos/Moto1");
  g.Run(0.1);
  EXPECT_EQ(g.button()->Get<Image>()->color, (Color{0, 0, 0, 1})) << "affordable";
  ASSERT_TRUE(g.Tap("Button_LastBuyed"));
  EXPECT_EQ(g.Models(3), (std::vector<std::string>{"Moto1", "", ""})) << "on the slot at once";
  EXPECT_TRUE(g.Boxes().empty());
  EXPECT_EQ(Money(), "19.700 K");
  // The price rises by 12 percent with the purchase: 300 * 1.12 = 336.
  EXPECT_EQ(g.TextOf("Text_LastBuyed"), "336 ");
  EXPECT_EQ(g.app().Guide("LastBuyed2"), 1);
}

TEST(ShopLastBuyed, FollowsShopPurchasesAndShowsWhetherItCanPay) {
  // Status 2 puts Moto3 on sale for money, so the shop can make it the last-bought model.
  LastBuyedGame g("", {}, "Moto3Status:2");
  g.Open();
  ASSERT_TRUE(g.Tap("buy_Moto3"));
  EXPECT_EQ(g.Sprite("Image_LastBuyed_Moto"), "motos/Moto3") << "at once, not at its next check";
  EXPECT_EQ(g.TextOf("Text_LastBuyed"), "1.8 K");
  g.Close();
  // Priced beyond the balance: grey, red and not reacting at the next check.
  g.app().moto_price["Moto3Price"] = 25;
  // The purchase took 1.2 K and left 18.8 K, so a price of 25 K is out of reach. Refresh redraws
  // the price after the direct change; the colours are checked after the wait.
  g.behaviour()->Refresh();
  g.Run(3.5);
  EXPECT_EQ(g.TextOf("Text_LastBuyed"), "25 K");
  EXPECT_FALSE(g.button()->Get<Button>()->interactable);
  EXPECT_EQ(g.button()->Get<Image>()->color, g.behaviour()->color_cannot_pay);
  EXPECT_EQ(g.Find("Text_LastBuyed")->Get<Text>()->color, g.behaviour()->text_cannot_pay);
  // 18.8 K + 10 K = 28.8 K, enough for 25 K again.
  g.app().AddMoney({{"K", 10}}, true);
  g.Run(3.5);
  EXPECT_TRUE(g.button()->Get<Button>()->interactable);
  EXPECT_EQ(g.Find("Text_LastBuyed")->Get<Text>()->color, g.behaviour()->text_can_pay);
}

TEST(ShopLastBuyed, FullBoardTakesNoMoney) {
  LastBuyedGame g("", {"Moto2", "Moto3", "Moto4"});
  g.Run(0.1);
  // The button stays live on a full board; the refusal comes after the press, before money or
  // price change.
  ASSERT_TRUE(g.Tap("Button_LastBuyed"));
  EXPECT_EQ(Money(), "20.000 K");
  EXPECT_EQ(g.Models(3), (std::vector<std::string>{"Moto2", "Moto3", "Moto4"}));
  EXPECT_FLOAT_EQ(g.app().moto_price["Moto1Price"], 300);
  // The player is told why, on the main screen, for a few seconds.
  Element* notice = g.engine().Find("Notice_Main");
  ASSERT_NE(notice, nullptr) << "the refusal says why";
  EXPECT_EQ(notice->GetInChildren<Text>()->text, "The board is full: merge or sell a moto to make room.");
  g.Run(3);
  EXPECT_EQ(g.engine().Find("Notice_Main"), nullptr);
}

}  // namespace
}  // namespace motos
