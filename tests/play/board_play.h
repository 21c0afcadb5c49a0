// A game on a board laid out by the test: saved texts naming the motos on the
// slots, and the player's finger on the world.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "board/inventory.h"
#include "board/management_moto.h"
#include "core/management_app.h"
#include "platform/physics.h"
#include "tests/play/play_support.h"

namespace motos::test {

// Past the introduction, with the merge, run, sprint and trash steps done, so
// start-up drops no tutorial boxes and the trash is out.
inline const char* kBoardGuide = "GuideWelcome:1|GuideRun:1|GuideMerge:1|GuideSprint:1|GuideGarbage:1";

// The slot text: `unlocked` open slots; models[i] stands on slot i + 1 ("" for none).
inline std::string SlotText(const std::vector<std::string>& models, int unlocked) {
  std::string s;
  for (int n = 1; n <= 15; ++n) {
    if (!s.empty()) s += "|";
    s += SlotKey(n, "Status") + ":" + (n <= unlocked ? "1" : "0");
    if (n <= static_cast<int>(models.size())) s += "|" + SlotKey(n, "Moto") + ":" + models[n - 1];
  }
  return s;
}

inline std::map<std::string, std::string> BoardSave(const std::vector<std::string>& models, int unlocked,
                                                    const std::string& others = kBoardGuide) {
  return {{"slot", SlotText(models, unlocked)}, {"others", others}};
}

struct Board {
  explicit Board(std::map<std::string, std::string> save, EngineOptions opts = {}) : g(std::move(save), opts) {
    g.Start();
  }
  // A board whose "box:" + model entries are resting boxes: they are dropped
  // in slot order, each onto the lowest free slot, so place them after motos.
  Board(const std::vector<std::string>& models, int unlocked, const std::string& others = kBoardGuide,
        EngineOptions opts = {})
      : Board(Save(models, unlocked, others), opts) {
    bool boxes = false;
    for (auto& m : models)
      if (m.rfind("box:", 0) == 0) {
        inv().Allocate(m.substr(4), "Box1", "", 0, false, false);
        boxes = true;
      }
    if (boxes) Run(1.5);
  }
  static std::map<std::string, std::string> Save(std::vector<std::string> models, int unlocked,
                                                 const std::string& others) {
    for (auto& m : models)
      if (m.rfind("box:", 0) == 0) m.clear();
    return BoardSave(models, unlocked, others);
  }

  Engine& engine() { return g.engine(); }
  ManagementApp& app() { return g.app(); }
  Inventory& inv() { return *FindInventory(); }
  void Run(double seconds) { g.Run(seconds); }

  static SlotRecord& Rec(int n) { return *Inventory::Slot(n); }
  static Vec3 Centre(int n) {
    return {static_cast<float>(Rec(n)["slot_x"]), static_cast<float>(Rec(n)["slot_y"]), 0};
  }
  static Element* MotoOn(int n) { return Inventory::MotoById(static_cast<uint64_t>(Rec(n)["moto_id"])); }
  static ManagementMoto* RecordOn(int n) { return Inventory::RecordOf(MotoOn(n)); }
  std::string SavedModel(int n) { return ValueOr(app().slot_moto, SlotKey(n, "Moto"), std::string()); }

  // What the player sees on each of the first `count` slots: the model of the
  // moto standing on it ("" for none, "box:" + model for a resting box),
  // after checking the records agree.
  std::vector<std::string> Models(int count) {
    std::vector<std::string> out;
    for (int n = 1; n <= count; ++n) {
      if (Rec(n)["box"] == 1) {
        EXPECT_EQ(MotoOn(n), nullptr) << "slot " << n;
        out.push_back("box:" + SavedModel(n));
        continue;
      }
      ManagementMoto* mm = RecordOn(n);
      std::string seen = mm ? mm->real_name : "";
      if (mm) {
        EXPECT_EQ(mm->slot_occupied, n) << "slot " << n;
        EXPECT_EQ(mm->element()->Position(), Centre(n)) << "slot " << n;
      }
      EXPECT_EQ(SavedModel(n), seen) << "slot " << n;
      out.push_back(seen);
    }
    return out;
  }

  Vec2 Screen(Vec3 world) { return engine().WorldToScreen(world); }

  // Press on `from`, move the finger in a few steps to `to`, lift it there.
  void Drag(Vec3 from, Vec3 to) {
    engine().PushInput({InputEvent::FingerDown, 0, Screen(from)});
    engine().StepFrames(1);
    for (int i = 1; i <= 4; ++i) {
      engine().PushInput({InputEvent::FingerMove, 0, Screen(Lerp(from, to, i / 4.f))});
      engine().StepFrames(1);
    }
    engine().PushInput({InputEvent::FingerUp, 0, Screen(to)});
    engine().StepFrames(1);
  }
  void DragSlot(int from, Vec3 to) { Drag(Centre(from), to); }

  void Tap(Vec3 world) {
    engine().PushInput({InputEvent::FingerDown, 0, Screen(world)});
    engine().StepFrames(1);
    engine().PushInput({InputEvent::FingerUp, 0, Screen(world)});
    engine().StepFrames(1);
  }

  // Every element of that name in the scene, hidden ones included.
  size_t Count(const std::string& name) { return engine().FindAllNamed(name).size(); }

  GameHarness g;
};

// Runs frames until the game scene is running again after a restart.
inline void UntilGameScene(Board& b) {
  for (int i = 0; i < 600; ++i) {
    b.engine().StepFrames(1);
    if (b.engine().scene()->name() == "GameScene" && FindInventory()) {
      b.engine().StepFrames(2);
      return;
    }
  }
  FAIL() << "the game scene did not come back";
}

}  // namespace motos::test
