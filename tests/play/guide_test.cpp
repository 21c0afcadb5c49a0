// The tutorial's steps on the real scene: the presenters' marking and reveals,
// the main loop's and the new-moto panel's triggers, and the guide pages.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/panel_controls.h"
#include "guide/dialogue.h"
#include "guide/management_guide.h"
#include "platform/analytics.h"
#include "tests/play/board_play.h"

namespace motos {
namespace {

using test::Board;
using test::BoardSave;

// Past the merge: the main loop's tutorial is what the flags and unlocks say.
constexpr const char* kAfterMerge = "GuideWelcome:1|GuideMerge:1";

// A board with three slots and no motos, started from a save made of tutorial flags and a number
// of unlocked models. Since main-loop triggers depend on both, a test picks them so that only the
// step it studies can open. The second constructor takes a whole save for starts that flags cannot
// describe.
struct Guided : Board {
  explicit Guided(const std::string& flags, int unlocked = 1)
      : Board(BoardSave({}, 3, std::string(flags) + "|UnlockMotos:" + std::to_string(unlocked))) {}
  explicit Guided(std::map<std::string, std::string> save) : Board(std::move(save)) {}
  Element* Any(const char* name) { return engine().FindAmongAll(name); }
  // Checks the whole chain of parents, so a dialogue left active under a hidden layer counts as
  // not shown.
  bool Shown(const char* name) {
    Element* e = Any(name);
    return e && e->ActiveInHierarchy();
  }
  // A missing element, or one without a Button, also answers false. A check that a control does
  // not react is therefore best paired with one that it does, as the reveal tests do.
  bool Reacts(const char* name) {
    auto* b = Any(name) ? Any(name)->Get<Button>() : nullptr;
    return b && b->interactable;
  }
  bool Faded(const char* name) {
    auto* i = Any(name) ? Any(name)->Get<Image>() : nullptr;
    return i && IsFadedMaterial(i->material);
  }
  Dialogue& dialogue() { return *Any("Canvas_DIALOGUE")->Get<Dialogue>(); }
  ManagementGuide& pages() { return *Any("Panel_Guide")->Get<ManagementGuide>(); }
  size_t Events(const std::string& name) { return engine().analytics().Count(name); }
  // Counts the layer's direct children by their own switch, whether or not the layer itself is
  // visible, so a bubble left on beneath a hidden layer still counts.
  int ShownDialogues() {
    int n = 0;
    for (auto& d : Any("Canvas_DIALOGUE")->children()) n += d->active_self();
    return n;
  }
  // Closes the dialogue layer as the player's "Got it!" does.
  void Dismiss() { dialogue().Close(); }
};

// The merge bubble opens as the first box lands; while only closed boxes
// stand there it says to open them, and once two equal motos stand, to merge.
TEST(MergeBubble, SaysToOpenTheBoxesFirstThenToMerge) {
  Guided g(test::NewGameSave());  // start-up drops the first two Moto1 boxes
  g.Run(1.5);
  ASSERT_TRUE(g.Shown("Panel_Dialogue_Merge"));
  const std::string open_first = "First tap the boxes to open them. Then drag a moto onto another one of the same model!";
  const std::string merge = "Drag a moto onto another one of the same model to merge them into a better moto!";
  Element* words = g.Any("Panel_Dialogue_Merge")->FindChild("Text_Dialogue");
  // Reads the text anew on each call, because the bubble's words change while it stays open.
  auto text = [&] { return words->Get<Text>()->text; };
  EXPECT_EQ(text(), open_first);
  g.Tap(Board::Centre(1));
  g.Run(0.1);
  EXPECT_EQ(text(), open_first) << "one box is still closed and no pair stands yet";
  // The second tap leaves two open Moto1 side by side, the first moment a merge is possible, and
  // the bubble's text must change without being opened again.
  g.Tap(Board::Centre(2));
  g.Run(0.1);
  ASSERT_NE(Board::MotoOn(2), nullptr);
  EXPECT_EQ(text(), merge);
}

// Welcome is marked by playing the introduction through, not by a save, so this checks what a real
// first start leaves behind. Guide answers 1 for that step and 0 for the other 33.
TEST(GuideSteps, NewGameStartsWelcomedWithEveryOtherStepAheadAndItsControlsFaded) {
  Guided g(std::map<std::string, std::string>{});
  ASSERT_TRUE(test::PlayIntroduction(g.g));
  Board& b = g;
  ASSERT_EQ(b.app().list_guide.size(), 34u);
  for (auto& step : b.app().list_guide) EXPECT_EQ(b.app().Guide(step.c_str()), step == "Welcome") << step;
  for (const char* control : {"Button_Shop", "Button_Turbo", "Box_wheels"}) {
    EXPECT_FALSE(g.Reacts(control)) << control;
    EXPECT_TRUE(g.Faded(control)) << control;
    EXPECT_TRUE(g.Any(control)->FindChild("Text_Moto_Level")->active_self()) << control;
  }
  // Its price check every 3 s sets its button; the show ran for longer, so the fading tells.
  EXPECT_TRUE(g.Faded("Button_LastBuyed"));
  EXPECT_FALSE(g.Reacts("Box_screws"));
  EXPECT_FALSE(g.Reacts("Box_level"));
  EXPECT_FALSE(g.Shown("garbage"));
  EXPECT_FALSE(g.Reacts("Button_Mission"));
  EXPECT_FALSE(g.Reacts("Button_Roulette"));
  b.Run(1.5);
  // "box:" marks a moto still in its closed box and an empty text a free slot, so two boxes stand
  // on slots 1 and 2 and slot 3 is free.
  EXPECT_EQ(b.Models(3), (std::vector<std::string>{"box:Moto1", "box:Moto1", ""}));
  EXPECT_TRUE(g.Shown("Panel_Dialogue_Merge")) << "the landed boxes ask for the first merge";
}

// GuideViewed does two kinds of work. The mark and its analytics event happen once per step, while
// revealing the control and showing its hand happen on each call, so a topic read again still
// points to its button.
TEST(GuideSteps, DialogueRevealsItsControlWithItsHandAndMarksOnce) {
  struct Case {
    const char* step;
    const char* control;
    const char* hand;  // a screen hand shown on it
    bool unfades;      // drawn faded at start, plain after
  } cases[] = {
      {"Store", "Button_Shop", "UIPointerHand_Shop", true},
      {"Turbo", "Button_Turbo", "UIPointerHand_Turbo", true},
      {"LastBuyed", "Button_LastBuyed", "UIPointerHand_LastBuyed", true},
      {"Wheels", "Box_wheels", "UIPointerHand_Wheels", true},
      {"Screws", "Box_screws", "UIPointerHand_Screws", false},
      {"Menu", "Box_level", "UIPointerHand_Level", false},
      {"Mission", "Button_Mission", "UIPointerHand_Mission", true},
      {"Roulette", "Button_Roulette", "UIPointerHand_Roulette", true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.step);
    // Enough models that no main-loop trigger opens something else meanwhile.
    Guided g(std::string(kAfterMerge) + "|GuideStore:1|GuideStore2:1|GuideRun:1|GuideTurbo:1|GuideTurbo2:1|"
                                        "GuideLastBuyed2:1|GuideInsects:1",
             1);
    // The step under test is put back to 0 after start-up, since the shared save already marks
    // some of these steps, and a marked step would send no event.
    g.app().guide[GuideKey(c.step)] = 0;
    // Start-up drew the unreached control faded.
    if (std::string(c.step) == "Store" || std::string(c.step) == "Turbo" || std::string(c.step) == "LastBuyed") {
      // These were reached in the save: fade them as start-up does for a step at 0.
      ManagementApp::DrawFaded(g.Any(c.control), {}, true);
    }
    EXPECT_FALSE(g.Reacts(c.control));
    g.dialogue().GuideViewed(c.step);
    EXPECT_EQ(g.app().Guide(c.step), 1);
    EXPECT_TRUE(g.Reacts(c.control));
    if (c.unfades) {
      EXPECT_FALSE(g.Faded(c.control));
      EXPECT_FALSE(g.Any(c.control)->FindChild("Text_Moto_Level")->active_self());
    }
    Element* hand = g.Any(c.hand);
    ASSERT_TRUE(hand);
    EXPECT_TRUE(ScreenHandShowing(hand));
    EXPECT_EQ(g.Events("Guide" + std::string(c.step)), 1u);
    g.Run(2.2);
    EXPECT_FALSE(ScreenHandShowing(hand)) << "the hand blinks for 2 s";
    // A second look sends nothing, yet brings the control and the hand again.
    ManagementApp::DrawFaded(g.Any(c.control), {}, true);
    g.dialogue().GuideViewed(c.step);
    EXPECT_EQ(g.Events("Guide" + std::string(c.step)), 1u);
    EXPECT_TRUE(g.Reacts(c.control));
    EXPECT_TRUE(ScreenHandShowing(hand));
  }
}

// The kinds of number are part of the check: std::get throws when a value holds another type, so
// level and motos must be sent as whole numbers, merge and videos as doubles. The motos figure is
// the 1 unlocked model given to the save.
TEST(GuideSteps, TheStepEventCarriesThePlayersFigures) {
  Guided g(kAfterMerge, 1);
  g.app().level = 7;
  g.app().merges_done = 12;
  g.app().videos_seen = 3;
  g.dialogue().GuideViewed("Menu");
  auto sent = g.engine().analytics().sent();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().first, "GuideMenu");
  auto& v = sent.back().second;
  EXPECT_EQ(v.size(), 5u);
  EXPECT_EQ(std::get<long long>(v.at("level")), 7);
  EXPECT_EQ(std::get<long long>(v.at("motos")), 1);
  EXPECT_EQ(std::get<double>(v.at("merge")), 12);
  EXPECT_EQ(std::get<double>(v.at("videos")), 3);
  EXPECT_TRUE(v.count("language"));
}

TEST(GuideSteps, GarbageAndMeteorologyReveals) {
  Guided g(std::string(kAfterMerge) + "|GuideStore:1|GuideRun:1|GuideTurbo:1|GuideInsects:1", 1);
  EXPECT_FALSE(g.Shown("garbage"));
  g.dialogue().GuideViewed("Garbage");
  EXPECT_TRUE(g.Shown("garbage"));
  ASSERT_EQ(g.Count("PointerHand(Clone)"), 1u);
  Element* hand = g.engine().FindAllNamed("PointerHand(Clone)")[0];
  EXPECT_EQ(hand->Position(), g.Any("garbage")->Position());
  // 500 is only a time far ahead. The first look at the weather step pulls it to 0, so the weather
  // is due at once; with GuideMeteorology2 set the same call must leave the 500 alone.
  g.app().next_insect = 500;
  g.dialogue().GuideViewed("Meteorology");
  EXPECT_EQ(g.app().next_insect, 0) << "the first weather comes at once";
  g.app().next_insect = 500;
  g.app().guide["GuideMeteorology2"] = 1;
  g.dialogue().GuideViewed("Meteorology");
  EXPECT_EQ(g.app().next_insect, 500);
}

// Steps single frames because the order is the point: a frame opens one dialogue at most, so a
// longer run would show only the last one. Run comes before Turbo, and Turbo before Insects.
TEST(MainLoopTriggers, OneRunTurboOrInsectsDialogueAFrameInOrder) {
  {
    // Three models and no run step: the run dialogue, and the turbo waits.
    // The last-bought bubble is still up when the third model comes.
    Guided g(std::string(kAfterMerge) + "|GuideStore:1|GuideStore2:1|GuideLastBuyed:1", 2);
    guide::ShowDialogue(g.Any("Panel_Dialogue_LastBuyed"), true);
    // The third model is unlocked only after the bubble is up. The single frame must then both
    // open the run dialogue and close the old bubble, and leave the turbo step unmarked though
    // three models are present.
    g.app().unlock_motos = 3;
    g.engine().StepFrames(1);
    EXPECT_TRUE(g.Shown("Panel_Dialogue_Run"));
    EXPECT_EQ(g.ShownDialogues(), 1) << "the last-bought bubble gave way";
    EXPECT_EQ(g.app().Guide("Run"), 1);
    EXPECT_EQ(g.app().Guide("Turbo"), 0);
  }
  {
    // Five models, the run done: the turbo in one frame, the insects in the next.
    Guided g(std::string(kAfterMerge) + "|GuideStore:1|GuideStore2:1|GuideRun:1", 1);
    g.app().unlock_motos = 5;
    g.engine().StepFrames(1);
    EXPECT_EQ(g.app().Guide("Turbo"), 1);
    EXPECT_EQ(g.app().Guide("Insects"), 0);
    EXPECT_TRUE(g.Shown("Panel_Dialogue_Turbo"));
    g.engine().StepFrames(1);
    EXPECT_EQ(g.app().Guide("Insects"), 1);
    EXPECT_TRUE(g.Shown("Panel_Dialogue_Insects"));
    // The timer is set one whole second behind the clock, so it is already due: at a time of 12.4
    // s, for example, it would read 11.
    EXPECT_EQ(g.app().next_insect, static_cast<int>(std::floor(g.engine().clock().time)) - 1)
        << "the first insects come at once";
  }
  {
    // Two models: the store dialogue, then the shop's hand keeps coming while the shop waits.
    Guided g(kAfterMerge, 2);
    g.Run(0.05);
    EXPECT_EQ(g.app().Guide("Store"), 1);
    EXPECT_TRUE(g.Shown("Panel_Dialogue_Store"));
    // The hand blinks for 2 s, so one still showing after 2.5 s has been started again by the main
    // loop.
    g.Run(2.5);
    EXPECT_TRUE(ScreenHandShowing(g.Any("UIPointerHand_Shop")));
  }
}

TEST(MainLoopTriggers, NothingOpensUnderTheNewMotoOrNewLevelPanel) {
  for (const char* panel : {"Panel_NewMoto", "Panel_NewLevel"}) {
    SCOPED_TRACE(panel);
    Guided g(kAfterMerge, 1);
    // The panel is shown before the models are unlocked; the other way round, a frame in between
    // could open a dialogue first.
    g.Any(panel)->SetActive(true);
    g.app().unlock_motos = 5;
    g.Run(0.3);
    EXPECT_EQ(g.app().Guide("Store"), 0);
    EXPECT_EQ(g.app().Guide("Run"), 0);
    g.Any(panel)->SetActive(false);
    g.Run(0.1);
    EXPECT_EQ(g.app().Guide("Store"), 1) << "once it is gone";
  }
}

// Each round shows the new-moto panel, closes it with its button, notes the bubble that opened and
// dismisses it. Six closes are made for five dialogues, so the last must open none. The early
// steps are marked in the save to keep the main loop from adding its own.
TEST(NewMotoTriggers, EachCloseOpensTheNextDialogueOnly) {
  // Ten models, every early step done: Menu, Meteorology, Missions, Roulette, Wheels, one per close.
  Guided g(std::string(kAfterMerge) + "|GuideStore:1|GuideStore2:1|GuideLastBuyed:1|GuideLastBuyed2:1|GuideRun:1|"
                                      "GuideTurbo:1|GuideTurbo2:1|GuideInsects:1|GuideInsects2:1",
           10);
  std::vector<std::string> opened;
  for (int close = 0; close < 6; ++close) {
    g.Any("Panel_NewMoto")->SetActive(true);
    g.Run(0.3);
    EXPECT_FALSE(g.Shown("Canvas_DIALOGUE")) << "the panel makes room";
    ASSERT_TRUE(g.engine().TapElement(g.Any("Button_NewMoto_Cerrar")));
    g.Run(0.5);
    EXPECT_LE(g.ShownDialogues(), 1);
    for (auto& d : g.Any("Canvas_DIALOGUE")->children())
      if (d->active_self()) opened.push_back(d->name.substr(std::string("Panel_Dialogue_").size()));
    g.Dismiss();
  }
  EXPECT_EQ(opened, (std::vector<std::string>{"Menu", "Meteorology", "Missions", "Roulette", "Wheels"}));
  // Steps and bubbles do not always share a name: the bubble is called Missions, while the step it
  // marks is Mission.
  for (const char* step : {"Menu", "Meteorology", "Mission", "Roulette", "Wheels"}) EXPECT_EQ(g.app().Guide(step), 1);
}

// Showing the page layer sets the time scale to 0 and its button sets it back to 1. Run still lets
// real time pass, so an equal clock time after another second proves the pause. The control must
// stay faded until the button is tapped.
TEST(GuidePages, APagePausesTheGameAndItsButtonRevealsAndResumes) {
  Guided g(std::string(kAfterMerge) + "|GuideStore:1|GuideRun:1|GuideTurbo:1|GuideInsects:1", 1);
  Element* page = g.Any("Panel_Guide_Wheels");
  page->SetActive(true);
  page->parent()->SetActive(true);
  g.Run(0.2);
  EXPECT_EQ(g.engine().clock().time_scale, 0);
  double frozen = g.engine().clock().time;
  g.Run(1);
  EXPECT_EQ(g.engine().clock().time, frozen) << "the game stands still under a page";
  EXPECT_TRUE(g.Faded("Box_wheels"));
  ASSERT_TRUE(g.engine().TapElement(g.Any("Button_Guide_Wheels_Ok")));
  EXPECT_EQ(g.app().Guide("Wheels"), 1);
  EXPECT_EQ(g.Events("GuideWheels"), 1u);
  EXPECT_FALSE(g.Shown("Panel_Guide"));
  EXPECT_FALSE(page->active_self()) << "the page goes with its layer";
  EXPECT_EQ(g.engine().clock().time_scale, 1);
  EXPECT_FALSE(g.Faded("Box_wheels"));
  EXPECT_TRUE(g.Reacts("Box_wheels"));
  EXPECT_TRUE(ScreenHandShowing(g.Any("UIPointerHand_Wheels")));
  // GuideHidden leaves without marking.
  g.Any("Panel_Guide_Garbage")->SetActive(true);
  // The scale is read straight after this line, with no frame in between, so the pause must come
  // from the activation itself. GuideHidden must likewise resume at once, and it leaves the step
  // at 0.
  g.Any("Panel_Guide")->SetActive(true);
  EXPECT_EQ(g.engine().clock().time_scale, 0);
  g.pages().GuideHidden();
  EXPECT_EQ(g.engine().clock().time_scale, 1);
  EXPECT_FALSE(g.Shown("Panel_Guide"));
  EXPECT_EQ(g.app().Guide("Garbage"), 0);
}

// The wait counts real time: 4.8 s is too early and 5.2 s is past the five seconds, though the
// garbage page holds the time scale at 0 throughout. One unlocked model keeps the main loop from
// opening the store dialogue, and a store step already done cancels the page.
TEST(GuidePages, TheStorePageComesFiveSecondsLaterEvenWhilePaused) {
  for (bool store_done : {false, true}) {
    SCOPED_TRACE(store_done);
    Guided g(kAfterMerge, 1);
    g.app().guide["GuideStore"] = store_done;
    g.pages().ScheduleOpenStore();
    // Another page holds the game meanwhile.
    g.Any("Panel_Guide_Garbage")->SetActive(true);
    g.Any("Panel_Guide")->SetActive(true);
    g.Run(4.8);
    EXPECT_FALSE(g.Any("Panel_Guide_Store")->active_self());
    g.Run(0.4);
    EXPECT_EQ(g.Any("Panel_Guide_Store")->active_self(), !store_done);
    EXPECT_EQ(g.engine().clock().time_scale, 0);
    if (!store_done) {
      ASSERT_TRUE(g.engine().TapElement(g.Any("Button_Guide_Store_Ok")));
      EXPECT_EQ(g.app().Guide("Store"), 1);
      EXPECT_TRUE(g.Reacts("Button_Shop")) << "the page brings the shop in, ready to use";
      EXPECT_FALSE(g.Faded("Button_Shop"));
      EXPECT_EQ(g.engine().clock().time_scale, 1);
    }
  }
}

// The welcome flag is set by hand after start-up, as the save is already welcomed. At 0 the call
// drops two Moto1 boxes; at 1 it gives nothing, so calling it again later cannot hand out more
// motos.
TEST(GuidePages, RewardMotoGivesTheFirstMotosOnlyBeforeTheWelcome) {
  for (int welcome : {0, 1}) {
    SCOPED_TRACE(welcome);
    Guided g(kAfterMerge, 1);
    g.Run(0.1);
    g.app().guide["GuideWelcome"] = welcome;
    g.pages().RewardMoto();
    g.Run(1.5);
    EXPECT_EQ(g.Models(3), (welcome ? std::vector<std::string>{"", "", ""}
                                    : std::vector<std::string>{"box:Moto1", "box:Moto1", ""}));
  }
}

}  // namespace
}  // namespace motos

namespace motos {
namespace {

// The entry, the thing shown and the step marked are three separate names: the Screws entry shows
// the Turbo bubble and marks Screws5, and Garbage opens a full page instead of a bubble. The table
// has to keep all three.
TEST(GuideList, ATopicReadAgainClosesTheMenuAndShowsItsBubbleOnceMore) {
  struct Case {
    const char* entry;
    const char* shows;
    const char* marks;
  } cases[] = {
      {"Box_Guide_Merge", "Panel_Dialogue_Merge", "Merge5"},
      {"Box_Guide_Screws", "Panel_Dialogue_Turbo", "Screws5"},
      {"Box_Guide_Garbage", "Panel_Guide_Garbage", "Garbage"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.entry);
    Guided g(std::string(kAfterMerge) + "|GuideStore:1|GuideStore2:1|GuideRun:1|GuideTurbo:1|GuideInsects:1|"
                                        "GuideMenu:1",
             1);
    ASSERT_TRUE(g.engine().TapElement(g.Any("Button_Menu")));
    g.Run(0.5);
    ASSERT_TRUE(g.engine().TapElement(g.Any("Button_Menu_Guide")));
    ASSERT_TRUE(g.engine().TapElement(g.Any(c.entry)));
    g.Run(1);
    EXPECT_FALSE(g.Shown("Panel_Menu"));
    EXPECT_TRUE(g.Shown(c.shows));
    EXPECT_EQ(g.app().Guide(c.marks), 1);
    // Pages live on another layer, so the rule of a single open bubble is checked only for the
    // entries that show a dialogue.
    if (std::string(c.shows).rfind("Panel_Dialogue_", 0) == 0) EXPECT_EQ(g.ShownDialogues(), 1);
  }
}

}  // namespace
}  // namespace motos
