// What a player sees on every phone: the board, the track and the HUD fit the
// screen at every shape and keep clear of each other; a shown panel covers and
// blocks the main screen beneath it; the back key closes the topmost panel or
// asks before quitting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "board/movement.h"
#include "core/game_store.h"
#include "platform/ad_sdk.h"
#include "platform/controls.h"
#include "platform/log.h"
#include "platform/panel_stack.h"
#include "services/moto_names.h"
#include "services/norvane_ads.h"
#include "shop/moto_shop.h"
#include "tests/play/board_play.h"
#include "tests/play/play_support.h"

namespace motos {
namespace {

// With the whole guide done, no tutorial dialogue stands in front of the panels. Save() appends a
// test's own entries after a bar.
const char* kAllGuides =
    "GuideWelcome:1|GuideRun:1|GuideRun5:1|GuideSprint:1|GuideSprint2:1|GuideSprint5:1|GuideMerge:1|GuideMerge5:1|"
    "GuideStore:1|GuideStore2:1|GuideStore5:1|GuideLastBuyed:1|GuideLastBuyed2:1|GuideLastBuyed5:1|GuideWheels:1|"
    "GuideWheels5:1|GuideScrews:1|GuideScrews5:1|GuideInsects:1|GuideInsects2:1|GuideInsects5:1|GuideTurbo:1|"
    "GuideTurbo2:1|GuideTurbo5:1|GuideMenu:1|GuideMenu5:1|GuideGarbage:1|GuideMission:1|GuideMission5:1|"
    "GuideRoulette:1|GuideRoulette5:1|GuideMeteorology:1|GuideMeteorology2:1|GuideMeteorology5:1";

// A game past the tutorial, with the ad service, on a screen of w x h.
struct Game {
  // The SDK's settings belong to the process, so they are noted before being replaced and put back
  // in the destructor; `saved_settings` is declared before `g` and therefore initialised first.
  // The ad service is created between the scene's load and its first frame, and JoinInit() waits
  // for the SDK's start-up so that the tests do not race it.
  explicit Game(int w = 540, int h = 960, std::string others = "")
      : saved_settings(AdSdk::Instance().settings()), g(Save(std::move(others)), Opts(w, h)) {
    AdSdk::Instance().SetSettings({});
    std::string err;
    if (!g.engine().LoadScene("GameScene", &err)) throw std::runtime_error(err);
    NorvaneAds::Create();
    g.engine().StepFrames(1);
    AdSdk::Instance().JoinInit();
    g.Run(0.5);
  }
  ~Game() { AdSdk::Instance().SetSettings(saved_settings); }
  static std::map<std::string, std::string> Save(std::string others) {
    return {{"others", std::string(kAllGuides) + (others.empty() ? "" : "|" + others)}};
  }
  static EngineOptions Opts(int w, int h) {
    EngineOptions o;
    o.screen_w = w;
    o.screen_h = h;
    return o;
  }
  Engine& en() { return g.engine(); }
  Element* El(const char* name) { return en().FindAmongAll(name); }
  // A finger down and up at a screen point, as the player taps.
  void TapAt(Vec2 p) {
    // Down and up go in separate frames, so the press is handled before its release arrives.
    en().PushInput({InputEvent::FingerDown, 0, p});
    en().StepFrames(1);
    en().PushInput({InputEvent::FingerUp, 0, p});
    en().StepFrames(1);
  }
  void Back() {
    en().PushInput({InputEvent::Back, 0, {}});
    g.Run(0.1);
  }
  AdSdkSettings saved_settings;
  test::GameHarness g;
};

// Screen rectangles, pixels, y up.
struct Box {
  float x0, y0, x1, y1;
  // Touching edges do not count, and `margin` forgives that much overlap: spans 0..10 and 9..20
  // overlap with margin 0 but not with 2, as 9 < 8 fails.
  bool Overlaps(const Box& o, float margin = 0) const {
    return x0 < o.x1 - margin && o.x0 < x1 - margin && y0 < o.y1 - margin && o.y0 < y1 - margin;
  }
  bool Inside(float w, float h, float slack = 1) const {
    return x0 >= -slack && y0 >= -slack && x1 <= w + slack && y1 <= h + slack;
  }
};
Box Of(Rect r) { return {r.cx - r.hw, r.cy - r.hh, r.cx + r.hw, r.cy + r.hh}; }
// Projects two opposite corners, enough for an upright box, so world sizes can be compared with
// HUD rectangles in pixels.
Box WorldBox(Engine& e, Vec2 c, float half_w, float half_h) {
  Vec2 a = e.WorldToScreen({c.x - half_w, c.y - half_h, 0}), b = e.WorldToScreen({c.x + half_w, c.y + half_h, 0});
  return {a.x, a.y, b.x, b.y};
}
std::string Show(const Box& b) {
  return "(" + std::to_string(int(b.x0)) + "," + std::to_string(int(b.y0)) + ")-(" + std::to_string(int(b.x1)) +
         "," + std::to_string(int(b.y1)) + ")";
}

TEST(Layout, EveryPhoneShapeShowsTheWholeBoardWithTheHudClearOfIt) {
  // All but the landscape shape keep a height of 960 and vary the width: 960 x 9 / 19.5 gives 443,
  // 960 x 9 / 20 gives 432.
  struct Shape {
    const char* name;
    int w, h;
  } shapes[] = {{"9:16", 540, 960}, {"19.5:9", 443, 960}, {"20:9", 432, 960}, {"3:4", 720, 960}, {"landscape", 960, 540}};
  const char* hud[] = {"Box_level",      "Box_screws",  "Box_wheels",   "Button_Menu",     "Box_money",
                       "Box_progressbar", "Button_Mission", "Button_Roulette", "Button_Fidelity", "Button_Sound",
                       "Button_Music",   "Button_Turbo", "Button_LastBuyed", "Button_Shop"};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    Game t(s.w, s.h);
    Engine& e = t.en();
    float W = static_cast<float>(s.w), H = static_cast<float>(s.h);
    // The fifteen slots' block (0.84 wide each), the road (1.05 wide) and a
    // rider's half width (0.3) on the path it follows.
    Box slots = WorldBox(e, {0, -0.3f}, 0.9f + 0.42f, 1.8f + 0.42f);
    EXPECT_TRUE(slots.Inside(W, H)) << Show(slots);
    BezierPath path = Movement::TrackPath();
    ASSERT_GT(path.Length(), 1.f);
    std::vector<Box> riders;
    // Samples run from 0 to 0.995 of the path; their boxes are kept for the HUD checks below.
    for (int k = 0; k < 200; ++k) {
      Vec3 p = path.PointAt(k / 200.f);
      EXPECT_TRUE(WorldBox(e, p.xy(), 0.525f, 0.525f).Inside(W, H)) << "road at " << p.x << "," << p.y;
      riders.push_back(WorldBox(e, p.xy(), 0.3f, 0.3f));
      // Round riders, square block: the distance from the block's edge.
      float dx = std::max(0.f, std::fabs(p.x) - 1.32f), dy = std::max({0.f, p.y - 1.92f, -2.52f - p.y});
      // The block reaches 0.9 + 0.42 = 1.32 to each side and from -2.52 to 1.92 in height, 2.22
      // either way of -0.3. Inside it both distances are 0. A rider at (1.6, 0) is 0.28 away and
      // fails; one at (1.52, 2.22) is hypot(0.2, 0.3) = 0.36 away and passes.
      EXPECT_GE(std::hypot(dx, dy), 0.3f) << "a rider at " << p.x << "," << p.y << " covers the slots";
    }
    for (const char* name : {"start_line", "garbage"}) {
      Element* x = t.El(name);
      ASSERT_NE(x, nullptr) << name;
      EXPECT_TRUE(WorldBox(e, x->Position().xy(), 0.4f, 0.4f).Inside(W, H)) << name;
    }
    std::vector<std::pair<const char*, Box>> boxes;
    for (const char* name : hud) {
      Element* x = t.El(name);
      ASSERT_NE(x, nullptr) << name;
      Box b = Of(x->ScreenRect());
      EXPECT_TRUE(b.Inside(W, H)) << name << " " << Show(b);
      EXPECT_FALSE(b.Overlaps(slots)) << name << " over the slots " << Show(b);
      for (const Box& r : riders) EXPECT_FALSE(b.Overlaps(r, 2)) << name << " over the riders' line " << Show(b);
      // Compared only with the boxes already collected, so each pair is tested once and an item
      // never meets itself.
      for (auto& [other, ob] : boxes) EXPECT_FALSE(b.Overlaps(ob, 1)) << name << " over " << other;
      boxes.push_back({name, b});
    }
  }
}

TEST(Layout, TheShopsEntriesStayInsideItsCardOnEveryShape) {
  for (auto [w, h] : {std::pair{540, 960}, std::pair{443, 960}, std::pair{720, 960}, std::pair{960, 540}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Game t(w, h);
    t.El("Panel_Shop")->Get<Animator>()->Open();
    t.g.Run(1);
    Box card = Of(t.El("Image_Panel_Shop")->ScreenRect());
    Element* entry = t.en().Find("buy_Moto1");
    ASSERT_NE(entry, nullptr);
    Box b = Of(entry->ScreenRect());
    // The half width is scaled before it is compared with the card. A shrunken entry could pass
    // both bounds, so the last check also holds the scale at 1.
    float sx = entry->LossyScale().x;
    float cx = (b.x0 + b.x1) / 2, half = (b.x1 - b.x0) / 2 * sx;
    EXPECT_GE(cx - half, card.x0 - 0.5f) << "spills out on the left";
    EXPECT_LE(cx + half, card.x1 + 0.5f) << "spills out on the right";
    EXPECT_FLOAT_EQ(sx, 1.f) << "entries keep their designed shape";
  }
}

TEST(Layout, AResizedWindowPlacesTheBoardsControlsAgain) {
  Game t;
  // Noted at the default 540 x 960. The last resize returns to that size, so the trash must come
  // back to this place.
  Vec3 trash = t.El("garbage")->Position();
  for (auto [w, h] : {std::pair{960, 540}, std::pair{443, 960}, std::pair{540, 960}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    InputEvent ev{InputEvent::Resize};
    ev.w = w;
    ev.h = h;
    t.en().PushInput(ev);
    t.en().StepFrames(2);
    // The HUD positions are tied to world points: after a resize the control must stand where its
    // point projects on the new screen. The shop button's point has x = 0, so only its height is
    // checked.
    for (auto [name, x, y] : {std::tuple{"Box_money", 0.3f, 3.77f}, std::tuple{"Button_Shop", 0.f, -3.74f}}) {
      Vec2 want = t.en().WorldToScreen({x, y, 0});
      Vec3 got = t.El(name)->Position();
      EXPECT_NEAR(got.y, want.y, 0.5f) << name;
      if (x != 0) EXPECT_NEAR(got.x, want.x, 0.5f) << name;
    }
  }
  EXPECT_NEAR(t.El("garbage")->Position().x, trash.x, 1e-4f) << "back at 9:16, the trash is where it began";
}

// Every panel of the game scene (a screen element with a "panel" animation),
// so a panel added later is held to the same rules.
std::vector<std::string> ScenePanels() {
  // The static runs its game once per process and keeps only names, since the elements die with
  // that game. The first call must come before the caller builds its own game, because two
  // harnesses share program-wide state. The loops below do so: the list is evaluated before their
  // body.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    Game t;
    t.en().scene()->Walk([&](Element* e) {
      // The main screen's panels (the introduction's own live in its hidden layer).
      if (!e->is_ui || !e->parent() || !e->parent()->ActiveInHierarchy()) return;
      // One match is enough: returning at once lists a panel with several animators a single time.
      // The panel itself may be inactive, as closed ones are; only its parent had to be active.
      for (auto* a : e->GetAll<Animator>())
        if (a->kind == "panel") {
          out.push_back(e->name);
          return;
        }
    });
    return out;
  }();
  return names;
}

TEST(Layers, TheSceneHasItsPanels) {
  // The loops over ScenePanels() would pass without checking anything on an empty list; naming
  // known panels rules that out.
  std::vector<std::string> names = ScenePanels();
  for (const char* want : {"Panel_Shop", "Panel_Mission", "Panel_Menu", "Panel_Turbo", "Panel_MoneyBox",
                           "Panel_Fidelity", "Panel_Roulette", "Panel_Wheel", "Panel_NewLevel", "Panel_NewMoto",
                           "Panel_Bonification"})
    EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
}

TEST(Layers, AShownPanelCoversAndTakesTheTapsOfEverythingBeneath) {
  for (const std::string& n : ScenePanels()) {
    const char* name = n.c_str();
    SCOPED_TRACE(name);
    Game t;
    Element* panel = t.El(name);
    ASSERT_NE(panel, nullptr);
    panel->Get<Animator>()->Open();
    t.g.Run(0.5);
    ASSERT_EQ(PanelStack::Top(), panel);
    // A lap pays while the panel is open: its "+" popup and coins appear.
    Element* burst = t.g.app().ShowParticle("Particle_Money_EndLine", nullptr, 0, 0, 0, "", 0, 0);
    ASSERT_NE(burst, nullptr);
    t.g.app().ShowParticle("Popup_Text_Money", burst, 0, 0, 60, "", 0, 0);
    t.g.app().ShowParticle("Particle_Money_Display", t.El("Box_money"), 0, 0, 0, "", 0, 0);
    t.en().StepFrames(2);
    std::vector<Element*> order = PanelStack::UiDrawOrder();
    // An element that is not drawn gets order.size() as its index. The dim must therefore be found
    // in the list first, or every drawn element would count as beneath it.
    auto at = [&](Element* e) { return std::find(order.begin(), order.end(), e) - order.begin(); };
    Element* dim = panel->FindChild("Image_Dim");
    ASSERT_NE(dim, nullptr);
    ASSERT_LT(at(dim), static_cast<long>(order.size())) << "the dim is drawn";
    for (const char* beneath : {"Button_Sound", "Image_Sound_On", "Button_Music", "Image_Music_On",
                                "Text_StartLine_Counter", "Popup_Text_Money(Clone)", "display_money"}) {
      Element* b = t.en().Find(beneath);
      ASSERT_NE(b, nullptr) << beneath << " is not shown";
      EXPECT_LT(at(b), at(dim)) << beneath << " is drawn over the panel's dim";
    }
    // The coins fly in the world, which is drawn before every screen control.
    for (Element* c : t.en().FindAllNamed("Particle_Money_Display(Clone)")) EXPECT_FALSE(c->is_ui);
    // Taps on the sound switches' places reach the dim (or the panel), not the switches.
    int sounds = Program().settings_sounds, music = Program().settings_music;
    for (const char* sw : {"Button_Sound", "Button_Music"}) {
      Rect r = t.El(sw)->ScreenRect();
      // First the pick alone is asked who would get the tap, then a real tap is made at the same
      // place, and the settings must not have changed after both switches.
      Element* hit = t.en().PickUi({r.cx, r.cy});
      ASSERT_NE(hit, nullptr);
      EXPECT_TRUE(PanelStack::Current().InPanel(hit)) << sw << " took the tap: " << hit->name;
      t.TapAt({r.cx, r.cy});
    }
    EXPECT_EQ(Program().settings_sounds, sounds);
    EXPECT_EQ(Program().settings_music, music);
  }
}

TEST(Layers, TheLaterPanelCoversTheEarlierAndTheAdScreensCoverBoth) {
  Game t;
  Element* shop = t.El("Panel_Shop");
  Element* wheel = t.El("Panel_Wheel");
  wheel->Get<Animator>()->Open();
  t.g.Run(0.3);
  shop->Get<Animator>()->Open();
  t.g.Run(0.3);
  // Shown() lists the panels in the order they were opened, the topmost last.
  EXPECT_EQ(PanelStack::Shown(), (std::vector<Element*>{wheel, shop}));
  AdSdk::Instance().ShowBanner();
  t.g.Run(0.1);
  std::vector<Element*> order = PanelStack::UiDrawOrder();
  auto at = [&](Element* e) { return std::find(order.begin(), order.end(), e) - order.begin(); };
  long wheel_dim = at(wheel->FindChild("Image_Dim")), shop_dim = at(shop->FindChild("Image_Dim"));
  ASSERT_LT(shop_dim, static_cast<long>(order.size()));
  // This also proves that the wheel's dim is drawn: a missing one would have the list's size as
  // its index, which is above shop_dim.
  EXPECT_LT(wheel_dim, shop_dim) << "the shop, opened last, is over the wheels panel";
  EXPECT_LT(at(wheel->FindChild("Button_Wheel_Cerrar")), shop_dim);
  EXPECT_GT(at(t.en().Find("Image_Ad_Banner")), at(shop->FindChild("Button_Shop_Cerrar")))
      << "the SDK's screens stay on top";
}

TEST(Layers, ATapThroughAPanelDoesNotReachTheBoard) {
  // A box rests on slot 1; a tap on it opens it, but not through the open shop.
  for (bool shop_open : {false, true}) {
    SCOPED_TRACE(shop_open);
    test::Board b(std::vector<std::string>{"box:Moto1"}, 3, kAllGuides);
    Vec3 slot = test::Board::Centre(1);
    ASSERT_EQ(b.Count("Box1(Clone)"), 1u);
    // The round with the shop closed is the control: it shows that the same tap does open the box,
    // so the other round's untouched box is due to the panel.
    if (shop_open) {
      b.engine().FindAmongAll("Panel_Shop")->Get<Animator>()->Open();
      b.Run(0.5);
    }
    Vec2 p = b.Screen(slot);
    b.engine().PushInput({InputEvent::FingerDown, 0, p});
    b.engine().StepFrames(1);
    b.engine().PushInput({InputEvent::FingerUp, 0, p});
    b.Run(1.5);
    EXPECT_EQ(b.Count("Box1(Clone)"), shop_open ? 1u : 0u);
  }
}

TEST(BackKey, ClosesTheTopmostPanelAndTheGameGoesOn) {
  for (const std::string& n : ScenePanels()) {
    const char* name = n.c_str();
    SCOPED_TRACE(name);
    Game t;
    Element* panel = t.El(name);
    panel->Get<Animator>()->Open();
    t.g.Run(0.5);
    ASSERT_EQ(PanelStack::Top(), panel);
    Element* close = PanelStack::CloseControl(panel);
    if (!close) {
      // A panel that waits for a choice keeps the key: the confirmation asks.
      t.Back();
      EXPECT_TRUE(AdSdk::Instance().exit_shown());
      continue;
    }
    t.Back();
    t.g.Run(1);
    EXPECT_EQ(t.en().Find(name), nullptr) << "closed by its close control " << close->name;
    EXPECT_FALSE(AdSdk::Instance().exit_shown());
    EXPECT_FALSE(t.en().quitting());
    // Game time follows the time scale, so a panel that closed but left the game paused would fail
    // here, although frames still run.
    double before = t.en().clock().time;
    t.g.Run(1);
    EXPECT_GT(t.en().clock().time, before) << "the game goes on";
  }
}

TEST(BackKey, TwoPanelsCloseOneAtATime) {
  Game t;
  Element* wheel = t.El("Panel_Wheel");
  Element* shop = t.El("Panel_Shop");
  // Opened in the other order than in the draw-order test above: the shop first, then the wheels.
  // The key therefore has to follow the opening order, not a fixed one in the scene.
  shop->Get<Animator>()->Open();
  t.g.Run(0.3);
  wheel->Get<Animator>()->Open();
  t.g.Run(0.3);
  t.Back();
  t.g.Run(1);
  EXPECT_EQ(t.en().Find("Panel_Wheel"), nullptr);
  EXPECT_NE(t.en().Find("Panel_Shop"), nullptr);
  t.Back();
  t.g.Run(1);
  EXPECT_EQ(t.en().Find("Panel_Shop"), nullptr);
  EXPECT_FALSE(AdSdk::Instance().exit_shown());
}

TEST(BackKey, WithoutAPanelItAsksAndOnlyYesSavesAndQuits) {
  Game t;
  ASSERT_EQ(PanelStack::Top(), nullptr);
  t.Back();
  ASSERT_TRUE(AdSdk::Instance().exit_shown()) << "asks before quitting";
  EXPECT_EQ(t.g.TextOf("Text_Ad_Exit"), "Quit the game?");
  EXPECT_FALSE(t.en().quitting());
  // "No" goes back to the game.
  Rect no = t.en().Find("Button_Ad_Exit_No")->ScreenRect();
  t.TapAt({no.cx, no.cy});
  EXPECT_FALSE(AdSdk::Instance().exit_shown());
  EXPECT_FALSE(t.en().quitting());
  // "Yes" quits, and the quit saves.
  t.g.app().screws_save = 42;
  // The earlier "No" must not use up the question: the key brings it up a second time. The 42 so
  // far exists only in memory.
  t.Back();
  ASSERT_TRUE(AdSdk::Instance().exit_shown());
  Rect yes = t.en().Find("Button_Ad_Exit_Yes")->ScreenRect();
  t.TapAt({yes.cx, yes.cy});
  EXPECT_TRUE(t.en().quitting());
  // The tap only marks the game as quitting; the save is written when Run() delivers the quit, so
  // the check must follow it.
  t.en().Run();  // delivers the quit
  EXPECT_NE(t.g.Saved("others").find("|ScrewsSave:42|"), std::string::npos);
}

TEST(ModelNames, EveryModelHasItsOwnNameWhereverThePlayerMeetsIt) {
  // The quick-buy button and the new-moto panel, with the game's texts loaded;
  // the shop entry's name label shows the item's own name.
  Game t(540, 960, "LastBuyed:Moto7|Moto7Status:2");
  std::set<std::string> names;
  for (int n = 1; n <= 42; ++n) {
    std::string model = "Moto" + std::to_string(n);
    std::string name = MotoDisplayName(model);
    // A model without a name comes back as its own id, so an unequal result means that a name was
    // found.
    EXPECT_NE(name, model) << "no name for " << model;
    EXPECT_FALSE(name.empty());
    names.insert(name);
  }
  // The set drops duplicates, so a shared name would leave fewer than 42.
  EXPECT_EQ(names.size(), 42u) << "two models share a name";
  // Ids outside the pattern come back unchanged: no number, a zero, a leading zero, a box, a
  // trailing letter, an empty text.
  for (const char* bad : {"Moto", "Moto0", "Moto07", "Box1", "Moto7x", ""}) EXPECT_EQ(MotoDisplayName(bad), bad);

  t.El("Panel_Shop")->Get<Animator>()->Open();
  t.g.Run(0.5);
  Element* entry = t.en().FindAmongAll("buy_Moto7");
  ASSERT_NE(entry, nullptr);
  auto* button = entry->Get<ShopButtonMoto>();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->nameLabel->Get<Text>()->text, "Moto7") << "the shop entry names the item itself";
  EXPECT_EQ(t.g.TextOf("Text_LastBuyed_Name"), MotoDisplayName("Moto7"));
}

TEST(ModelNames, TheNewMotoPanelNamesTheModelMade) {
  test::Board b(std::vector<std::string>{"Moto1", "Moto1"}, 3, "GuideWelcome:1|GuideRun:1|GuideMerge:1");
  // Dropping the first Moto1 on the second merges them into a Moto2, and the 1.5 s give the
  // new-model panel time to fill in its name.
  b.DragSlot(1, test::Board::Centre(2));
  b.Run(1.5);
  EXPECT_EQ(b.g.TextOf("Text_Name_NewMoto"), MotoDisplayName("Moto2"));
}

}  // namespace
}  // namespace motos
