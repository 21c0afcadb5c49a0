// What the first merge into a model changes: the unlock, the shop statuses
// its lists set, the boxes, one save and the new-moto panel; and the 42
// models' lists against the start-up correction of saved games.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/inventory.h"
#include "board/management_moto.h"
#include "core/catalogue.h"
#include "platform/log.h"
#include "tests/play/board_play.h"

namespace motos {
namespace {
using test::Board;
using test::BoardSave;

int Status(ManagementApp& app, const std::string& model) { return ValueOr(app.moto_status, model + "Status", -1); }

// A panel of the scene, or a hidden stand-in with the pictures the unlock fills.
Element* PanelOrStandIn(Engine& en, const char* name) {
  if (Element* p = en.FindAmongAll(name)) return p;
  auto panel = std::make_unique<Element>(name);
  panel->is_ui = true;
  for (const char* child : {"Image_OldMoto1", "Image_OldMoto2", "Image_NewMoto"}) {
    auto c = std::make_unique<Element>(child);
    c->is_ui = true;
    c->Add<Image>();
    panel->AddChild(std::move(c));
  }
  panel->SetActive(false);
  return en.Adopt(std::move(panel), en.Find("Canvas"));
}

std::string Sprite(Element* panel, const char* child) { return panel->FindChild(child)->Get<Image>()->sprite; }

TEST(MotoProgress, FirstMergeIntoAModelUnlocksItOnceAndItsPanelWaitsForTheLevelPanel) {
  Board b(BoardSave({"Moto1", "Moto1", "Moto1", "Moto1"}, 4));
  ManagementApp& app = b.app();
  Element* new_moto = PanelOrStandIn(b.engine(), "Panel_NewMoto");
  Element* new_level = PanelOrStandIn(b.engine(), "Panel_NewLevel");
  // At level 1 the level panel waits for the player instead of closing itself.
  // It opens as the merge is let go (its dim takes the touches that follow).
  app.level = 1;
  b.DragSlot(1, Board::Centre(2));
  new_level->SetActive(true);
  const size_t saves = LogCount("setting player prefs");
  b.Run(0.6);
  ASSERT_EQ(Board::RecordOn(2)->real_name, "Moto2");
  EXPECT_EQ(Status(app, "Moto2"), 1) << "its own list shows it in the shop";
  EXPECT_EQ(app.unlock_motos, 2);
  EXPECT_EQ(app.mission_unlock, 1);
  EXPECT_EQ(app.money_box, "Moto2");
  EXPECT_EQ(app.free_box, "Moto1");
  EXPECT_EQ(app.rewarded_box, "Moto1");
  EXPECT_EQ(LogCount("setting player prefs"), saves + 1) << "the unlock is saved at once";
  EXPECT_NE(b.g.Saved("moto").find("Moto2Status:1"), std::string::npos);

  EXPECT_FALSE(new_moto->active_self()) << "the level panel is open";
  b.Run(2);
  EXPECT_FALSE(new_moto->active_self());
  // Selling the new moto before its panel comes does not take the panel away.
  new_level->SetActive(false);
  b.DragSlot(2, b.engine().Find("garbage")->Position());
  EXPECT_EQ(Board::MotoOn(2), nullptr);
  EXPECT_FALSE(new_moto->active_self());
  b.Run(1.05);
  EXPECT_TRUE(new_moto->active_self()) << "within a second of the level panel closing";
  EXPECT_EQ(Sprite(new_moto, "Image_OldMoto1"), "motos/Moto1");
  EXPECT_EQ(Sprite(new_moto, "Image_OldMoto2"), "motos/Moto1");
  EXPECT_EQ(Sprite(new_moto, "Image_NewMoto"), "motos/Moto2");

  // A second Moto2: only the merge effect; nothing changes, nothing is saved.
  new_moto->SetActive(false);
  const size_t saves_before = LogCount("setting player prefs");
  b.DragSlot(3, Board::Centre(4));
  b.Run(0.45);
  ASSERT_EQ(Board::RecordOn(4)->real_name, "Moto2");
  EXPECT_FALSE(b.engine().FindAllNamed("Particle_Moto_Merge(Clone)").empty());
  EXPECT_EQ(app.unlock_motos, 2);
  EXPECT_EQ(Status(app, "Moto2"), 1);
  b.Run(1.5);
  EXPECT_EQ(LogCount("setting player prefs"), saves_before);
  EXPECT_FALSE(new_moto->active_self());
}

TEST(MotoProgress, BeforeTheWelcomeStepAMergeUnlocksNothing) {
  // Started past the show, which would play on this board, then back before the welcome.
  Board b(BoardSave({"Moto1", "Moto1"}, 3, "GuideWelcome:1|GuideRun:1|GuideMerge:1"));
  b.app().GameState::guide["GuideWelcome"] = 0;
  b.DragSlot(1, Board::Centre(2));
  b.Run(0.6);
  ASSERT_EQ(Board::RecordOn(2)->real_name, "Moto2");
  EXPECT_EQ(Status(b.app(), "Moto2"), 0);
  EXPECT_EQ(b.app().unlock_motos, 1);
}

TEST(MotoProgress, AModelInTwoListsKeepsTheLaterStatusAndStrayNamesAreIgnored) {
  Board b(BoardSave({}, 3));
  Element* e = b.engine().Instantiate("Motos/Moto5");
  ASSERT_NE(e, nullptr);
  ManagementMoto& m = *e->Get<ManagementMoto>();
  m.merge_display = "Moto5,Moto4";
  m.merge_money = "Moto3,Moto4";
  m.merge_video = "Moto3";
  m.merge_screws = "Moto4,Moto99,,moto2";
  m.ProgressAtMerge("motos/Moto4");
  ManagementApp& app = b.app();
  EXPECT_EQ(Status(app, "Moto5"), 1);
  EXPECT_EQ(Status(app, "Moto3"), 3);
  EXPECT_EQ(Status(app, "Moto4"), 4);
  EXPECT_EQ(app.video_moto, "Moto3");
  EXPECT_EQ(app.moto_status.count("Moto99Status"), 0u);
  EXPECT_EQ(app.moto_status.count("Status"), 0u);
  EXPECT_EQ(app.moto_status.count("moto2Status"), 0u);
}

// Unlocking the models one after another, as merges do: each model takes a
// status of its own, names no model above it, offers a single model by video,
// and for Moto18 to Moto28 leaves exactly the boxes and statuses that start-up
// restores for a save whose highest model it is.
TEST(ModelTable, UnlockListsAgreeWithTheStartUpCorrection) {
  Board b(BoardSave({}, 3));
  ManagementApp& app = b.app();
  for (int n = 2; n <= kMotoModels; ++n) {
    const std::string model = MotoName(n);
    ASSERT_EQ(Status(app, model), 0) << model << " was shown before it was reached";
    Element* e = b.engine().Instantiate("Motos/" + model);
    ASSERT_NE(e, nullptr) << model;
    ManagementMoto& m = *e->Get<ManagementMoto>();
    EXPECT_EQ(m.real_name, model);
    EXPECT_DOUBLE_EQ(m.progress_value, std::ldexp(1.0, n - 1)) << model << ": two make the next";
    EXPECT_TRUE(m.merge_video.empty() || MotoNumber(m.merge_video) != 0) << model << ": " << m.merge_video;
    m.ProgressAtMerge(MotoPicture(MotoName(n - 1)));
    E().Destroy(e);
    EXPECT_NE(Status(app, model), 0) << model << " would unlock again at every merge";
    for (int above = n + 1; above <= kMotoModels; ++above)
      EXPECT_EQ(Status(app, MotoName(above)), 0) << model << " shows " << MotoName(above);

    const UnlockCorrection* row = FindUnlockCorrection(model);
    if (!row) continue;
    SCOPED_TRACE(model);
    EXPECT_EQ(app.free_box, row->free_box);
    EXPECT_EQ(app.rewarded_box, row->rewarded_box);
    for (auto s : row->status1) EXPECT_EQ(Status(app, std::string(s)), 1) << s;
    for (auto s : row->status2) {
      if (s.empty()) continue;
      EXPECT_EQ(Status(app, std::string(s)), 2) << s;
    }
    EXPECT_EQ(Status(app, std::string(row->status3)), 3) << row->status3;
    EXPECT_EQ(Status(app, std::string(row->status4)), 4) << row->status4;
    EXPECT_EQ(app.video_moto, row->status3);
  }
  EXPECT_EQ(app.unlock_motos, kMotoModels);
}

}  // namespace
}  // namespace motos
