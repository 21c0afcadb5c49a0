// The layout as the player sees it at every phone shape, read from the frame's
// listing: the shop's header keeps clear of itself after the wide-screen
// moves, a live resize lays everything out as a start at that size does,
// and every hint hand points at what it hints at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/element_listing.h"
#include "platform/input_script.h"
#include "platform/physics.h"
#include "platform/sdl/sdl_backend.h"
#include "tests/play/board_play.h"

namespace motos {
namespace {

struct Shape {
  int w, h;
};
const Shape kShapes[] = {{540, 960}, {443, 960}, {432, 960}, {720, 960}};

std::string Named(Shape s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

const std::string kTaught = std::string(test::kBoardGuide) +
                            "|GuideInsects:1|GuideInsects2:1|GuideMeteorology:1|GuideMeteorology2:1|GuideTurbo2:1|"
                            "GuideStore:1|GuideStore2:1|GuideLastBuyed:1|GuideLastBuyed2:1|GuideTurbo:1|GuideMenu:1|GuideMission:1|"
                            "GuideRoulette:1|GuideWheels:1";

EngineOptions Sized(Shape s) {
  EngineOptions o;
  o.screen_w = s.w;
  o.screen_h = s.h;
  return o;
}

std::vector<ListedElement> Listing(Engine& e) {
  std::vector<ListedElement> list;
  std::string err;
  EXPECT_TRUE(ListDrawnElements(e, &list, &err)) << err;
  return list;
}

bool Under(const Element* e, const char* ancestor) {
  for (const Element* a = e; a; a = a->parent())
    if (a->name == ancestor) return true;
  return false;
}

// Strictly overlapping: sharing an edge is fine.
bool Overlap(const ListedElement& a, const ListedElement& b) {
  const float k = 0.5f;  // half a pixel of rounding
  return a.x + k < b.x + b.w && b.x + k < a.x + a.w && a.y + k < b.y + b.h && b.y + k < a.y + a.h;
}

TEST(Layout, ShopHeaderKeepsClearOfItselfAtEveryShape) {
  for (Shape s : kShapes)
    for (const char* tab : {"Button_Shop_Moto", "Button_Shop_Equipment"}) {
      test::Board b(test::BoardSave({"Moto1"}, 3, kTaught), Sized(s));
      ASSERT_TRUE(b.engine().TapElement(b.engine().Find("Button_Shop")));
      b.Run(1.5);
      ASSERT_TRUE(b.engine().TapElement(b.engine().Find(tab)));
      b.Run(0.5);
      // The header's parts, each whole, and what the list shows.
      std::vector<ListedElement> header, rows;
      for (ListedElement& l : Listing(b.engine())) {
        const Element* e = l.element.Get();
        if (!e || !Under(e, "Panel_Shop")) continue;
        static const char* const kHeader[] = {"Title_Shop", "Button_Shop_Moto", "Button_Shop_Equipment",
                                              "Button_Shop_Cerrar", "icon", "display_speed", "display_earning",
                                              "display_discount"};
        for (const char* h : kHeader)
          if (e->name == h && (e->name.rfind("Button", 0) == 0 || e->name == "Title_Shop" || Under(e, "Box_Shop_Factors")))
            header.push_back(l);
        if (Under(e, "Content_Shop_Moto") || Under(e, "Content_Shop_Equipment")) rows.push_back(l);
      }
      EXPECT_GE(header.size(), 4u) << Named(s);
      EXPECT_FALSE(rows.empty()) << Named(s);
      for (size_t i = 0; i < header.size(); ++i) {
        for (size_t j = i + 1; j < header.size(); ++j)
          // A factor's icon and figure are one piece.
          EXPECT_TRUE((header[i].element->parent() == header[j].element->parent() &&
                       header[i].element->parent()->name.rfind("Box_Shop_", 0) == 0) ||
                      !Overlap(header[i], header[j]))
              << Named(s) << " " << tab << ": " << ListingLine(header[i]) << " covers " << ListingLine(header[j]);
        for (const ListedElement& r : rows)
          EXPECT_FALSE(Overlap(header[i], r))
              << Named(s) << " " << tab << ": " << ListingLine(header[i]) << " covers " << ListingLine(r);
      }
    }
}

// A live resize (a window resized, a phone turned, a browser bar sliding
// away) lays everything out as a start at that size does: the same elements
// in the same places, to the pixel.
TEST(Layout, LiveResizeLaysOutAsAStartAtThatSize) {
  struct Case {
    Shape from;
    std::vector<Shape> through;  // the sizes it passes, the last one compared
  } cases[] = {
      {{540, 960}, {{720, 960}}},
      {{540, 960}, {{400, 700}}},
      {{540, 960}, {{720, 960}, {540, 960}}},
      {{443, 960}, {{432, 960}}},
      {{720, 960}, {{443, 960}}},
  };
  auto lines = [](Engine& e) {
    std::vector<std::string> out;
    for (const ListedElement& l : Listing(e)) {
      // The banner comes and goes with the ad service, which outlives a game in
      // this process: the second game of a test may not be shown one.
      if (l.name.rfind("Image_Ad_Banner", 0) == 0) continue;
      std::string line = ListingLine(l);
      out.push_back(line.substr(0, line.find('\t', line.find('\t') + 1)));  // name and rectangle
    }
    return out;
  };
  for (const Case& c : cases) {
    Shape to = c.through.back();
    std::string what = Named(c.from) + " to " + Named(to);
    test::Board resized(test::BoardSave({"Moto1", "Moto2"}, 3, kTaught), Sized(c.from));
    resized.Run(0.5);
    for (Shape s : c.through) {
      InputEvent ev{InputEvent::Resize};
      ev.w = s.w;
      ev.h = s.h;
      resized.engine().PushInput(ev);
      resized.Run(0.5);
    }
    resized.Run(1);
    std::vector<std::string> after = lines(resized.engine());
    // As long a run, so the looping effects stand where they stood.
    test::Board fresh(test::BoardSave({"Moto1", "Moto2"}, 3, kTaught), Sized(to));
    fresh.Run(1.5 + 0.5 * static_cast<double>(c.through.size()));
    std::vector<std::string> start = lines(fresh.engine());
    EXPECT_GT(start.size(), 50u) << what;
    std::sort(after.begin(), after.end());
    std::sort(start.begin(), start.end());
    std::vector<std::string> only_after, only_start;
    std::set_difference(after.begin(), after.end(), start.begin(), start.end(), std::back_inserter(only_after));
    std::set_difference(start.begin(), start.end(), after.begin(), after.end(), std::back_inserter(only_start));
    std::string diff;
    for (auto& l : only_after) diff += "\n  after the resize: " + l;
    for (auto& l : only_start) diff += "\n  at a start:       " + l;
    EXPECT_TRUE(diff.empty()) << what << diff;
  }
}

// A panel first opened at one shape and opened again after the screen crossed
// the wide line shows as it does when first opened at the new shape.
TEST(Layout, APanelOpenedAgainAfterAResizeShowsAsAtAStart) {
  struct Case {
    const char* open;
    const char* close;
    const char* panel;
    Shape first, then;
  } cases[] = {
      {"Button_Shop", "Button_Shop_Cerrar", "Panel_Shop", {540, 960}, {720, 960}},
      {"Button_Shop", "Button_Shop_Cerrar", "Panel_Shop", {720, 960}, {443, 960}},
      {"Button_Mission", "Button_Mission_Cerrar", "Panel_Mission", {540, 960}, {720, 960}},
      {"Button_Mission", "Button_Mission_Cerrar", "Panel_Mission", {720, 960}, {540, 960}},
  };
  auto panel_lines = [](Engine& e, const char* panel) {
    std::vector<std::string> out;
    for (const ListedElement& l : Listing(e))
      // A hint hand bobs with the clock, which differs between the two games.
      if (l.element.Get() && Under(l.element.Get(), panel) && l.name.find("PointerHand") == std::string::npos) {
        std::string line = ListingLine(l);
        out.push_back(line.substr(0, line.find('\t', line.find('\t') + 1)));
      }
    std::sort(out.begin(), out.end());
    return out;
  };
  for (const Case& c : cases) {
    std::string what = std::string(c.panel) + " " + Named(c.first) + " then " + Named(c.then);
    test::Board b(test::BoardSave({"Moto1"}, 3, kTaught), Sized(c.first));
    ASSERT_TRUE(b.engine().TapElement(b.engine().Find(c.open))) << what;
    b.Run(1.5);
    b.engine().TapElement(b.engine().Find(c.close));
    b.Run(1.5);
    ASSERT_EQ(b.engine().Find(c.panel), nullptr) << what << ": closed";
    InputEvent ev{InputEvent::Resize};
    ev.w = c.then.w;
    ev.h = c.then.h;
    b.engine().PushInput(ev);
    b.Run(0.5);
    ASSERT_TRUE(b.engine().TapElement(b.engine().Find(c.open))) << what;
    b.Run(1.5);
    std::vector<std::string> again = panel_lines(b.engine(), c.panel);
    test::Board fresh(test::BoardSave({"Moto1"}, 3, kTaught), Sized(c.then));
    ASSERT_TRUE(fresh.engine().TapElement(fresh.engine().Find(c.open))) << what;
    fresh.Run(1.5);
    std::vector<std::string> first = panel_lines(fresh.engine(), c.panel);
    EXPECT_GT(first.size(), 5u) << what;
    std::vector<std::string> only_again, only_first;
    std::set_difference(again.begin(), again.end(), first.begin(), first.end(), std::back_inserter(only_again));
    std::set_difference(first.begin(), first.end(), again.begin(), again.end(), std::back_inserter(only_first));
    std::string diff;
    for (auto& l : only_again) diff += "\n  opened again: " + l;
    for (auto& l : only_first) diff += "\n  first opened: " + l;
    EXPECT_TRUE(diff.empty()) << what << diff;
  }
}

bool IsHand(const std::string& name) {
  return name.rfind("PointerHand", 0) == 0 || name.rfind("UIPointerHand_", 0) == 0 ||
         name.find("_PointerHand") != std::string::npos;
}

// Something a hand may point at: a control (or a picture on one), or a world
// thing the finger acts on (whatever has a collider, a slot, a start-line place).
bool Pointable(const Element* e) {
  if (IsHand(e->name)) return false;
  for (const Element* a = e; a; a = a->parent()) {
    if (a->is_ui) {
      if (a->Get<Button>() || a->Get<Toggle>()) return true;
      continue;
    }
    if (a->name.rfind("Slot_", 0) == 0) return true;
    for (auto* c : a->GetAll<BoxCollider>())
      if (c->enabled() && a->layer != kIgnoreRaycastLayer) return true;
  }
  return false;
}

// Every hint hand points at something: through the first minutes of a new
// game (the introduction, the tutorial's first merges, purchases and ride), a
// hand that stands still covers what it hints at, at every shape.
TEST(Layout, HintHandsPointAtTheirTargets) {
  for (Shape s : kShapes) {
    test::GameHarness g({}, Sized(s));
    std::string err;
    auto script = InputScript::Load(g.engine().DataPath("demo/first_ride.txt"), &err);
    ASSERT_TRUE(script) << err;
    g.engine().SetInputScript(std::make_unique<InputScript>(std::move(*script)));
    g.Start();
    std::map<uint64_t, std::string> last;  // where each hand stood at the last look
    std::set<uint64_t> moved;
    int looked = 0;
    // The show's own hands come and go with it; the player's minutes follow it.
    g.Run(40);
    while (g.engine().clock().realtime < 95 && !g.engine().quitting()) {
      g.Run(0.5);
      std::vector<ListedElement> list = Listing(g.engine());
      std::map<uint64_t, std::string> now;
      for (const ListedElement& hand : list) {
        if (!hand.element.Get() || !IsHand(hand.name)) continue;
        // Where it is placed: its animation bobs it about that place.
        std::string at = ListingLine(hand);
        Vec3 p = hand.element->Position();
        now[hand.element.id()] = std::to_string(std::lround(p.x * 100)) + "," + std::to_string(std::lround(p.y * 100));
        auto before = last.find(hand.element.id());
        if (before == last.end()) continue;
        if (before->second != now[hand.element.id()]) {  // on its way
          moved.insert(hand.element.id());
          continue;
        }
        ++looked;
        // A sliding hand goes when it arrives: one that stops on its way points at nothing.
        EXPECT_FALSE(hand.world && moved.count(hand.element.id()))
            << Named(s) << " at " << g.engine().clock().realtime << " s: " << at << " stopped on its way";
        std::string covered;
        for (const ListedElement& o : list)
          if (o.element.Get() && Pointable(o.element.Get()) && Overlap(hand, o)) covered += " " + o.name;
        EXPECT_FALSE(covered.empty()) << Named(s) << " at " << g.engine().clock().realtime << " s: " << at
                                      << " points at nothing";
      }
      last = std::move(now);
    }
    ASSERT_FALSE(g.engine().quitting()) << g.engine().input_script()->error();
    EXPECT_GT(looked, 5) << Named(s);
  }
}

}  // namespace
}  // namespace motos
