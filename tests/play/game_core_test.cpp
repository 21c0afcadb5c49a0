// The game manager in the real scene: start-up, money jobs and displays,
// saving, the main-loop timers, currencies and levels, and the store links.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/game_store.h"
#include "core/saved_game.h"
#include "core/wall_clock.h"
#include "platform/analytics.h"
#include "platform/controls.h"
#include "platform/log.h"
#include "tests/play/play_support.h"

namespace motos {
namespace {
using test::GameHarness;

// Find passes over hidden elements, so false means either hidden or not in the scene at all. Where
// that difference matters, the tests look the element up with FindAmongAll and read active_self.
bool Shown(GameHarness& g, const char* name) { return g.engine().Find(name) != nullptr; }

TEST(StartUp, FirstStartShowsTwentyThousandAndTheIntroductionAndSavesNothing) {
  GameHarness g;
  g.Start();
  ManagementApp& app = g.app();
  EXPECT_TRUE(Shown(g, "Panel_Animated"));
  EXPECT_TRUE(test::IntroductionRunning(g));
  EXPECT_EQ(g.TextOf("display_money"), "20.000 K");
  EXPECT_EQ(g.TextOf("display_money_persec"), "0 / sec");
  for (int n = 1; n <= 15; ++n) EXPECT_EQ(app.slot_status[SlotKey(n, "Status")], n <= 3 ? 1 : 0) << n;
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(app.line_status[LineKey(n)], n <= 3 ? 1 : 0) << n;
  EXPECT_EQ(app.moto_status["Moto1Status"], 2);
  EXPECT_EQ(app.moto_status["Moto2Status"], 0);
  EXPECT_EQ(app.fidelity_reward_status["FidelityDay1"], 1) << "a missing date counts as long ago";
  EXPECT_EQ(app.roulette_pending_videos, 3);
  EXPECT_EQ(g.engine().analytics().Count("gameStart"), 1u);
  // Going to the background or quitting during the introduction writes nothing.
  g.engine().SendPause(true);
  // Quit only asks for the end; the Run after it delivers the quit to the game. Without that Run
  // the empty texts below would prove nothing about quitting.
  g.engine().Quit(0);
  g.engine().Run();
  for (const char* k : {"moto", "slot", "money", "others", "services"}) EXPECT_EQ(g.Saved(k), "") << k;
  EXPECT_GE(g.engine().analytics().Count("gameQuit"), 1u);
  // The two log texts tell how far saving got: the save routine was entered, but the line that
  // goes with real writing, which the quit test in Saving expects, was never reached.
  EXPECT_TRUE(LogContains("SetPlayerPrefData"));
  EXPECT_FALSE(LogContains("setting player prefs"));
}

// A save text is a row of name:value pairs joined by "|", so a test adds its own values by
// appending to "others" before the harness is built. The welcomed save has no shop step, which is
// why the shop is still locked.
TEST(StartUp, LaterStartReadsTheSaveAndFadesUnreachedControls) {
  auto save = test::WelcomedSave();
  save["others"] += "|ScrewsSave:12|WheelsSave:4|Level:2|LevelProgress:0.5";
  GameHarness g(save);
  g.Start();
  EXPECT_EQ(g.TextOf("display_screws"), "12");
  EXPECT_EQ(g.TextOf("display_wheels"), "4");
  EXPECT_EQ(g.TextOf("display_level"), "2");
  EXPECT_FLOAT_EQ(g.engine().FindAmongAll("progress_level")->Get<Image>()->fill_amount, 0.5f);
  Element* shop = g.engine().FindAmongAll("Button_Shop");
  // A locked control shows it in three ways, checked together: the button does not react, its
  // image is drawn with the transparency material, and its level text is visible.
  EXPECT_FALSE(shop->Get<Button>()->interactable);
  EXPECT_EQ(shop->FindChild("Image_Shop")->Get<Image>()->material, "Materials/TransparencyUI");
  EXPECT_TRUE(shop->FindChild("Text_Moto_Level")->active_self());
  EXPECT_FALSE(g.engine().FindAmongAll("garbage")->active_self());
  EXPECT_FALSE(g.engine().FindAmongAll("Box_screws")->Get<Button>()->interactable);
  EXPECT_FALSE(Shown(g, "Panel_Connection"));
}

// CheckInternet chooses from two inputs, the device's connection and airplane_started. Offline
// gives Panel_Connection; online after an offline start gives Panel_ResetGame; online with the
// flag cleared gives Panel_Screw. The steps below change one input at a time.
TEST(StartUp, OfflineStartShowsTheConnectionPanelAndKeepsTheDate) {
  auto save = test::WelcomedSave();
  save["others"] += "|LastConnectionDate:01/02/2020";
  EngineOptions o;
  o.device.offline = true;
  GameHarness g(save, o);
  g.Start();
  ManagementApp& app = g.app();
  EXPECT_TRUE(app.airplane_started);
  EXPECT_TRUE(Shown(g, "Panel_Connection"));
  // The date is optional; value_or turns a missing one into an empty text, so a lost date fails
  // the comparison instead of being read from an empty optional.
  EXPECT_EQ(app.last_connection_date.value_or(""), "01/02/2020");
  EXPECT_EQ(app.fidelity_reward_status["FidelityDay1"], 0) << "no daily reward without a connection";
  // The connection check picks the panel by the state of the connection.
  app.CheckInternet();
  EXPECT_TRUE(Shown(g, "Panel_Connection"));
  g.engine().device().SetOffline(false);
  app.CheckInternet();
  EXPECT_TRUE(Shown(g, "Panel_ResetGame"));
  // The flag stays set after the connection returns, so the test clears it by hand to reach the
  // third panel.
  app.airplane_started = false;
  app.CheckInternet();
  EXPECT_TRUE(Shown(g, "Panel_Screw"));
}

// The balance and the running total start equal at 20 K. Income of 1.2 K lifts both to 21.2 K; a
// purchase of 300 units, which is 0.3 K, lowers only the balance to 20.9 K.
TEST(MoneyJobs, IncomeGoesToBalanceAndTotalPurchasesOnlyToBalance) {
  GameHarness g(test::WelcomedSave());
  g.Start();
  ManagementApp& app = g.app();
  ProgramState& p = Program();
  app.AddMoney({{"K", 1.2f}}, true);
  EXPECT_EQ(g.TextOf("display_money"), "21.200 K");
  EXPECT_EQ(FormatMoney(p.money_letters_total), "21.200 K");
  app.RemoveMoney("", 300);
  EXPECT_EQ(g.TextOf("display_money"), "20.900 K");
  EXPECT_EQ(FormatMoney(p.money_letters_total), "21.200 K");
  // A group name outside the list fails on the worker and is reported, not waited for.
  app.AddMoney({{"KK!", 1}}, true);
  EXPECT_TRUE(LogContains("money job AddMoney failed"));
  EXPECT_EQ(g.TextOf("display_money"), "20.900 K");
  // CheckPrice compares the balance with a price given as a letter and a number. At 20.9 K an
  // equal price passes, while 20.901 K is a single unit more and fails, so the comparison must be
  // exact to the unit and accept equality.
  JobParams check;
  check.letter = "K";
  check.price = 20.9f;
  EXPECT_TRUE(app.ExecuteJob("CheckPrice", check));
  check.price = 20.901f;
  EXPECT_FALSE(app.ExecuteJob("CheckPrice", check));
  // A job name that is not known answers false and leaves the word "default" in the log, so a
  // mistyped name looks like a refused price unless the log is read.
  EXPECT_FALSE(app.ExecuteJob("Nonsense", {}));
  EXPECT_TRUE(LogContains("default"));
}

// Paying and raising the price are separate calls: RemoveMoney takes the 300, leaving 19.7 K, and
// IncrementMotoMoney then changes only the model's price. A caller that needs both must make both
// calls.
TEST(MoneyJobs, PriceRisesAfterAPurchaseAndFactorsShowAsPercent) {
  GameHarness g(test::WelcomedSave());
  g.Start();
  ManagementApp& app = g.app();
  app.RemoveMoney("", 300);
  app.IncrementMotoMoney("Moto1", "");
  EXPECT_EQ(g.TextOf("display_money"), "19.700 K");
  EXPECT_FLOAT_EQ(app.moto_price["Moto1Price"], 336);
  app.IncrementMotoMoney("Moto1", "");
  EXPECT_FLOAT_EQ(app.moto_price["Moto1Price"], 376);
  // A price set just under the next group tests the carry. 999.9 K ends as 1029.897 K, which is
  // past 1000, so the letter moves from K to M and the number is divided by 1000, giving 1.029897.
  app.moto_price["Moto5Price"] = 999.9f;
  app.moto_letter["Moto5Letter"] = "K";
  app.IncrementMotoMoney("Moto5", "K");
  EXPECT_EQ(app.moto_letter["Moto5Letter"], "M");
  EXPECT_NEAR(app.moto_price["Moto5Price"], 1.029897f, 1e-6);
  // Factors of exactly 1 leave the designed texts alone.
  std::string designed = g.TextOf("display_money_persec");
  app.DisplayEarning();
  app.earning_factor = 1.25f;
  app.discount_factor = 0.9f;
  app.velocity_factor = 1.5f;
  // Adopt takes ownership of the element and hands back a plain pointer, which stays usable while
  // the engine keeps the element. The text is hidden before the call to show that the lookup does
  // not depend on visibility.
  auto* t = g.engine().Adopt(std::make_unique<Element>("display_earning"), nullptr)->Add<Text>();
  t->text = "designed";
  g.engine().FindAmongAll("display_earning")->SetActive(false);
  app.DisplayEarning();
  EXPECT_EQ(t->text, "+25%") << "hidden elements are written too";
  auto* d = g.engine().Adopt(std::make_unique<Element>("display_discount"), nullptr)->Add<Text>();
  app.DisplayDiscount();
  // A factor is shown as its distance from 1 in percent: 1.25 gives "+25%" and 0.9 gives "-10%".
  EXPECT_EQ(d->text, "-10%");
}

// The harness scope plays the first process and g2 the second. The saved folder is copied while
// the first harness is alive, so the reload does not depend on what becomes of that harness's own
// folder.
TEST(Saving, QuitWritesFiveTextsThatReloadTheSameGame) {
  std::filesystem::path dir;
  std::string others;
  {
    GameHarness g(test::WelcomedSave());
    g.Start();
    ManagementApp& app = g.app();
    app.AddMoney({{"M", 3.5f}}, true);
    app.AddScrews(7, true);
    app.AddWheels(2);
    app.moto_price["Moto1Price"] = 336;
    g.Run(2);
    g.engine().Quit(0);
    g.engine().Run();  // delivers the quit: the game saves
    EXPECT_TRUE(LogContains("setting player prefs"));
    // Money is stored one group at a time. 20 K plus 3.5 M is 3,520,000 units, so the base group
    // holds 0, K holds 520 and M holds 3. Comparing rfind at position 0 with 0 is a "starts with"
    // test, as more groups follow.
    EXPECT_EQ(g.Saved("money").rfind("MoneySave:0|MoneySaveK:520|MoneySaveM:3|", 0), 0u) << g.Saved("money");
    EXPECT_NE(g.Saved("moto").find("Moto1Price:336|"), std::string::npos);
    EXPECT_NE(g.Saved("services").find("|Ads:True"), std::string::npos);
    EXPECT_EQ(Program().playerpref_data.substr(0, 5), "Moto1");
    others = g.Saved("others");
    std::error_code ec;
    std::filesystem::copy(g.dir, g.dir.string() + "_copy", std::filesystem::copy_options::recursive, ec);
    dir = g.dir.string() + "_copy";
  }
  // A new process on the same folder.
  std::map<std::string, std::string> none;
  GameHarness g2(none);
  // The order matters: the store is closed before its folder is deleted, the folder is removed so
  // that the copy can be renamed to its path, and only then is the store opened again on the
  // copied files, ahead of Start, which reads them.
  GameStore().Close();
  std::filesystem::remove_all(g2.dir);
  std::filesystem::rename(dir, g2.dir);
  BeforeFirstSceneLoaded(g2.dir.string());
  g2.Start();
  EXPECT_EQ(g2.TextOf("display_money"), "3.520 M");
  EXPECT_EQ(g2.TextOf("display_screws"), "7");
  EXPECT_EQ(g2.TextOf("display_wheels"), "2");
  EXPECT_FLOAT_EQ(g2.app().moto_price["Moto1Price"], 336);
}

// The store is closed before its file is overwritten and opened again afterwards, so the damage is
// met on opening, as in a new process. A valid save existed, which makes the introduction at the
// end proof that none of it was used.
TEST(Saving, DamagedStoreIsKeptAsideAndTheGameStartsFresh) {
  GameHarness g0(test::WelcomedSave());
  auto dir = g0.dir;
  GameStore().Close();
  {
    // Opening for both reading and writing keeps the rest of the file and needs it to exist. Only
    // the beginning is replaced, so the file stays present and filled but no longer starts as a
    // database.
    std::fstream f(dir / "motos.db", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(0);
    f << "this is not a database at all, not at all";
  }
  BeforeFirstSceneLoaded(dir.string());
  g0.Start();
  EXPECT_TRUE(LogContains("damaged"));
  bool kept = false;
  for (auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().rfind("motos.db.damaged-", 0) == 0) kept = true;
  EXPECT_TRUE(kept);
  EXPECT_TRUE(test::IntroductionRunning(g0)) << "starts as a first start";
  EXPECT_EQ(g0.TextOf("display_money"), "20.000 K");
}

// Running times add up across the steps: 119 s is short of 120, 121 s is past it, 239 s is short
// of 240 and 241.1 s is past it. The next time is therefore 240, counted from the schedule and not
// from the moment the flag was seen.
TEST(MainLoop, InterstitialEvery120SecondsAndInsectTimerGates) {
  GameHarness g(test::WelcomedSave());
  g.Start();
  ManagementApp& app = g.app();
  g.Run(119);
  EXPECT_FALSE(app.show_interstitial);
  g.Run(2);
  EXPECT_TRUE(app.show_interstitial);
  EXPECT_EQ(app.next_interstitial, 240);
  // The flag has to be lowered by hand, or the second interval could not be told from the first.
  app.show_interstitial = false;
  g.Run(118);
  EXPECT_FALSE(app.show_interstitial);
  g.Run(2.1);
  EXPECT_TRUE(app.show_interstitial);
  // Without the insects step the timer never fires.
  EXPECT_EQ(app.next_insect, 25);
  // With it, a shown new-moto panel holds the timer until it closes.
  app.GameState::guide["GuideInsects"] = 1;
  auto panel = std::make_unique<Element>("Panel_NewMoto");
  Element* p = g.engine().Adopt(std::move(panel), nullptr);
  g.Run(1);
  EXPECT_EQ(app.next_insect, 25);
  p->SetActive(false);
  g.Run(0.05);
  // The insect timer holds whole seconds and is set 45 s ahead of the moment it fires. The
  // tolerance of 1 covers a second that turns over between the firing and this reading.
  int whole = static_cast<int>(Time().time);
  EXPECT_NEAR(app.next_insect, whole + 45, 1);
  // The time scale stops game timers.
  g.engine().clock().time_scale = 0;
  int before = app.next_interstitial;
  // 300 s would cover two more interstitial intervals, so an unchanged time can only mean that the
  // timers follow the scaled clock.
  g.Run(300);
  EXPECT_EQ(app.next_interstitial, before);
}

// A level is full at a progress of 1. At level 0 a gain counts whole, so 0.5 and 0.5 make level 1
// and put the progress back to 0. From then on the gain is divided by the level.
TEST(Levels, TwoMergesMakeLevelOneAndTheNewLevelPanelWaitsForTheMotoPanel) {
  GameHarness g(test::WelcomedSave());
  g.Start();
  ManagementApp& app = g.app();
  auto np = std::make_unique<Element>("Panel_NewLevel");
  // Hidden before it is adopted, so the panel is not visible in the scene for even a moment before
  // the level rises.
  np->SetActive(false);
  g.engine().Adopt(std::move(np), nullptr);
  Element* moto_panel = g.engine().Adopt(std::make_unique<Element>("Panel_NewMoto"), nullptr);
  app.AddLevel(0.5f);
  EXPECT_EQ(app.level, 0);
  app.AddLevel(0.5f);
  EXPECT_EQ(app.level, 1);
  EXPECT_FLOAT_EQ(app.level_progress, 0);
  EXPECT_EQ(g.TextOf("display_level"), "1");
  g.Run(3);
  EXPECT_FALSE(Shown(g, "Panel_NewLevel")) << "waits while the new-moto panel is shown";
  moto_panel->SetActive(false);
  g.Run(1.1);
  EXPECT_TRUE(Shown(g, "Panel_NewLevel"));
  app.level = 3;
  app.level_progress = 0;
  // At level 3 a gain of 0.5 adds 0.5 / 3, about 0.167, so higher levels take more merges.
  app.AddLevel(0.5f);
  EXPECT_NEAR(app.level_progress, 0.5f / 3, 1e-6);
  // Level particles add a tenth of their count once they land.
  app.level = 0;
  app.level_progress = 0;
  Element* n = g.engine().FindAmongAll("Panel_NewLevel");
  n->SetActive(false);
  // Each call carries a count of 5, worth 0.5, so it takes both to reach level 1. Level and
  // progress are set to 0 first because at level 3 the same gains would be divided and fall short.
  app.ShowParticle("Particle_Level", nullptr, 5, 0, 0, "", 0, 0);
  app.ShowParticle("Particle_Level", nullptr, 5, 0, 0, "", 0.9f, 1.5f);
  g.Run(0.6);
  EXPECT_EQ(app.level, 1);
}

// The answer is kept between frames: every change that can alter it counts,
// an empty panel's own (it holds nothing but itself) too.
TEST(Levels, PanelShownFollowsShowingHidingRemovalAndANewPanel) {
  GameHarness g(test::WelcomedSave());
  g.Start();
  Element* holder = g.engine().Adopt(std::make_unique<Element>("Holder"), nullptr);
  Element* panel = g.engine().Adopt(std::make_unique<Element>("Panel_Probe"), holder);
  EXPECT_TRUE(ManagementApp::PanelShown("Panel_Probe"));
  panel->SetActive(false);
  EXPECT_FALSE(ManagementApp::PanelShown("Panel_Probe"));
  panel->SetActive(true);
  holder->SetActive(false);
  EXPECT_FALSE(ManagementApp::PanelShown("Panel_Probe")) << "a hidden parent hides it";
  holder->SetActive(true);
  EXPECT_TRUE(ManagementApp::PanelShown("Panel_Probe"));
  // The answer must turn false as soon as Destroy is called, before another frame runs; it is
  // asked again after some frames to show that finishing the removal does not bring back an old
  // answer.
  g.engine().Destroy(panel);
  EXPECT_FALSE(ManagementApp::PanelShown("Panel_Probe"));
  g.Run(0.1);
  EXPECT_FALSE(ManagementApp::PanelShown("Panel_Probe"));
  // A new element with the name of a removed one must be found, so a remembered answer may not
  // outlive the element it was made for.
  g.engine().Adopt(std::make_unique<Element>("Panel_Probe"), nullptr);
  EXPECT_TRUE(ManagementApp::PanelShown("Panel_Probe"));
  EXPECT_FALSE(ManagementApp::PanelShown("Panel_NoSuchPanel"));
}

TEST(Currencies, ScrewsCounterCountsUpAndMissionAlertIsRaisedOnce) {
  auto save = test::WelcomedSave();
  save["others"] += "|GuideMission:1|ScrewsSave:12";
  GameHarness g(save);
  g.Start();
  ManagementApp& app = g.app();
  EXPECT_EQ(g.TextOf("display_screws"), "12");
  // DisplayScrews only changes what is shown: 12 held plus 5 reads 17 while screws_save stays 12.
  // AddScrews then changes the held number, 12 plus 3, and the display follows it to 15, dropping
  // the temporary 17.
  app.DisplayScrews(5);
  EXPECT_EQ(g.TextOf("display_screws"), "17");
  EXPECT_EQ(app.screws_save, 12);
  app.AddScrews(3, true);
  EXPECT_EQ(g.TextOf("display_screws"), "15");
  EXPECT_EQ(app.screws_save_total, 3);
  app.mission_unlock = 1;
  app.SetFlagAlert();
  Element* flag = g.engine().FindAmongAll("Button_Mission");
  EXPECT_EQ(flag->Get<Image>()->sprite, app.SpriteFlagAlert);
  EXPECT_TRUE(g.engine().FindAmongAll("Bright_Mission")->active_self());
  EXPECT_EQ(app.alert_flag, 1);
  // The glow is hidden by hand so that a second raising would be visible. With alert_flag already
  // 1, another waiting mission must leave it hidden.
  g.engine().FindAmongAll("Bright_Mission")->SetActive(false);
  app.mission_merge = 500;
  app.SetFlagAlert();
  EXPECT_FALSE(g.engine().FindAmongAll("Bright_Mission")->active_self()) << "raised once";
}

// A null result does not mean that nothing was made: the popup and the merge effect return null
// yet exist as "(Clone)" elements. Callers cannot tell them from an unknown name by the result, so
// the test looks the copies up by name.
TEST(Effects, DispatcherCreatesItsCopiesAndIgnoresUnknownNames) {
  GameHarness g(test::WelcomedSave());
  g.Start();
  ManagementApp& app = g.app();
  EXPECT_NE(app.ShowParticle("Particle_Money_EndLine", nullptr, 0, 0, 0, "", 0, 0), nullptr);
  EXPECT_NE(app.ShowParticle("Particle_Meteorology_Rain", nullptr, 0, 0, 0, "", 0, 0), nullptr);
  Element* ref = g.engine().FindAmongAll("garbage");
  EXPECT_EQ(app.ShowParticle("Popup_Text_Money", ref, 0, 0, 1.5f, "K", 0, 0), nullptr);
  Element* popup = g.engine().Find("Popup_Text_Money(Clone)");
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetInChildren<Text>()->text, "+1.5 K");
  EXPECT_EQ(app.ShowParticle("Particle_Moto_Merge", ref, 0, 0, 0, "", 0, 0), nullptr);
  EXPECT_NE(g.engine().Find("Particle_Moto_Merge(Clone)"), nullptr);
  EXPECT_EQ(app.ShowParticle("Nothing_Like_This", ref, 0, 0, 0, "", 0, 0), nullptr);
  g.Run(2);
  EXPECT_EQ(g.engine().Find("Popup_Text_Money(Clone)"), nullptr) << "popups go when done";
  EXPECT_EQ(g.engine().Find("Particle_Moto_Merge(Clone)"), nullptr);
}

// The correction is the height-to-width ratio less 16/9. For 540 by 1170 that is 2.166667 -
// 1.777778 = 0.388889, taken off x; the scale is 1 less half of it, 0.805556. At 540 by 960 it is
// 0. The position's z becomes 0 in both cases.
TEST(ScreenRatio, CorrectionsAreNeutralAt16By9) {
  struct Case {
    int w, h;
    float dx, sx;
  } cases[] = {{540, 960, 0, 1}, {540, 1170, 0.388889f, 0.805556f}};
  for (auto& c : cases) {
    GameHarness g;
    g.engine().SetScreenSize(c.w, c.h);
    g.Start();
    Element e("x");
    e.SetLocalPosition({1, 2, 3});
    g.app().TransformPosition(&e);
    EXPECT_NEAR(e.local_position().x, 1 - c.dx, 1e-4) << c.h;
    EXPECT_EQ(e.local_position().z, 0);
    g.app().TransformScale(&e);
    EXPECT_NEAR(e.local_scale().x, c.sx, 1e-4);
  }
}

// The table checks the two pure steps apart, installer to store name and store name to link; an
// empty installer counts as google. RateUs then runs the whole chain once with the real package
// name.
TEST(StoreLinks, InstallerPicksTheStoreAndTheRatingLink) {
  struct Case {
    const char* installer;
    const char* store;
    const char* link;
  } cases[] = {
      {"com.amazon.venezia", "amazon", "amzn://apps/android?p=ID"},
      {"com.oppo.market", "oppo", "market://details?id=ID&caller=ID"},
      {"com.coloros.filemanager", "oppo", "market://details?id=ID&caller=ID"},
      {"com.sec.android.app.samsungapps", "samsung", "samsungapps://ProductDetail/ID"},
      {"com.huawei.appmarket", "huawei", "appmarket://details?id=ID"},
      {"com.xiaomi.mipicks", "xiaomi", "mimarket://details?id=ID&back=true|false&ref=refstr&startDownload=true"},
      {"com.skt.store", "one", "onestore://common/product/ID"},
      {"a.lguplus.b", "one", "onestore://common/product/ID"},
      {"", "google", "market://details?id=ID"},
      {"com.android.vending", "google", "market://details?id=ID"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(ManagementApp::GetInstallerName(c.installer), c.store) << c.installer;
    EXPECT_EQ(ManagementApp::StoreLink(c.store, "ID"), c.link) << c.store;
  }
  EngineOptions o;
  o.device.installer = "com.skt.store";
  GameHarness g({}, o);
  g.Start();
  g.app().RateUs();
  ASSERT_FALSE(g.engine().device().opened_links().empty());
  EXPECT_EQ(g.engine().device().opened_links().front(), "onestore://common/product/com.motos.idle");
}

// The rating button of the settings menu: the store's own link, and where the
// system cannot open that scheme (a desktop), the same store's web page.
TEST(StoreLinks, TheMenusRatingButtonOpensTheStoreOrItsWebPage) {
  struct Case {
    const char* installer;
    bool scheme_opens;  // the system has a handler for the store's scheme
    std::vector<std::string> handed;
  } cases[] = {
      {"com.android.vending", true, {"market://details?id=com.motos.idle"}},
      {"com.android.vending", false,
       {"market://details?id=com.motos.idle", "https://play.google.com/store/apps/details?id=com.motos.idle"}},
      {"com.amazon.venezia", false,
       {"amzn://apps/android?p=com.motos.idle", "https://www.amazon.com/gp/mas/dl/android?p=com.motos.idle"}},
      {"com.sec.android.app.samsungapps", false,
       {"samsungapps://ProductDetail/com.motos.idle", "https://galaxystore.samsung.com/detail/com.motos.idle"}},
      {"com.xiaomi.mipicks", false,
       {"mimarket://details?id=com.motos.idle&back=true|false&ref=refstr&startDownload=true",
        "https://app.mi.com/details?id=com.motos.idle"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.installer) + (c.scheme_opens ? ", scheme opens" : ", no handler"));
    EngineOptions o;
    o.device.installer = c.installer;
    // The menu step is marked as reached because Box_level, the way into the settings here, does
    // not react before it.
    GameHarness g({{"others", "GuideWelcome:1|GuideMenu:1"}}, o);
    std::vector<std::string> opened;
    // The opener stands in for the system. Returning false means no handler exists, which sends
    // the game on to the web page. opened_links lists each link handed over, refused ones
    // included, while opened keeps only those that were accepted.
    g.engine().device().opener = [&](const std::string& link) {
      bool web = link.rfind("https://", 0) == 0;
      if (web || c.scheme_opens) opened.push_back(link);
      return web || c.scheme_opens;
    };
    g.Start();
    ASSERT_TRUE(g.engine().TapElement(g.engine().Find("Box_level")));
    g.Run(0.5);
    ASSERT_TRUE(g.engine().TapElement(g.engine().Find("Button_Menu_Settings")));
    g.Run(0.2);
    Element* rate = g.engine().Find("Button_Menu_Rate");
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->FindChild("Text")->Get<Text>()->text, "Rate the game");
    ASSERT_TRUE(g.engine().TapElement(rate));
    EXPECT_EQ(g.engine().device().opened_links(), c.handed);
    ASSERT_EQ(opened.size(), 1u) << "one page opens";
    // Trying stops at the first link that opens, so the page opened is the last one handed over.
    EXPECT_EQ(opened.front(), c.handed.back());
  }
}

}  // namespace
}  // namespace motos
