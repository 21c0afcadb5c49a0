// The scripted first ride (data/demo/first_ride.txt) played headless on the real scene.
#include <gtest/gtest.h>

#include "board/movement.h"
#include "board/start_line.h"
#include "platform/input_script.h"
#include "platform/log.h"
#include "tests/play/play_support.h"

namespace motos {
namespace {

TEST(FirstRide, ANewGameFollowsTheTutorialUntilAMoto2Rides) {
  test::GameHarness g;
  std::string err;
  auto script = InputScript::Load(g.engine().DataPath("demo/first_ride.txt"), &err);
  ASSERT_TRUE(script) << err;
  g.engine().SetInputScript(std::make_unique<InputScript>(std::move(*script)));
  g.Start();
  double unlocked_at = -1;
  // The introduction plays first; the script waits it out.
  while (g.engine().clock().realtime < 76 && !g.engine().quitting()) {
    g.Run(0.05);
    if (unlocked_at < 0 && g.app().unlock_motos == 2) unlocked_at = g.engine().clock().realtime;
  }
  ASSERT_FALSE(g.engine().quitting()) << g.engine().input_script()->error();
  ASSERT_GT(unlocked_at, 45) << "the merge, after the show, made a new model";
  RecordProperty("seconds_to_first_new_model", std::to_string(unlocked_at));
  std::printf("first new model after %.2f s, the introduction included\n", unlocked_at);
  EXPECT_EQ(g.app().moto_status["Moto2Status"] != 0, true);
  int riders = 0;
  g.engine().scene()->Walk([&](Element* e) {
    if (auto* m = e->Get<Movement>(); m && m->enabled() && e->ActiveInHierarchy()) ++riders;
  });
  EXPECT_EQ(riders, 1);
  EXPECT_EQ(g.app().unlock_motos, 3) << "riding comes in with the third model";
  EXPECT_EQ(g.app().slot_moto[SlotKey(3, "Moto")], "Moto2");
  EXPECT_EQ(g.app().slot_moto_running[SlotKey(3, "MotoRunning")], 1) << "the rider is a Moto2";
  auto* line = g.engine().Find("start_line")->Get<StartLine>();
  EXPECT_EQ(line->running_motos, 1);
  // The unlock refreshed a shop list that had never opened: it waits for its start, quietly.
  EXPECT_EQ(LogCount("no entry prototype"), 0u);
  // The unlock was saved at once.
  EXPECT_NE(g.Saved("moto").find("Moto2Status:"), std::string::npos);
}

}  // namespace
}  // namespace motos
