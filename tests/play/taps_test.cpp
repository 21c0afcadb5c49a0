// Every drawn thing takes its tap, at every phone shape: the game is walked
// through its board, riders, weather, insects, pickups and panels, and at the
// drawn centre of every touch target the tap must reach the touch target
// drawn on top there (a screen control before any world thing).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/insects.h"
#include "board/meteorology.h"
#include "board/timed_events.h"
#include "board/start_line.h"
#include "platform/controls.h"
#include "platform/element_listing.h"
#include "platform/physics.h"
#include "platform/sdl/sdl_backend.h"
#include "tests/play/board_play.h"

namespace motos {
namespace {

struct Shape {
  int w, h;
};
const Shape kShapes[] = {{540, 960}, {443, 960}, {432, 960}, {720, 960}};

const std::string kTaught = std::string(test::kBoardGuide) +
                            "|GuideInsects:1|GuideInsects2:1|GuideMeteorology:1|GuideMeteorology2:1|GuideTurbo2:1|"
                            "GuideStore:1|GuideTurbo:1|GuideMenu:1|GuideMission:1|GuideRoulette:1|GuideWheels:1";

EngineOptions Sized(Shape s) {
  EngineOptions o;
  o.screen_w = s.w;
  o.screen_h = s.h;
  return o;
}

bool IsControl(const Element* e) { return e->Get<Button>() || e->Get<Toggle>() || e->Get<InputField>(); }

bool HasCollider(const Element* e) {
  if (e->is_ui || e->layer == kIgnoreRaycastLayer) return false;
  for (auto* c : e->GetAll<BoxCollider>())
    if (c->enabled()) return true;
  return false;
}

// The touch target an element is part of: the control it sits on, or the
// world thing whose collider it draws.
Element* Owner(Element* e) {
  if (e->is_ui) {
    for (Element* a = e; a && a->is_ui; a = a->parent())
      if (IsControl(a)) return a;
    return nullptr;
  }
  if (e->layer == kIgnoreRaycastLayer) return nullptr;
  for (Element* a = e; a && !a->is_ui; a = a->parent())
    if (HasCollider(a)) return a;
  return nullptr;
}

// Whether a drawn control swallows a touch (a button, or a picture that stops fingers).
bool TakesTouch(Element* e) {
  if (IsControl(e)) return true;
  if (auto* i = e->Get<Image>(); i && i->enabled() && i->raycast_target) return true;
  if (auto* t = e->Get<Text>(); t && t->enabled() && t->raycast_target) return true;
  return false;
}

std::string NameOf(const Element* e) { return e ? e->name : "nothing"; }

// The kind of thing a touch target is, for the walk's coverage.
std::string KindOf(const Element* owner) {
  const std::string& n = owner->name;
  if (owner->is_ui) return "button";
  if (n.rfind("Box", 0) == 0) return "box";
  if (n.rfind("Moto", 0) == 0) return "moto";
  if (owner->Get<MovementInsects>()) return "insect";
  if (n.rfind("meteorology_", 0) == 0) return "patch";
  if (n.rfind("Turbo2Up", 0) == 0) return "pickup";
  if (n == "start_line") return "start line";
  return n;
}

struct Walk : test::Board {
  explicit Walk(Shape s)
      : Board({"Moto1", "Moto2", "Moto3", "Moto1", "Moto2", "Moto4", "", "box:Moto1"}, 9, kTaught, Sized(s)),
        shape(s) {
    app().next_insect = 1000000;
  }

  // Lists the frame and checks every touch target drawn in it.
  void Check(const std::string& moment) {
    std::vector<ListedElement> list;
    std::string err;
    ASSERT_TRUE(ListDrawnElements(engine(), &list, &err)) << err;
    const float H = static_cast<float>(shape.h);
    // What takes touches, with where a control is laid out (it takes them there too).
    struct Taker {
      const ListedElement* item;
      Rect laid;
    };
    std::vector<Taker> takers;
    for (const ListedElement& o : list)
      if (Element* oe = o.element.Get(); oe && (o.world ? Owner(oe) != nullptr : TakesTouch(oe)))
        takers.push_back({&o, oe->is_ui ? oe->ScreenRect() : Rect{}});
    std::set<std::pair<long, long>> tried;
    for (size_t i = 0; i < list.size(); ++i) {
      Element* e = list[i].element.Get();
      Element* owner = e ? Owner(e) : nullptr;
      if (!owner) continue;
      float x = list[i].cx(), y = list[i].cy();
      if (x < 0 || y < 0 || x >= shape.w || y >= shape.h) continue;
      // A label centred on its button is the same tap.
      if (!tried.insert({std::lround(x * 4), std::lround(y * 4)}).second) continue;
      // What is drawn on top there: the last control that takes touches,
      // else the last world thing that has a collider. A centre within a
      // pixel of another target's edge is too close to call.
      auto top_at = [&](int reach, const ListedElement** top_ui, const ListedElement** top_world) {
        for (const Taker& t : takers) {
          const ListedElement& o = *t.item;
          int corners = 0;
          for (float dx : {-1.f, 1.f})
            for (float dy : {-1.f, 1.f})
              corners += o.Contains(x + dx, y + dy) || (!o.world && t.laid.Contains({x + dx, H - y - dy}));
          if (reach > 0 ? corners == 0 : corners < 4) continue;
          *(o.world ? top_world : top_ui) = &o;
        }
        return *top_ui ? Owner((*top_ui)->element.Get()) : *top_world ? Owner((*top_world)->element.Get()) : nullptr;
      };
      const ListedElement *top_ui = nullptr, *top_world = nullptr, *near_ui = nullptr, *near_world = nullptr;
      Element* expected = top_at(0, &top_ui, &top_world);
      if (top_at(1, &near_ui, &near_world) != expected) continue;
      Element* reached = engine().TapTarget({x, H - y});
      ++checked;
      if (reached == expected) {
        if (reached == owner) reached_kinds.insert(KindOf(owner));
        continue;
      }
      ADD_FAILURE() << shape.w << "x" << shape.h << " " << moment << ": a tap on " << ListingLine(list[i])
                    << " reaches " << NameOf(reached) << "; drawn on top there: "
                    << NameOf(top_ui ? top_ui->element.Get() : top_world ? top_world->element.Get() : nullptr);
    }
  }
  void CheckFor(const std::string& moment, double seconds, double every) {
    for (double t = 0; t < seconds; t += every) {
      Run(every);
      Check(moment);
    }
  }
  Shape shape;
  int checked = 0;
  std::set<std::string> reached_kinds;
};

TEST(Taps, EveryDrawnThingTakesItsTapAtEveryShape) {
  for (Shape s : kShapes) {
    Walk w(s);
    w.Check("the board");
    Element* line = w.engine().Find("start_line");
    ASSERT_NE(line, nullptr);
    for (int n : {1, 2, 3}) w.DragSlot(n, line->Position());
    w.CheckFor("motos riding", 3, 0.5);
    timed_events::Start(w.app(), 5);  // snow: 20 patches over 15 s
    w.CheckFor("the weather", 17, 2);
    timed_events::Start(w.app(), 7);  // a mosquito swarm over the board
    w.CheckFor("a swarm", 12, 0.4);
    if (Element* up = w.engine().Instantiate("Icons/Turbo2Up")) up->SetPosition(test::Board::Centre(5));
    w.CheckFor("a pickup on the board", 0.5, 0.5);
    // Panels one over another, each checked while it pops open and once open.
    for (const char* button : {"Button_Shop", "Button_Menu", "Button_Mission", "Button_Fidelity"}) {
      ASSERT_TRUE(w.engine().TapElement(w.engine().Find(button))) << button;
      w.CheckFor(std::string("after ") + button, 1.5, 0.5);
    }
    for (const char* kind : {"button", "box", "moto", "insect", "patch", "pickup", "start line"})
      EXPECT_TRUE(w.reached_kinds.count(kind)) << s.w << "x" << s.h << ": no " << kind << " was tapped";
    EXPECT_GT(w.checked, 500) << s.w << "x" << s.h;
  }
}

// A tap where a thing is drawn does what that thing does: each weather patch
// pays when tapped at its drawn centre (also those near the start line), and
// an insect smashed over a riding moto's slot leaves the moto riding.
TEST(Taps, PatchesPayAndInsectsOverTheBoardLeaveRidersAlone) {
  for (Shape s : kShapes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    Walk w(s);
    Element* line = w.engine().Find("start_line");
    ASSERT_NE(line, nullptr);
    for (int n : {1, 2, 3}) w.DragSlot(n, line->Position());  // the three places of the start line
    ASSERT_TRUE(test::Board::RecordOn(3)->running);
    const float H = static_cast<float>(s.h);
    // Down and up in one frame: the thing is where the listing saw it.
    auto tap = [&](float x, float y) {
      w.engine().PushInput({InputEvent::FingerDown, 0, {x, H - y}});
      w.engine().PushInput({InputEvent::FingerUp, 0, {x, H - y}});
      w.engine().StepFrames(1);
    };
    auto listing = [&] {
      std::vector<ListedElement> list;
      std::string err;
      EXPECT_TRUE(ListDrawnElements(w.engine(), &list, &err)) << err;
      return list;
    };
    // Each patch is tapped where it is drawn as soon as nothing is drawn over it.
    timed_events::Start(w.app(), 5);  // snow
    std::set<std::string> paid;
    for (int frame = 0; frame < 60 * 17; frame += 20) {
      w.engine().StepFrames(20);
      for (const ListedElement& p : listing()) {
        Element* e = p.element.Get();
        auto* m = e ? e->Get<ManagementMeteorology>() : nullptr;
        if (!m || !m->isClickable || !p.tappable) continue;
        tap(p.cx(), p.cy());
        EXPECT_FALSE(m->isClickable) << ListingLine(p) << " took no tap";
        paid.insert(e->name);
        break;
      }
    }
    EXPECT_EQ(paid.size(), 20u);
    // Mosquitoes over the board: smash each where it is drawn, riders keep riding.
    w.Run(3);
    timed_events::Start(w.app(), 7);
    int smashed_over_slots = 0;
    for (int frame = 0; frame < 60 * 12; frame += 20) {
      w.engine().StepFrames(20);
      std::vector<ListedElement> list = listing();
      for (const ListedElement& bug : list) {
        Element* e = bug.element.Get();
        if (!e || !e->Get<MovementInsects>()) continue;
        bool over_slot = false;
        for (const ListedElement& o : list)
          if (o.element.Get() && o.element->name.rfind("Slot_", 0) == 0 && o.Contains(bug.cx(), bug.cy()))
            over_slot = true;
        if (!over_slot) continue;
        int before = w.app().mission_smash;
        tap(bug.cx(), bug.cy());

        EXPECT_EQ(w.app().mission_smash, before + 1) << ListingLine(bug);
        ++smashed_over_slots;
        break;
      }
    }
    EXPECT_GT(smashed_over_slots, 0) << "no insect flew over the board";
    for (int n = 1; n <= 3; ++n) EXPECT_TRUE(test::Board::RecordOn(n)->running) << "slot " << n << " was called home";
  }
}

}  // namespace
}  // namespace motos
