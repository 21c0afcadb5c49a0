// What the player sees of a saved game that could not be read and of a save
// that found no room on the disk, in the real scene.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>

#include "core/game_store.h"
#include "core/management_app.h"
#include "platform/log.h"
#include "tests/play/board_play.h"
#include "tests/play/play_support.h"

namespace motos {
namespace {
namespace fs = std::filesystem;

void SpoilText(const fs::path& store, const char* key) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(store.string().c_str(), &db), SQLITE_OK);
  const std::string sql = std::string("UPDATE prefs SET sealed = zeroblob(40) WHERE key = '") + key + "'";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

std::string Shown(test::GameHarness& g, const char* panel, const char* child) {
  Element* p = g.engine().Find(panel);
  if (!p) return "<not shown>";
  Element* c = p->FindChild(child);
  return c && c->Get<Text>() ? c->Get<Text>()->text : "<no text>";
}

TEST(SaveProblem, AStoreThatCannotBeReadIsKeptAsideAndThePlayerToldOnceInTheirLanguage) {
  for (const char* language : {"en_GB.UTF-8", "de_DE.UTF-8"}) {
    SCOPED_TRACE(language);
    EngineOptions opts;
    opts.device.language = language;
    test::GameHarness g(test::NewGameSave(), opts);
    GameStore().Close();
    SpoilText(g.dir / kStoreFileName, "money");
    BeforeFirstSceneLoaded(g.dir.string());  // the game's start on the damaged store
    g.Start();
    g.Run(0.5);
    const std::string kept = GameStoreOpened().moved_aside;
    ASSERT_NE(kept.find("motos.db.damaged-"), std::string::npos);
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_EQ(Shown(g, "Panel_SaveDamaged", "Image_Panel/Text_Reason"),
              fs::path(kept).filename().string() + "\n(" + g.dir.string() + ")");
    EXPECT_EQ(Shown(g, "Panel_SaveDamaged", "Image_Panel/Text_Message"),
              std::string(language)[0] == 'd' ? "Dein Spielstand konnte nicht gelesen werden. Er wurde aufbewahrt als:"
                                               : "Your saved game could not be read. It was kept as:");
    EXPECT_EQ(LogCount("shown to the player: your saved game could not be read; it was kept as " + kept), 1u);
    // Closed, and not shown again by a restart of the same run.
    ASSERT_TRUE(g.engine().TapElement(g.engine().Find("Button_SaveDamaged_Ok")));
    g.Run(1);
    EXPECT_EQ(g.engine().Find("Panel_SaveDamaged"), nullptr);
    g.app().RestartGame(false);
    for (int i = 0; i < 300 && !(g.engine().scene()->name() == "GameScene" && FindManagementApp()); ++i) g.Run(1.0 / 60);
    g.Run(0.5);
    EXPECT_EQ(g.engine().Find("Panel_SaveDamaged"), nullptr);
    EXPECT_EQ(LogCount("shown to the player: your saved game could not be read"), 1u);
  }
}

TEST(SaveProblem, ASaveWithoutRoomIsShownWithItsReasonAndWrittenOnceThereIsRoom) {
  test::GameHarness g(test::NewGameSave());
  g.Start();
  g.Run(0.5);
  GameStore().LimitPagesForTest(1);  // the file may not grow: the disk is full
  g.app().screws_save = 321;
  g.app().SetPlayerPrefData();
  EXPECT_TRUE(LogContains("player prefs could not be saved to disk; the previous save is kept"));
  EXPECT_NE(Shown(g, "Panel_SaveProblem", "Image_Panel/Text_Reason").find("is full"), std::string::npos)
      << Shown(g, "Panel_SaveProblem", "Image_Panel/Text_Reason");
  g.Run(12);
  EXPECT_FALSE(LogContains("there is room again"));  // still full: tried, and kept
  GameStore().LimitPagesForTest(1 << 30);  // room again
  g.Run(11);
  EXPECT_TRUE(LogContains("player prefs saved to disk: there is room again"));
  EXPECT_EQ(g.engine().Find("Panel_SaveProblem"), nullptr) << "the notice goes with the problem";
  EXPECT_NE(g.Saved("others").find("|ScrewsSave:321|"), std::string::npos);
  // On disk, not only in the store's memory.
  GameStore().Close();
  OpenGameStore(g.dir.string());
  EXPECT_NE(GameStore().GetString("others").find("|ScrewsSave:321|"), std::string::npos);
}

}  // namespace
}  // namespace motos
