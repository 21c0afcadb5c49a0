// The shop's moto tab in the real scene: what each entry shows, buying with
// money, screws and videos, the price rise, the tutorial's first purchase, and
// what closing the shop does.
#include <gtest/gtest.h>

#include "ui/panel_controls.h"
#include "platform/ad_sdk.h"
#include "platform/analytics.h"
#include "platform/input_script.h"
#include "platform/log.h"
#include "tests/play/shop_play.h"

namespace motos {
namespace {
using test::BoardSave;
using test::Money;
using test::Shop;
using test::ShopGuide;

// Buys models in the moto tab by tapping and compares the app's stored prices, letters and money
// with the labels, the boxes and the saved text. SaveWith lays out the board and can add a moto
// text whose status decides how a model is sold: 2 for money, 3 for a video, 4 for screws, while 0
// and 1 are locked. Shop starts a game from that save, and Open has to come before a tap on an
// entry. Game time passes only through Run and the frame after each tap, so boxes, videos and
// price checks need a Run before their result is checked.
std::map<std::string, std::string> SaveWith(const std::string& moto, const std::vector<std::string>& slots,
                                            int unlocked, const std::string& others = ShopGuide()) {
  auto s = BoardSave(slots, unlocked, others);
  if (!moto.empty()) s["moto"] = moto;
  return s;
}

TEST(ShopMoto, FirstPurchaseOfMoto1FromAnInputFile) {
  // The tutorial's first visit: the hand on Moto1 and no way out before buying.
  Shop s(SaveWith("", {}, 3, ShopGuide("GuideStore2:0|GuideLastBuyed:0|GuideLastBuyed2:0")));
  std::string err;
  // The taps are timed around the two Run(1) calls below: the first ends at 1 second with the shop
  // open and nothing bought, the second passes 1.5 and makes the purchase.
  auto script = InputScript::Parse("0.2 tap Button_Shop\n1.5 tap buy_Moto1\n", &err);
  ASSERT_TRUE(script) << err;
  // The engine takes ownership of the script and plays its taps while Run advances.
  s.engine().SetInputScript(std::make_unique<InputScript>(std::move(*script)));
  s.Run(1);
  ASSERT_TRUE(s.Shown("Panel_Shop"));
  auto* moto1 = s.Entry("Moto1")->Get<ShopButtonMoto>();
  EXPECT_TRUE(ScreenHandShowing(moto1->pointerHand.Get()));
  // The way out is blocked until the purchase, so the tutorial cannot be left with an empty board.
  EXPECT_FALSE(s.Find("Button_Shop_Cerrar")->Get<Button>()->interactable);
  EXPECT_EQ(s.PriceLabel("Moto1"), "300 ");
  EXPECT_TRUE(s.BuyButton("Moto1")->interactable);

  s.Run(1);
  EXPECT_EQ(Money(), "19.700 K");
  EXPECT_EQ(s.TextOf("display_money"), "19.700 K");
  EXPECT_EQ(s.PriceLabel("Moto1"), "336 ") << "relabelled at once, without a rebuild";
  EXPECT_FLOAT_EQ(s.app().moto_price["Moto1Price"], 336);
  EXPECT_EQ(s.Boxes(), (std::vector<std::string>{"Moto1/Box2(Clone)"}));
  EXPECT_TRUE(s.Entry("Moto1")->FindChild("PlusMoto")) << "the bought effect";
  EXPECT_EQ(s.Sprite("Image_PlusMoto"), "motos/Moto1");
  // The hand moves to the close button, which works again.
  EXPECT_FALSE(ScreenHandShowing(moto1->pointerHand.Get()));
  EXPECT_TRUE(ScreenHandShowing(s.Find("Image_Shop_Cerrar_PointerHand")));
  EXPECT_TRUE(s.Find("Button_Shop_Cerrar")->Get<Button>()->interactable);

  // Closing for the first time finishes the store step and saves.
  s.Close();
  EXPECT_EQ(s.app().Guide("Store2"), 1);
  EXPECT_NE(s.g.Saved("others").find("GuideStore2:1"), std::string::npos);
  // rfind with position 0 tests only the start of the text. The letter is empty because 336 is
  // below a thousand.
  EXPECT_EQ(s.g.Saved("moto").rfind("Moto1Status:2|Moto1Letter:|Moto1Price:336|", 0), 0u);
}

TEST(ShopMoto, EntriesShowTheirModelByStatus) {
  // Statuses 0 and 1 are both locked: 1 already shows the model's picture, 0 only its silhouette.
  // Moto1 is not named and is for sale for money.
  Shop s(SaveWith("Moto2Status:1|Moto3Status:3|Moto4Status:4|Moto5Status:0", {}, 3));
  s.Open();
  struct Case {
    const char* model;
    const char* picture;
    const char* currency_icon;
    // lock, price_shown and video_shown describe what is visible. buyable also depends on the
    // balance, which is why Moto4 shows its price of 9 screws but cannot be bought.
    bool lock, price_shown, video_shown, buyable;
    const char* price;
  } cases[] = {
      {"Moto1", "motos/Moto1", "icons/coin", false, true, false, true, "300 "},
      {"Moto2", "motos/Moto2", "icons/lock", true, false, false, false, nullptr},
      {"Moto3", "motos/Moto3", "icons/video", false, false, true, true, nullptr},
      {"Moto4", "motos/Moto4", "icons/screw", false, true, false, false, "9"},  // no screws yet
      {"Moto5", "motos/silhouette/Moto5", "icons/lock", true, false, false, false, nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.model);
    auto* b = s.Entry(c.model)->Get<ShopButtonMoto>();
    EXPECT_EQ(b->iconImage->Get<Image>()->sprite, c.picture);
    EXPECT_EQ(b->currencyImage->Get<Image>()->sprite, c.currency_icon);
    EXPECT_EQ(s.Active(b->blockImage), c.lock);
    EXPECT_EQ(s.Active(b->currencyText), c.price_shown);
    EXPECT_EQ(s.Active(b->videoText), c.video_shown);
    EXPECT_EQ(s.BuyButton(c.model)->interactable, c.buyable);
    // A null price skips the label check, for entries that show no price.
    if (c.price) EXPECT_EQ(s.PriceLabel(c.model), c.price);
    if (c.lock) EXPECT_FLOAT_EQ(b->currencyImage->local_scale().x, 0.75f);
  }
  // The two spaces are not a slip: an empty letter stands between the space after the number and
  // the one before "/s".
  EXPECT_EQ(s.Entry("Moto1")->Get<ShopButtonMoto>()->earningsText->Get<Text>()->text, "3  /s");
  // A locked entry cannot be pressed.
  EXPECT_FALSE(s.Tap("buy_Moto2"));
  EXPECT_EQ(Money(), "20.000 K");
}

// The amount is multiplied by both factors before the letter is chosen: 800 * 1.25 reaches 1000
// and becomes "1.000 K". Below a thousand the fraction is cut off, not rounded: 286 * 1.1 * 1.5 =
// 471.9 shows 471.
TEST(ShopMoto, IncomeLabelsUseTheNextLetterFromAThousand) {
  struct Case {
    float amount;
    const char* letter;
    float earning, velocity;
    const char* shown;
  } cases[] = {{2500, "K", 1, 1, "2.500 M /s"}, {4, "K", 1, 1, "4.000 K /s"},   {7.7f, "K", 1.1f, 1, "8.470 K /s"},
               {3, "", 1.05f, 1, "3  /s"},      {800, "", 1.25f, 1, "1.000 K /s"}, {286, "", 1.1f, 1.5f, "471  /s"}};
  Shop s(SaveWith("", {}, 3));  // the letter list of a running game
  for (auto& c : cases)
    EXPECT_EQ(IncomeLabel(c.amount, c.letter, c.earning, c.velocity), c.shown) << c.amount << " " << c.letter;
}

// The cases run in order in one game, so each builds on the prices and money left by the one
// before. The second Moto1 purchase starts from 336, and 336 * 1.12 = 376.32 is stored as 376.
TEST(ShopMoto, EveryMoneyPurchaseRaisesThePriceAndRelabelsTheEntry) {
  Shop s(SaveWith("Moto3Status:2|Moto5Status:2|Moto5Letter:K|Moto5Price:800|Moto6Status:2|Moto6Letter:K|"
                  "Moto6Price:999.9",
                  {}, 5));
  // Brings the balance to 2.02 M, enough for the two models that cost 800 K and 999.9 K.
  s.app().AddMoney({{"M", 2}}, true);
  s.Open();
  struct Case {
    const char* model;
    const char* label;
    // The stored price keeps more digits than the label: 999.9 K * 1.03 = 1029.897 K moves to the
    // next letter as 1.029897 M and is shown as "1.03 M".
    float price;
    const char* letter;
  } cases[] = {{"Moto1", "336 ", 336, ""},     {"Moto1", "376 ", 376, ""},        {"Moto3", "1.8 K", 1.8f, "K"},
               {"Moto5", "824 K", 824, "K"},   {"Moto6", "1.03 M", 1.029897f, "M"}};
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " to " + c.label);
    ASSERT_TRUE(s.Tap("buy_" + std::string(c.model)));
    EXPECT_EQ(s.PriceLabel(c.model), c.label);
    // The tolerance is tight enough to tell a stored 376 from 376.32.
    EXPECT_NEAR(s.app().moto_price[std::string(c.model) + "Price"], c.price, 1e-5f);
    EXPECT_EQ(s.app().moto_letter[std::string(c.model) + "Letter"], c.letter);
    EXPECT_EQ(s.app().last_buyed, c.model);
  }
  // 2,020,000 - 300 - 336 - 1,200 - 800,000 - 999,900
  EXPECT_EQ(Money(), "218.264 K");
  // Five purchases fill the five unlocked slots, one box each.
  EXPECT_EQ(s.Boxes().size(), 5u);
}

TEST(ShopMoto, DiscountedPriceBelowOneIsShownAndChargedInTheLetterBelow) {
  // 1.2 M * 0.8 = 0.96 M falls below 1, so the price is given as 960 K.
  Shop s(SaveWith("Moto13Status:2|Moto13Letter:M|Moto13Price:1.2", {}, 3, ShopGuide("DiscountFactor:0.8")));
  s.app().AddMoney({{"K", 939.999f}}, true);  // 1 short of 960 K
  s.Open();
  EXPECT_EQ(s.PriceLabel("Moto13"), "960 K");
  EXPECT_EQ(s.Entry("Moto13")->Get<ShopButtonMoto>()->discountText->Get<Text>()->text, "-20");
  // The balance is 20 K + 939.999 K = 959.999 K.
  EXPECT_FALSE(s.BuyButton("Moto13")->interactable);
  EXPECT_FALSE(s.Tap("buy_Moto13"));
  // Exactly the price is enough; the button follows at its next check.
  s.app().AddMoney({{"", 1}}, true);
  // Money added from outside does not wake the button; this run is long enough to include its next
  // price check.
  s.Run(3.5);
  ASSERT_TRUE(s.Tap("buy_Moto13"));
  // The discounted 960 K is what gets charged, down to the last coin.
  EXPECT_EQ(Money(), "0");
  EXPECT_NEAR(s.app().moto_price["Moto13Price"], 1.236f, 1e-6f);  // 960 shown: x 1.03
  // The stored price is the one before the discount, so the label applies the factor again: 1.236
  // M * 0.8 = 988.8 K.
  EXPECT_EQ(s.PriceLabel("Moto13"), "988.8 K");
  EXPECT_FALSE(s.BuyButton("Moto13")->interactable) << "nothing left to pay with";
}

// Money purchases need a slot that is free and not claimed by a waiting box. Each half runs in its
// own block, so the first game is gone before the second starts.
TEST(ShopMoto, MoneyPurchaseTakesNothingFromAFullBoardOrPastWaitingBoxes) {
  {
    Shop s(SaveWith("", {"Moto1", "Moto2", "Moto3"}, 3));
    s.Open();
    // The press itself succeeds because the money is there; the refusal happens afterwards and
    // leaves balance, price and board untouched.
    ASSERT_TRUE(s.Tap("buy_Moto1"));
    EXPECT_EQ(Money(), "20.000 K");
    EXPECT_FLOAT_EQ(s.app().moto_price["Moto1Price"], 300);
    EXPECT_EQ(s.PriceLabel("Moto1"), "300 ");
    EXPECT_TRUE(s.Boxes().empty());
    EXPECT_FALSE(s.Entry("Moto1")->FindChild("PlusMoto"));
    // Told why, inside the shop, over its dim.
    Element* notice = s.engine().Find("Notice_Shop");
    ASSERT_NE(notice, nullptr) << "the refusal says why";
    EXPECT_EQ(notice->GetInChildren<Text>()->text, "The board is full: merge or sell a moto to make room.");
    EXPECT_EQ(s.engine().Find("Notice_Main"), nullptr);
  }
  {
    Shop s(SaveWith("", {"Moto1", "Moto2"}, 3));
    s.Open();
    // One slot is still empty, but this waiting box has the claim to it, so the purchase is
    // refused as on a full board.
    s.inv().box_queue.push_back({"Moto4", "Box5"});
    ASSERT_TRUE(s.Tap("buy_Moto1"));
    EXPECT_EQ(Money(), "20.000 K");
    EXPECT_TRUE(s.Boxes().empty());
    // Long enough for the queue to send out its next box.
    s.Run(1.6);
    EXPECT_EQ(s.Boxes(), (std::vector<std::string>{"Moto4/Box5(Clone)"})) << "the waiting box takes the slot";
  }
}

// Unlike a money purchase, one with screws is not refused on a full board: it is paid at once and
// its box waits in box_queue until a slot is free.
TEST(ShopMoto, ScrewsPurchaseOnAFullBoardIsPaidAtOnceAndArrivesWhenASlotFrees) {
  Shop s(SaveWith("Moto2Status:4", {"Moto1", "Moto3", "Moto4"}, 3, ShopGuide("ScrewsSave:10")));
  s.Open();
  // Child 5 of a moto entry holds the buy button, and here also the animation that draws attention
  // to it.
  Element* buy = s.Entry("Moto2")->Child(5);
  ASSERT_TRUE(buy->Get<Animator>());
  EXPECT_EQ(buy->Get<Animator>()->kind, AttentionKind("Animations/Button_BoomBoom"));
  EXPECT_TRUE(buy->Get<Animator>()->enabled());
  ASSERT_TRUE(s.Tap("buy_Moto2"));
  // Moto2 costs 6 screws: 10 - 6 = 4.
  EXPECT_EQ(s.app().screws_save, 4);
  EXPECT_EQ(s.TextOf("display_screws"), "4");
  ASSERT_EQ(s.inv().box_queue.size(), 1u);
  EXPECT_EQ(s.inv().box_queue.front().moto_name, "Moto2");
  EXPECT_EQ(s.inv().box_queue.front().box_name, "Box5");
  EXPECT_EQ(Money(), "20.000 K");
  EXPECT_EQ(s.app().last_buyed, "Moto1") << "a free purchase is no last purchase";
  // 4 screws do not pay for another: button and its animation stop.
  EXPECT_FALSE(s.BuyButton("Moto2")->interactable);
  EXPECT_FALSE(buy->Get<Animator>()->enabled());
  // Switching the animation off also puts it back to its start, so the button does not freeze
  // halfway through a movement.
  EXPECT_EQ(buy->Get<Animator>()->phase, 0);
  s.Close();
  // Dropping a moto on the garbage frees its slot, which is what the queued box waits for.
  s.DragSlot(1, s.engine().Find("garbage")->Position());
  s.Run(1.6);
  EXPECT_EQ(s.Boxes(), (std::vector<std::string>{"Moto2/Box5(Clone)"}));
  EXPECT_TRUE(s.inv().box_queue.empty());
}

TEST(ShopMoto, VideoPurchaseGivesItsBoxOnlyOnceTheVideoIsWatched) {
  Shop s(SaveWith("Moto3Status:3", {}, 3));
  s.Open();
  Element* buy = s.Entry("Moto3")->Child(5);
  EXPECT_EQ(buy->Get<Animator>()->kind, AttentionKind("Animations/Button_FlipFlip"));
  auto* entry = s.Entry("Moto3")->Get<ShopButtonMoto>();
  ASSERT_TRUE(s.Tap("buy_Moto3"));
  // The button is switched off by the press itself, so a second tap cannot ask for another video.
  EXPECT_FALSE(s.BuyButton("Moto3")->interactable) << "no second video while one runs";
  EXPECT_TRUE(s.Active(entry->loadingImage));
  // The video is on screen by now but not finished, so a box here would mean the reward came too
  // early.
  s.Run(5);
  EXPECT_TRUE(AdSdk::Instance().video_shown());
  EXPECT_TRUE(s.Boxes().empty());
  // 18 seconds in all since the press, which leaves room for the video to appear before its 15
  // seconds run.
  s.Run(13);  // the video's 15 s are over
  EXPECT_EQ(s.Boxes(), (std::vector<std::string>{"Moto3/Box4(Clone)"}));
  EXPECT_EQ(Money(), "20.000 K");
  EXPECT_EQ(s.app().moto_status["Moto3Status"], 3) << "still a video model";
  EXPECT_TRUE(s.BuyButton("Moto3")->interactable);
  EXPECT_FALSE(s.Active(entry->loadingImage));
  EXPECT_TRUE(s.Active(entry->videoText));
  // The entry has stopped waiting for a reward; reopening the shop after an abandoned video leaves
  // the same value.
  EXPECT_EQ(entry->next_check_showrewarded, -1);
}

TEST(ShopMoto, AbandonedVideoRewardsNothingAndTheButtonWorksAfterReopening) {
  Shop s(SaveWith("Moto3Status:3", {}, 3));
  s.Open();
  ASSERT_TRUE(s.Tap("buy_Moto3"));
  s.Run(2);
  ASSERT_TRUE(AdSdk::Instance().video_shown());
  // Closes the video about two seconds after the press, well before its end.
  AdSdk::Instance().CloseVideo();
  s.Run(2);
  // Closing the video does not reset the entry; the button comes back when the shop is opened
  // again.
  EXPECT_FALSE(s.BuyButton("Moto3")->interactable) << "still waiting while the shop stays open";
  s.Close();
  s.Open();
  auto* entry = s.Entry("Moto3")->Get<ShopButtonMoto>();
  EXPECT_TRUE(s.BuyButton("Moto3")->interactable);
  EXPECT_TRUE(s.Active(entry->videoText));
  EXPECT_FALSE(s.Active(entry->loadingImage));
  EXPECT_EQ(entry->next_check_showrewarded, -1);
  // Longer than a whole video, so a reward that arrived late would still be caught.
  s.Run(20);
  EXPECT_TRUE(s.Boxes().empty());
  // The event stands for a video watched to the end, so an abandoned one is not counted.
  EXPECT_EQ(s.engine().analytics().Count("VideoShown"), 0u);
}

TEST(ShopMoto, ClosingSavesAndAfterAnInterstitialOffersTheFreeSpin) {
  Shop s(SaveWith("", {}, 3));
  s.Open();
  // Start-up may have logged saves already, so the checks below compare with this count instead of
  // a fixed number.
  size_t saves = LogCount("setting player prefs");
  // Switching tabs is no closing.
  ASSERT_TRUE(s.Tap("Button_Shop_Equipment"));
  ASSERT_TRUE(s.Tap("Button_Shop_Moto"));
  EXPECT_EQ(LogCount("setting player prefs"), saves);
  // The game was started without a moto text, so an empty one shows that nothing has been saved
  // yet.
  EXPECT_TRUE(s.g.Saved("moto").empty());
  // The flag is set by hand; closing the shop uses it up, so one setting leads to one
  // interstitial.
  s.app().show_interstitial = true;
  s.Close();
  EXPECT_EQ(LogCount("setting player prefs"), saves + 1);
  EXPECT_EQ(s.g.Saved("moto").rfind("Moto1Status:2|", 0), 0u);
  EXPECT_TRUE(LogContains("onInterstitialShown"));
  EXPECT_FALSE(s.app().show_interstitial);
  Element* roulette = s.engine().Find("Panel_Roulette");
  ASSERT_TRUE(roulette) << "the roulette opens";
  // The panel's parts are addressed by position, so reordering its children in the scene changes
  // what these two loops check.
  for (int i : {5, 6}) EXPECT_FALSE(roulette->Child(i)->active_self()) << i;
  for (int i : {7, 8}) EXPECT_TRUE(roulette->Child(i)->active_self()) << i;
  // Kept in a local variable so that begin() and end() belong to the same list and the iterator
  // stays valid below.
  auto events = s.engine().analytics().sent();
  auto it = std::find_if(events.begin(), events.end(), [](auto& e) { return e.first == "InterstitialShown"; });
  // Has to hold before the iterator is used: end() must not be dereferenced.
  ASSERT_NE(it, events.end());
  for (const char* k : {"language", "level", "installerName"}) EXPECT_TRUE(it->second.count(k)) << k;
  // Without the flag the next closing only saves.
  s.engine().Find("Panel_Roulette")->SetActive(false);
  s.Open();
  s.Close();
  EXPECT_FALSE(s.Shown("Panel_Roulette"));
  EXPECT_EQ(s.engine().analytics().Count("InterstitialShown"), 1u);
}

TEST(ShopMoto, TutorialDialoguesMakeRoomWhileTheShopIsOpen) {
  // Leaves the last-bought and wheels steps open, so that the shop's first opening, tab change and
  // closing each have a tutorial part to show.
  Shop s(SaveWith("", {}, 3, ShopGuide("GuideLastBuyed:0|GuideWheels:0")));
  // The scene's tutorial layers: the dialogues and the guide pages.
  Element* layer = s.engine().FindAmongAll("Canvas_DIALOGUE");
  Element* store = s.engine().FindAmongAll("Panel_Dialogue_Store");
  Element* lastbuyed = s.engine().FindAmongAll("Panel_Dialogue_LastBuyed");
  Element* pages = s.engine().FindAmongAll("Panel_Guide");
  Element* wheels = s.engine().FindAmongAll("Panel_Guide_Wheels");
  ASSERT_TRUE(layer && store && lastbuyed && pages && wheels);
  layer->SetActive(true);
  // The dialogue layer steps aside while the shop is open.
  s.Open();
  EXPECT_FALSE(layer->active_self());
  // The first look at the equipment tab shows the wheels guide.
  ASSERT_TRUE(s.Tap("Button_Shop_Equipment"));
  // Checks the parents too: the page itself being on is not enough if the panel around it is still
  // hidden.
  EXPECT_TRUE(wheels->ActiveInHierarchy());
  // The guide is put away by hand before the shop is closed.
  wheels->SetActive(false);
  pages->SetActive(false);
  // The first closing before the last-bought step shows that step's dialogue.
  s.Close();
  EXPECT_TRUE(lastbuyed->ActiveInHierarchy());
  EXPECT_EQ(s.app().Guide("Store2"), 1);

  // Once the step is reached, a layer the shop hid comes back when it closes,
  lastbuyed->SetActive(false);
  // Marks both steps done in the running game, so the next opening and closing take the path of a
  // player past the tutorial.
  s.app().guide["GuideLastBuyed"] = 1;
  s.app().guide["GuideWheels"] = 1;
  s.Open();
  EXPECT_FALSE(layer->active_self());
  s.Close();
  EXPECT_TRUE(layer->active_self());
  // while the store dialogue is closed for good, with its layer.
  store->SetActive(true);
  // With the store dialogue showing, opening the shop hides the dialogue and its layer for good.
  // That differs from the round above, where the layer alone was hidden and came back on closing.
  s.Open();
  EXPECT_FALSE(store->active_self());
  EXPECT_FALSE(layer->active_self());
  s.Close();
  EXPECT_FALSE(layer->active_self());
}

// The list moves 150 per model, counted from Moto1 at 0. With Moto1 to Moto5 for money and Moto6
// locked it stops at Moto5, 4 * 150 = 600. A video model ends the run just as a locked one does:
// Moto3 for a video leaves the list at Moto2, 150.
TEST(ShopMoto, ListScrollsToTheLastMoneyModelBeforeTheFirstOtherOne) {
  struct Case {
    const char* moto;
    float y;
  } cases[] = {
      {"", 0},  // a new game: Moto2 is not for money yet
      {"Moto2Status:2|Moto3Status:2|Moto4Status:2|Moto5Status:2|Moto6Status:1", 150 * 4},
      {"Moto2Status:2|Moto3Status:3", 150 * 1},
  };
  for (auto& c : cases) {
    // A fresh game for each case, because the position is worked out from the statuses in the save
    // when the shop opens.
    Shop s(SaveWith(c.moto, {}, 3));
    s.Open();
    EXPECT_FLOAT_EQ(s.Find("Content_Shop_Moto")->local_position().y, c.y) << c.moto;
  }
  // With every model from the second on for money, Refresh keeps the place.
  Shop s(SaveWith("", {}, 3));
  s.Open();
  auto* view = s.Find("ScrollView_Shop_Moto")->Get<ScrollView>();
  // Moves the list away from its starting place, so that a Refresh that scrolls would be noticed.
  view->ScrollBy({0, 300});
  // Leaves no model that is not for money, so Refresh has no place to scroll to.
  for (auto& m : s.app().list_motos) s.app().moto_status[m + "Status"] = 2;
  s.Find("Content_Shop_Moto")->Get<ShopScrollListMoto>()->Refresh();
  EXPECT_FLOAT_EQ(s.Find("Content_Shop_Moto")->local_position().y, 300);
  // The rebuilt list replaces its entries, and the old ones need a moment to be removed. If they
  // stayed, the search below would find two entries with the same name.
  s.Run(0.1);
  EXPECT_EQ(s.engine().FindAllNamed("buy_Moto1").size(), 1u) << "the old entries are gone";
}

}  // namespace
}  // namespace motos
