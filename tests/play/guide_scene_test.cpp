// The tutorial's dialogues and pages as a player sees them: each shows its
// text in the player's language, fits the screen and draws.
// With MOTOS_GUIDE_SHOTS=DIR set, each is also written there as a PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/sdl/sdl_backend.h"
#include "services/localization.h"
#include "tests/play/board_play.h"

namespace motos {
namespace {

using test::Board;
using test::BoardSave;

const char* kTopics[] = {"Merge", "Run",    "Sprint",   "Store",    "LastBuyed", "Turbo",
                         "Insects", "Menu", "Meteorology", "Missions", "Roulette", "Wheels"};
const char* kPages[] = {"Store", "Wheels", "Garbage"};

// Every text under `root` that shows: none may still read as a text key.
void ExpectTranslated(Element* root) {
  std::function<void(Element*)> walk = [&](Element* e) {
    if (auto* t = e->Get<Text>()) EXPECT_EQ(t->text.rfind("guide_", 0), std::string::npos) << e->name << ": " << t->text;
    for (auto& c : e->children()) walk(c.get());
  };
  walk(root);
}

// Every shown control under `root` lies on the reference screen.
void ExpectOnScreen(Engine& e, Element* root) {
  std::function<void(Element*)> walk = [&](Element* x) {
    if (!x->active_self()) return;
    if (x->Get<Button>() || x->Get<Text>()) {
      Rect r = x->ScreenRect();
      EXPECT_GE(r.cx - r.hw, -1) << x->name;
      EXPECT_LE(r.cx + r.hw, e.screen_w() + 1) << x->name;
      EXPECT_GE(r.cy - r.hh, -1) << x->name;
      EXPECT_LE(r.cy + r.hh, e.screen_h() + 1) << x->name;
    }
    for (auto& c : x->children()) walk(c.get());
  };
  walk(root);
}

void Shoot(Engine& e, const std::string& name) {
  const char* dir = std::getenv("MOTOS_GUIDE_SHOTS");
  std::filesystem::path out = dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
  std::string err;
  EXPECT_TRUE(RenderScreenshot(e, (out / (name + ".png")).string(), &err)) << err;
}

TEST(GuideScene, EveryDialogueShowsItsTextOnTheScreen) {
  for (const char* topic : kTopics) {
    SCOPED_TRACE(topic);
    // A board in play under the dialogue.
    Board b(BoardSave({"Moto2", "Moto1"}, 3, "GuideWelcome:1|GuideMerge:1|GuideRun:1|GuideStore:1|GuideStore2:1"));
    Element* d = b.engine().FindAmongAll(std::string("Panel_Dialogue_") + topic);
    ASSERT_TRUE(d);
    d->SetActive(true);
    d->parent()->SetActive(true);
    b.Run(0.3);
    ExpectTranslated(d);
    ExpectOnScreen(b.engine(), d);
    Element* ok = d->FindChild(std::string("Button_Dialogue_") + topic + "_Ok");
    ASSERT_TRUE(ok);
    // Its button closes it; the board stays playable under the rest of it.
    EXPECT_EQ(b.engine().PickUi(b.Screen({0, -1.2f, 0})), nullptr);
    Shoot(b.engine(), std::string("dialogue_") + topic);
    ASSERT_TRUE(b.engine().TapElement(ok));
    EXPECT_FALSE(d->active_self());
    EXPECT_FALSE(d->parent()->active_self());
  }
}

TEST(GuideScene, EveryGuidePageShowsItsTextOverTheStoppedGame) {
  for (const char* step : kPages) {
    SCOPED_TRACE(step);
    Board b(BoardSave({"Moto2", "Moto1"}, 3, "GuideWelcome:1|GuideMerge:1|GuideRun:1"));
    Element* page = b.engine().FindAmongAll(std::string("Panel_Guide_") + step);
    ASSERT_TRUE(page);
    page->SetActive(true);
    page->parent()->SetActive(true);
    b.Run(0.3);
    // Only this page shows on its layer.
    for (auto& other : page->parent()->children()) EXPECT_EQ(other->active_self(), other.get() == page) << other->name;
    ExpectTranslated(page);
    ExpectOnScreen(b.engine(), page);
    // The overlay takes the touches meant for the board.
    EXPECT_NE(b.engine().PickUi(b.Screen(Board::Centre(1))), nullptr);
    Shoot(b.engine(), std::string("page_") + step);
  }
}

TEST(GuideScene, NewGameMainScreenShowsTheLockedControls) {
  Board b(std::map<std::string, std::string>{});
  ASSERT_TRUE(test::PlayIntroduction(b.g));
  b.Run(2);
  Shoot(b.engine(), "new_game");
  EXPECT_TRUE(b.engine().FindAmongAll("Panel_Dialogue_Merge")->ActiveInHierarchy());
}

}  // namespace
}  // namespace motos
