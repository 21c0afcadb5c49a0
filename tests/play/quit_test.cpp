// What a quit keeps: a box paid for (or given) but still falling comes back
// at the next start, charged once; laps, sales and the offline bonus still
// pending on the board are in the balance the save holds.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "board/management_box.h"
#include "core/box_queue_text.h"
#include "core/saved_game.h"
#include "core/wall_clock.h"
#include "tests/play/shop_play.h"

namespace motos {
namespace {
using test::Board;
using test::Shop;

// The six stored keys, as the next start of the app finds them.
std::map<std::string, std::string> Stored(test::GameHarness& g) {
  std::map<std::string, std::string> saved;
  for (const char* key : kSavedTextKeys) saved[key] = g.Saved(key);
  saved[kBoxQueueKey] = g.Saved(kBoxQueueKey);
  return saved;
}

std::vector<ManagementBox*> BoxesOf(Board& b) {
  std::vector<ManagementBox*> out;
  b.engine().scene()->Walk([&](Element* e) {
    if (auto* mb = e->Get<ManagementBox>(); mb && !e->destroyed()) out.push_back(mb);
  });
  return out;
}

// Every moto of a model the player has: on a slot, in a box, or waiting for a slot.
int Owned(Board& b, const std::string& model) {
  int n = 0;
  for (auto& [id, ref] : Inventory::Wide().motos)
    if (auto* mm = Inventory::RecordOf(ref.Get()); mm && mm->real_name == model) ++n;
  for (ManagementBox* mb : BoxesOf(b))
    if (mb->moto_name == model) ++n;
  for (auto& r : b.inv().box_queue)
    if (r.moto_name == model) ++n;
  return n;
}

bool AnyFalling(Board& b) {
  for (ManagementBox* mb : BoxesOf(b))
    if (!mb->landed) return true;
  return false;
}

// One "Key:value" entry of a saved text.
std::string Entry(const std::string& text, const std::string& key) {
  std::string find = key + ":";
  size_t at = text.rfind("|" + find, std::string::npos);
  if (text.rfind(find, 0) == 0) at = 0;
  else if (at != std::string::npos) ++at;
  if (at == std::string::npos) return "<none>";
  size_t end = text.find('|', at);
  return text.substr(at + find.size(), end == std::string::npos ? std::string::npos : end - at - find.size());
}

struct Purchase {
  const char* what;
  const char* model;
  // Buys (or is given) the moto on an empty board; the box starts to fall.
  std::function<void(Shop&)> buy;
  // The saved entries that show the price was paid once, and their values.
  std::map<std::string, std::string> paid_once;
};

const std::vector<Purchase>& Purchases() {
  static const std::vector<Purchase> kCases = {
      {"with money in the shop", "Moto1",
       [](Shop& s) {
         s.Open();
         ASSERT_TRUE(s.Tap("buy_Moto1"));
       },
       {{"MoneySave", "700"}, {"MoneySaveK", "19"}, {"Moto1Price", "336"}}},
      {"with screws in the shop", "Moto2",
       [](Shop& s) {
         s.Open();
         ASSERT_TRUE(s.Tap("buy_Moto2"));
       },
       {{"ScrewsSave", "94"}, {"MoneySaveK", "20"}}},
      {"as a rewarded box", "Moto1",
       [](Shop& s) { ASSERT_TRUE(s.inv().Allocate("Moto1", "Box3", "", 0, true, false)); },
       {{"MoneySaveK", "20"}, {"Moto1Price", "300"}}},
  };
  return kCases;
}

std::map<std::string, std::string> EmptyBoard() {
  auto save = test::BoardSave({}, 3, test::ShopGuide("|ScrewsSave:100"));
  save["moto"] = "Moto2Status:4";
  return save;
}

std::string SavedValue(const std::map<std::string, std::string>& saved, const std::string& key) {
  for (const char* text : {"money", "moto", "others"}) {
    std::string v = Entry(saved.at(text), key);
    if (v != "<none>") return v;
  }
  return "<none>";
}

// The motos of a model a save holds: on its slots and in its box queue.
int SavedCount(const std::map<std::string, std::string>& saved, const std::string& model) {
  int n = 0;
  for (int slot = 1; slot <= 15; ++slot) n += Entry(saved.at("slot"), SlotKey(slot, "Moto")) == model;
  std::vector<BoxRequest> queue;
  ReadBoxQueueText(saved.at(kBoxQueueKey), queue);
  for (auto& r : queue) n += r.moto_name == model;
  return n;
}

TEST(QuitDuringAFall, TheBoxComesBackAtTheNextStartAndIsPaidOnceWhateverTheFrame) {
  for (const Purchase& p : Purchases()) {
    SCOPED_TRACE(p.what);
    // The quit's save at every frame of the fall, the landing one and the one
    // after: what the store holds when the game ends at that frame (a quit
    // ends the game right after this save).
    std::vector<std::map<std::string, std::string>> at_frame;
    {
      Shop s(EmptyBoard());
      p.buy(s);
      if (HasFatalFailure()) return;
      ASSERT_TRUE(AnyFalling(s));
      int after_landing = -1;
      while (after_landing < 1 && at_frame.size() < 600) {
        s.app().OnApplicationQuit();
        at_frame.push_back(Stored(s.g));
        s.engine().StepFrames(1);
        if (after_landing >= 0 || !AnyFalling(s)) ++after_landing;
      }
    }
    const int fall_frames = static_cast<int>(at_frame.size()) - 2;
    ASSERT_GT(fall_frames, 10) << "the box fell for a while";
    ASSERT_LT(fall_frames, 590);
    for (int frame = 0; frame < static_cast<int>(at_frame.size()); ++frame) {
      SCOPED_TRACE("quit " + std::to_string(frame) + " frames into the fall of " + std::to_string(fall_frames));
      std::map<std::string, std::string>& saved = at_frame[frame];
      for (auto& [key, value] : p.paid_once) EXPECT_EQ(SavedValue(saved, key), value) << key;
      EXPECT_EQ(SavedCount(saved, p.model), 1) << saved["slot"].substr(0, 80) << " / " << saved[kBoxQueueKey];
      // The next start, at a few of the frames: the box drops again, and only once.
      const bool sampled = frame <= 1 || frame == fall_frames / 2 || frame >= fall_frames - 1;
      if (!sampled) continue;
      Board next(saved);
      next.Run(4);  // the queue's pass and the fall
      EXPECT_EQ(Owned(next, p.model), 1);
      EXPECT_TRUE(next.inv().box_queue.empty());
      EXPECT_FALSE(AnyFalling(next));
      // The next save still holds what was paid, and charges nothing again.
      next.app().OnApplicationQuit();
      std::map<std::string, std::string> again = Stored(next.g);
      for (auto& [key, value] : p.paid_once) EXPECT_EQ(SavedValue(again, key), value) << key << " after the restart";
      if (HasFailure()) return;
    }
  }
}

// The units a saved money text holds in its first three groups.
double SavedUnits(const std::string& money, const std::string& prefix = "MoneySave") {
  double units = 0, scale = 1;
  for (const char* letter : {"", "K", "M"}) {
    units += std::stod(Entry(money, prefix + letter)) * scale;
    scale *= 1000;
  }
  return units;
}

double PendingUnits(Inventory& inv) {
  double units = 0;
  for (auto& [letter, v] : inv.money_letters) {
    double scale = letter.empty() ? 1 : letter == "K" ? 1e3 : letter == "M" ? 1e6 : -1;
    EXPECT_GT(scale, 0) << "pending money in " << letter;
    units += v * scale;
  }
  return units;
}

const UtcTime kNow = std::chrono::sys_days{std::chrono::year{2025} / std::chrono::June / 14} + std::chrono::hours{18};

struct HeldClock {
  HeldClock() { SetWallClock([] { return kNow; }); }
  ~HeldClock() { SetWallClock(nullptr); }
};

TEST(QuitWithMoneyPending, TheSaveHoldsTheBalanceWithEveryLapSaleAndBonusPaidIn) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> save;
    // Earns something that waits in the pending money; the test then quits at once.
    std::function<void(Board&)> earn;
    double earned;  // units, as the save should hold them on top of 20 K
    bool pause;     // the app sent to the background instead of quitting
  };
  HeldClock clock;
  const std::string guide = std::string(test::kBoardGuide) + "|GuideInsects:1|GuideMenu:1";
  const std::string away = "|TotalMinutes:" + std::to_string(SaveMinuteCount(kNow - std::chrono::minutes{30}));
  auto riding = [&](const std::string& more) {
    auto save = test::BoardSave({"Moto7"}, 3, guide + more);
    save["slot"] += "|" + SlotKey(1, "MotoRunning") + ":1";
    return save;
  };
  auto until_lap_paid = [](Board& b) {
    for (int i = 0; i < 60 * 60 && b.inv().money_letters.empty(); ++i) b.engine().StepFrames(1);
  };
  const Case cases[] = {
      // A Moto7 pays 1.4 K a lap (the first entry into the end line is free).
      {"a lap, then a quit", riding(""), until_lap_paid, 1400, false},
      {"a lap, then the app paused", riding(""), until_lap_paid, 1400, true},
      {"a sale of a Moto7 at 2.4 s, then a quit", test::BoardSave({"Moto7"}, 3, guide),
       [](Board& b) {
         b.Run(2.3);
         b.DragSlot(1, b.engine().Find("garbage")->Position());
       },
       1400, false},
      // 30 minutes away with a Moto7 riding: 1.4 K x 30.
      {"the offline bonus collected, then a quit", riding(away),
       [](Board& b) {
         ASSERT_TRUE(b.engine().Find("Panel_Bonification"));
         ASSERT_TRUE(b.engine().TapElement(b.engine().Find("Button_Bonification_Collect")));
         b.engine().StepFrames(1);
       },
       42000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> saved;
    {
      Board b(c.save);
      const double balance = SavedUnits(SetPrefsMoney(Program()));
      c.earn(b);
      if (HasFatalFailure()) return;
      // What was earned waits on the board, or was paid in by a save on the way (the bonus panel's).
      EXPECT_NEAR(PendingUnits(b.inv()) + SavedUnits(SetPrefsMoney(Program())) - balance, c.earned, 0.01);
      if (c.pause) {
        b.app().OnApplicationPause(true);
      } else {
        b.app().OnApplicationQuit();
      }
      EXPECT_TRUE(b.inv().money_letters.empty());
      saved = Stored(b.g);
      EXPECT_DOUBLE_EQ(SavedUnits(saved["money"]), balance + c.earned);
      // The pay goes into the total earned as well.
      EXPECT_DOUBLE_EQ(SavedUnits(saved["money"], "MoneySaveTotal"), 20000 + c.earned);
    }
    // And the next start shows it.
    Board next(saved);
    EXPECT_DOUBLE_EQ(SavedUnits(SetPrefsMoney(Program())), 20000 + c.earned);
  }
}

}  // namespace
}  // namespace motos
