// A new player led through the tutorial by touches alone, from the first two
// boxes to the first insects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/inventory.h"
#include "board/management_moto.h"
#include "board/movement.h"
#include "ui/panel_controls.h"
#include "core/letter_money.h"
#include "platform/analytics.h"
#include "tests/play/play_support.h"

namespace motos {
namespace {

struct NewPlayer {
  // A first start: the show, then the board it hands over.
  NewPlayer() {
    g.Start();
    EXPECT_TRUE(test::PlayIntroduction(g));
  }

  Engine& engine() { return g.engine(); }
  ManagementApp& app() { return g.app(); }
  void Run(double seconds) { g.Run(seconds); }

  static Vec3 Slot(int n) {
    SlotRecord& r = *Inventory::Slot(n);
    return {static_cast<float>(r["slot_x"]), static_cast<float>(r["slot_y"]), 0};
  }
  static std::string ModelOn(int n) {
    SlotRecord& r = *Inventory::Slot(n);
    auto* mm = Inventory::RecordOf(Inventory::MotoById(static_cast<uint64_t>(r["moto_id"])));
    return r["box"] == 1 ? "box" : mm ? mm->real_name : "";
  }
  // The first open slots holding this model (or "box", or "" for free ones).
  std::vector<int> SlotsWith(const std::string& model) {
    std::vector<int> out;
    for (int n = 1; n <= 15; ++n)
      if ((*Inventory::Slot(n))["active"] == 1 && ModelOn(n) == model) out.push_back(n);
    return out;
  }

  void Finger(InputEvent::Kind kind, Vec2 at) {
    engine().PushInput({kind, 0, at});
    engine().StepFrames(1);
  }
  void TapAt(Vec2 screen) {
    Finger(InputEvent::FingerDown, screen);
    Finger(InputEvent::FingerUp, screen);
    Run(0.1);
  }
  // A finger on a shown screen control, as the player sees it.
  bool Tap(const std::string& name) { return Tap(engine().Find(name), name); }
  bool Tap(Element* e, const std::string& name) {
    if (!e || !e->ActiveInHierarchy()) {
      ADD_FAILURE() << name << " is not on the screen";
      return false;
    }
    Rect r = e->ScreenRect();
    TapAt({r.cx, r.cy});
    return true;
  }
  void TapWorld(Vec3 world) { TapAt(engine().WorldToScreen(world)); }
  void Drag(Vec3 from, Vec3 to) {
    Vec2 a = engine().WorldToScreen(from), b = engine().WorldToScreen(to);
    Finger(InputEvent::FingerDown, a);
    for (int i = 1; i <= 6; ++i) Finger(InputEvent::FingerMove, a + (b - a) * (i / 6.f));
    Finger(InputEvent::FingerUp, b);
    Run(0.1);
  }
  // Opens every resting box on the board.
  void OpenBoxes() {
    Run(1.5);
    for (int n : SlotsWith("box")) TapWorld(Slot(n));
    Run(0.3);
  }
  // Merges two equal motos of that model; false when there is no pair.
  bool MergePair(const std::string& model) {
    auto on = SlotsWith(model);
    if (on.size() < 2) return false;
    Drag(Slot(on[0]), Slot(on[1]));
    Run(1.5);
    return true;
  }
  // Merges the best pair on the board.
  bool MergeAny() {
    for (int m = 42; m >= 1; --m)
      if (MergePair("Moto" + std::to_string(m))) return true;
    return false;
  }
  // Closes whatever celebration panel a merge or a level brought.
  void CloseCelebrations() {
    for (int i = 0; i < 4; ++i) {
      Run(0.6);
      if (ManagementApp::PanelShown("Panel_NewLevel")) Tap("Button_NewLevel_Cerrar");
      else if (ManagementApp::PanelShown("Panel_NewMoto")) Tap("Button_NewMoto_Cerrar");
    }
    Run(0.6);
  }
  bool Shown(const std::string& name) {
    Element* e = engine().FindAmongAll(name);
    return e && e->ActiveInHierarchy();
  }
  bool Reacts(const std::string& name) {
    Element* e = engine().FindAmongAll(name);
    auto* b = e ? e->Get<Button>() : nullptr;
    return b && b->interactable;
  }
  bool HandShowing(const std::string& name) { return ScreenHandShowing(engine().FindAmongAll(name)); }
  // The tutorial's analytics events, in the order sent.
  std::vector<std::string> GuideEvents() {
    std::vector<std::string> out;
    for (auto& [name, values] : engine().analytics().sent())
      if (name.rfind("Guide", 0) == 0) out.push_back(name.substr(5));
    return out;
  }
  std::string Flags() {
    app().SetPlayerPrefData();
    return g.Saved("others");
  }

  test::GameHarness g;
};

bool Has(const std::string& saved, const std::string& entry) { return saved.find("|" + entry + "|") != std::string::npos; }

TEST(Tutorial, NewPlayerIsLedFromTheFirstBoxesToTheInsects) {
  NewPlayer p;
  // A new game: welcomed, two boxes, and the shop, last bought and turbo faded.
  EXPECT_EQ(p.app().Guide("Welcome"), 1);
  EXPECT_FALSE(p.Reacts("Button_Shop"));
  // Its price check every 3 s sets its button; the show ran for longer, so the fading tells.
  EXPECT_TRUE(IsFadedMaterial(p.engine().FindAmongAll("Button_LastBuyed")->Get<Image>()->material));
  EXPECT_FALSE(p.Reacts("Button_Turbo"));
  EXPECT_TRUE(p.engine().FindAmongAll("Button_Shop")->FindChild("Text_Moto_Level")->active_self());
  EXPECT_FALSE(p.Shown("garbage"));
  p.OpenBoxes();
  EXPECT_TRUE(p.Shown("Panel_Dialogue_Merge"));

  // Merge: the first merge closes its dialogue and brings the new-moto panel.
  ASSERT_TRUE(p.MergePair("Moto1"));
  EXPECT_EQ(p.app().Guide("Merge"), 1);
  EXPECT_FALSE(p.Shown("Panel_Dialogue_Merge"));
  EXPECT_EQ(p.app().unlock_motos, 2);
  p.CloseCelebrations();

  // Store: the dialogue, the shop unfaded with its hand, and a first purchase
  // that must be made before the shop can be left.
  EXPECT_TRUE(p.Shown("Panel_Dialogue_Store"));
  EXPECT_TRUE(p.Reacts("Button_Shop"));
  EXPECT_TRUE(p.HandShowing("UIPointerHand_Shop"));
  ASSERT_TRUE(p.Tap("Button_Shop"));
  p.Run(0.5);
  EXPECT_FALSE(p.Shown("Panel_Dialogue_Store"));
  EXPECT_FALSE(p.Reacts("Button_Shop_Cerrar")) << "the first purchase comes first";
  Element* entry = p.engine().Find("buy_Moto1");
  ASSERT_TRUE(entry);
  EXPECT_TRUE(ScreenHandShowing(entry->FindChild("Image_PointerHand_Moto")));
  ASSERT_TRUE(p.Tap(entry->Child(5), "the Moto1 entry's buy button"));
  p.Run(0.3);
  EXPECT_TRUE(p.Reacts("Button_Shop_Cerrar"));
  EXPECT_TRUE(p.HandShowing("Image_Shop_Cerrar_PointerHand"));
  ASSERT_TRUE(p.Tap("Button_Shop_Cerrar"));
  p.Run(1);
  EXPECT_EQ(p.app().Guide("Store2"), 1);

  // LastBuyed: its dialogue and button; one tap buys the same moto again.
  EXPECT_TRUE(p.Shown("Panel_Dialogue_LastBuyed"));
  EXPECT_TRUE(p.Reacts("Button_LastBuyed"));
  ASSERT_TRUE(p.Tap("Button_LastBuyed"));
  p.Run(0.3);
  EXPECT_EQ(p.app().Guide("LastBuyed2"), 1);
  EXPECT_FALSE(p.Shown("Panel_Dialogue_LastBuyed"));

  // Two more Moto1 make a Moto2, and two Moto2 the first Moto3: Run.
  p.OpenBoxes();
  ASSERT_TRUE(p.MergePair("Moto1"));
  p.CloseCelebrations();
  ASSERT_TRUE(p.MergePair("Moto2"));
  p.CloseCelebrations();
  EXPECT_EQ(p.app().unlock_motos, 3);
  EXPECT_EQ(p.app().Guide("Run"), 1);
  EXPECT_TRUE(p.Shown("Panel_Dialogue_Run"));

  // Sprint: a moto on the start line rides; the sprint dialogue asks for a tap on it.
  auto moto3 = p.SlotsWith("Moto3");
  ASSERT_EQ(moto3.size(), 1u);
  Element* line = p.engine().Find("start_line");
  ASSERT_TRUE(line);
  p.Drag(p.Slot(moto3[0]), line->Position());
  p.Run(0.5);
  ASSERT_TRUE(Inventory::RecordOf(Inventory::MotoById(static_cast<uint64_t>((*Inventory::Slot(moto3[0]))["moto_id"])))->running);
  EXPECT_EQ(p.app().Guide("Sprint"), 1);
  EXPECT_TRUE(p.Shown("Panel_Dialogue_Sprint"));
  Element* rider = Inventory::RecordOf(Inventory::MotoById(static_cast<uint64_t>((*Inventory::Slot(moto3[0]))["moto_id"])))->moto_running.Get();
  ASSERT_TRUE(rider);
  // A rider sets off sprinting; the tap counts once that first burst is over.
  p.Run(3);
  p.TapWorld(rider->Position());
  EXPECT_EQ(p.app().Guide("Sprint2"), 1);
  EXPECT_FALSE(p.Shown("Panel_Dialogue_Sprint"));

  // Turbo: a fourth model brings the turbo in; the turbo panel leads to one paid step.
  while (p.app().unlock_motos < 4) {
    if (!p.MergeAny()) {
      ASSERT_TRUE(p.Tap("Button_LastBuyed"));
      p.OpenBoxes();
    }
    p.CloseCelebrations();
    ASSERT_LT(p.engine().clock().realtime, 600) << "no fourth model";
  }
  p.Run(0.3);
  EXPECT_EQ(p.app().Guide("Turbo"), 1);
  EXPECT_TRUE(p.Shown("Panel_Dialogue_Turbo"));
  EXPECT_TRUE(p.Reacts("Button_Turbo"));
  ASSERT_TRUE(p.Tap("Button_Turbo"));
  p.Run(0.5);
  ASSERT_TRUE(p.Tap("Button_Turbo_Add"));
  ASSERT_TRUE(p.Tap("Button_Turbo_Confirm"));
  p.Run(0.5);
  EXPECT_EQ(p.app().Guide("Turbo2"), 1);
  if (p.Shown("Panel_Turbo")) p.Tap("Button_Turbo_Cerrar");

  // Insects: a fifth model; the insects come at once and the later hints begin.
  while (p.app().unlock_motos < 5) {
    if (!p.MergeAny()) {
      ASSERT_TRUE(p.Tap("Button_LastBuyed"));
      p.OpenBoxes();
    }
    p.CloseCelebrations();
    if (p.engine().clock().realtime > 1200) {
      std::string board;
      for (int n = 1; n <= 15; ++n)
        if ((*Inventory::Slot(n))["active"] == 1) board += "[" + p.ModelOn(n) + "]";
      FAIL() << "no fifth model: " << board << " money " << FormatMoney(Program().money_letters)
             << " guide page " << p.Shown("Panel_Guide") << " lastbuyed " << p.app().last_buyed;
    }
  }
  p.Run(0.5);
  EXPECT_EQ(p.app().Guide("Insects"), 1);
  EXPECT_TRUE(p.Shown("Panel_Dialogue_Insects"));

  std::string saved = p.Flags();
  for (const char* step : {"Welcome", "Merge", "Store", "Store2", "LastBuyed", "LastBuyed2", "Run", "Sprint",
                           "Sprint2", "Turbo", "Turbo2", "Insects"})
    EXPECT_TRUE(Has(saved, std::string("Guide") + step + ":1")) << step;
  for (const char* step : {"Menu", "Meteorology", "Mission", "Roulette", "Wheels", "Garbage"})
    EXPECT_TRUE(Has(saved, std::string("Guide") + step + ":0")) << step;
  std::vector<std::string> order{"Store", "LastBuyed", "Run", "Sprint", "Turbo"};
  auto events = p.GuideEvents();
  // The turbo dialogue's button may also bring the screws in; the insects come last.
  std::vector<std::string> seen;
  for (auto& e : events)
    if (e != "Screws") seen.push_back(e);
  order.push_back("Insects");
  EXPECT_EQ(seen, order);
}

}  // namespace
}  // namespace motos
