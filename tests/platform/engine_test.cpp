// The engine layer: routines and time, the scene tree, touches, the path,
// scene files and the input replay.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/backend.h"
#include "platform/behaviour.h"
#include "platform/fixed_step.h"
#include "platform/bezier.h"
#include "platform/component_kinds.h"
#include "platform/input_script.h"
#include "platform/physics.h"
#include "platform/scene_file.h"
#include "platform/scene_loader.h"
#include "services/loading.h"

namespace motos {
namespace {

// A behaviour whose routines count what happened.
class Probe : public Behaviour {
  MOTOS_COMPONENT(Probe)
  int game_waits = 0, real_waits = 0, frames = 0, taps = 0, presses = 0, releases = 0, destroyed = 0;
  // Counts whole seconds of game time. The loop has no end of its own, so it runs until the engine
  // stops it by number or removes the behaviour.
  Routine GameTicker() {
    for (;;) {
      co_await WaitSeconds(1);
      ++game_waits;
    }
  }
  Routine RealTicker() {
    for (;;) {
      co_await WaitRealtime(1);
      ++real_waits;
    }
  }
  // Adds 1 after a frame and 10 after a further half second of real time, so the sum in out tells
  // how far it has come. The caller's int must outlive the routine, as only its address is kept.
  Routine Child(int* out) {
    co_await NextFrame();
    *out += 1;
    co_await WaitRealtime(0.5);
    *out += 10;
  }
  // Awaits Child as a nested routine. The 100 goes on only after both of Child's waits, so 111 is
  // the one total that means all of it ran.
  Routine Parent(int* out) {
    co_await Child(out);
    *out += 100;
  }
  void OnTap() override { ++taps; }
  void OnPress() override { ++presses; }
  void OnRelease() override { ++releases; }
  void OnDestroy() override { ++destroyed; }
};
MOTOS_REGISTER(Probe) { t.Field("taps", &Probe::taps); }

class EngineTest : public ::testing::Test {
 protected:
  // Builds a fresh engine for each test, with a scene that holds nothing but a camera. The seed is
  // fixed at 7, the same value the random test seeds again with to get its sequence back.
  void SetUp() override {
    SetLogToStderr(false);
    EngineOptions o;
    o.seed_given = true;
    o.seed = 7;
    engine = std::make_unique<Engine>(o);
    auto s = std::make_unique<Scene>("Test");
    auto cam = std::make_unique<Element>("Main Camera");
    cam->Add<Camera>();
    s->AddRoot(std::move(cam));
    // The scene is moved into the engine, so tests reach it through engine->scene() from here on.
    engine->RunScene(std::move(s));
  }
  // Makes a named element and hands it to the engine, which owns it; the pointer returned is only
  // for use. With no parent the element becomes a root of the scene.
  Element* Add(const std::string& name, Element* parent = nullptr) {
    return engine->Adopt(std::make_unique<Element>(name), parent);
  }
  std::unique_ptr<Engine> engine;
};

TEST_F(EngineTest, TimeScaleZeroStopsGameWaitsButNotRealTimeWaits) {
  Element* e = Add("probe");
  auto* p = e->Add<Probe>();
  p->StartRoutine(p->GameTicker());
  p->StartRoutine(p->RealTicker());
  // The extra 0.05 s puts the clock clearly past the second tick, so the count does not hang on
  // how step times round.
  engine->StepSeconds(2.05);
  EXPECT_EQ(p->game_waits, 2);
  EXPECT_EQ(p->real_waits, 2);
  engine->clock().time_scale = 0;
  // Real time now stands at 5.25 s, which makes five real waits, while game time stays at 2.05 s.
  engine->StepSeconds(3.2);
  EXPECT_EQ(p->game_waits, 2) << "game time must not move at scale 0";
  EXPECT_EQ(p->real_waits, 5);
  engine->clock().time_scale = 2;
  // At scale 2, 1.1 real seconds add 2.2 game seconds: 2.05 + 2.2 = 4.25, so two more game waits
  // end and the count goes from 2 to 4.
  engine->StepSeconds(1.1);
  EXPECT_EQ(p->game_waits, 4);
}

TEST_F(EngineTest, NestedRoutineRunsToItsEndBeforeTheParentGoesOn) {
  auto* p = Add("probe")->Add<Probe>();
  int v = 0;
  p->StartRoutine(p->Parent(&v));
  // Starting a routine may run it up to its first wait but no further, and Child waits for a frame
  // before it adds anything.
  EXPECT_EQ(v, 0);
  engine->StepFrames(1);
  EXPECT_EQ(v, 1);
  // 0.6 s covers Child's half second with room to spare. Child adds 10 and ends, then Parent goes
  // on and adds 100: 1 + 10 + 100 = 111.
  engine->StepSeconds(0.6);
  EXPECT_EQ(v, 111);
}

TEST_F(EngineTest, RemovalHappensAtTheEndOfTheFrameAndStopsRoutines) {
  Element* e = Add("doomed");
  Add("child", e);
  auto* p = e->Add<Probe>();
  p->StartRoutine(p->RealTicker());
  engine->StepSeconds(1.01);
  ASSERT_EQ(p->real_waits, 1);
  // Only marks the element. It and its child stay in the tree until the frame ends, so code
  // running in the same frame can still hold pointers to them.
  engine->Destroy(e);
  // Still there until the frame ends.
  EXPECT_NE(Element::ById(e->id()), nullptr);
  // Taken while the element is still alive. The reference must turn false by itself once the
  // element is gone, which a plain pointer could not show.
  ElementRef ref(e);
  // The child's id is saved now because e may not be read after the next frame. Looking it up
  // later shows that removal takes the whole subtree.
  uint64_t child_id = e->Child(0)->id();
  engine->StepFrames(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(Element::ById(child_id), nullptr);
  EXPECT_EQ(engine->RoutineCount(p), 0u);
  engine->StepSeconds(3);  // a stopped routine never runs again (would touch freed memory)
}

TEST_F(EngineTest, OneRoutineStopsByItsNumberTheOthersGoOn) {
  auto* p = Add("probe")->Add<Probe>();
  // StartRoutine returns a number that names this one routine, so two routines of the same
  // behaviour can be stopped separately.
  unsigned long long game = p->StartRoutine(p->GameTicker());
  unsigned long long real = p->StartRoutine(p->RealTicker());
  EXPECT_NE(game, real);
  engine->StepSeconds(1.05);
  engine->StopRoutine(real);
  engine->StopRoutine(real);  // twice, and an unknown number, change nothing
  engine->StopRoutine(0);
  // The clock reaches 3.05 s. The game routine has ticked at 1, 2 and 3 s, while the real one
  // keeps the single tick it made before it was stopped.
  engine->StepSeconds(2);
  EXPECT_EQ(p->real_waits, 1);
  EXPECT_EQ(p->game_waits, 3);
  EXPECT_EQ(engine->RoutineCount(p), 1u);
}

TEST_F(EngineTest, ComponentTakenOffItsElementGoesAtTheEndOfTheFrame) {
  Element* e = Add("host");
  auto* p = e->Add<Probe>();
  // A second behaviour of the same class on the same element, to show that removal goes by the
  // object and not by its class or its element.
  auto* kept = e->Add<Probe>();
  p->StartRoutine(p->RealTicker());
  kept->StartRoutine(kept->RealTicker());
  engine->StepSeconds(1.01);
  engine->RemoveComponent(p);
  engine->RemoveComponent(p);  // asked twice: removed once
  EXPECT_EQ(e->GetAll<Probe>().size(), 2u) << "until the frame ends";
  engine->StepFrames(1);
  ASSERT_EQ(e->GetAll<Probe>().size(), 1u);
  EXPECT_EQ(e->Get<Probe>(), kept);
  EXPECT_EQ(kept->destroyed, 0);
  // Total time is just over 2 s, so the kept behaviour has its second tick. A count of 1 would
  // mean its routine had been stopped along with the other's.
  engine->StepSeconds(1);
  EXPECT_EQ(kept->real_waits, 2) << "the element and its other behaviours go on";
}

// Colliders and bodies are found by their engine kind, not a cast: still the
// first of its kind, among other components, through a removal.
TEST_F(EngineTest, GetFindsCollidersAndBodiesAsTheCastDoes) {
  Element* e = Add("host");
  e->Add<Probe>();
  auto* body = e->Add<Rigidbody>();
  // Two colliders of one kind: Get must give the first added, and must move on to the second once
  // the first has been removed.
  auto* first = e->Add<BoxCollider>();
  auto* second = e->Add<BoxCollider>();
  EXPECT_EQ(e->Get<BoxCollider>(), first);
  EXPECT_EQ(e->Get<Rigidbody>(), body);
  // An element without the kind asked for gives null, so callers have to check before they use the
  // result.
  EXPECT_EQ(Add("bare")->Get<BoxCollider>(), nullptr);
  engine->RemoveComponent(first);
  engine->RemoveComponent(body);
  engine->StepFrames(1);
  EXPECT_EQ(e->Get<BoxCollider>(), second);
  EXPECT_EQ(e->Get<Rigidbody>(), nullptr);
}

// Says in which order the frame's updates reach it.
class UpdateOrder : public Behaviour {
  MOTOS_COMPONENT(UpdateOrder)
  inline static std::vector<int>* seen = nullptr;
  int tag = 0;
  // Writes its tag to the shared list only while a test has set one. The pointer is static, so
  // every instance reports to the same list.
  void Update() override {
    if (seen) seen->push_back(tag);
  }
};
MOTOS_REGISTER(UpdateOrder) { t.Field("tag", &UpdateOrder::tag); }

// The order a full walk of the tree gives: roots in order, depth first, hidden
// and removed subtrees and switched-off behaviours left out.
void WalkOrder(const Element* e, std::vector<int>& out) {
  // Returning before the children are visited leaves out the whole subtree, not just this element.
  // A switched-off behaviour, by contrast, is skipped alone and its element's children are still
  // walked.
  if (!e->active_self() || e->destroyed()) return;
  for (auto& c : e->components())
    if (auto* u = dynamic_cast<const UpdateOrder*>(c.get()); u && u->enabled()) out.push_back(u->tag);
  for (auto& ch : e->children()) WalkOrder(ch.get(), out);
}

// Compares the updates the engine really makes with a fresh walk of the tree after each kind of
// change. An engine that keeps a list of behaviours between frames must bring it up to date for
// all of these changes to pass.
TEST_F(EngineTest, UpdatesReachTheLiveBehavioursInTreeOrderThroughEveryKindOfChange) {
  std::vector<int> seen;
  // The list is a local of this test, so the static pointer has to be cleared before the test
  // ends.
  UpdateOrder::seen = &seen;
  int next_tag = 0;
  // Gives each new behaviour the next number, from 1 up, so that every tag is unique and a wrong
  // order shows which behaviour is out of place.
  auto with_order = [&](Element* e) {
    e->Add<UpdateOrder>()->tag = ++next_tag;
    return e;
  };
  Element* a = with_order(Add("a"));
  Element* a1 = with_order(Add("a1", a));
  with_order(Add("a2", a));
  Element* b = with_order(Add("b"));
  Element* b1 = with_order(Add("b1", b));
  Element* c = with_order(Add("c"));
  struct Case {
    const char* change;
    std::function<void()> make;
  };
  // The changes build on one another. The tree starts as 1 2 3 4 5 6; the new child makes it 1 2 7
  // 3 4 5 6 and the new root adds 8 at the end. With b switched off, 4 drops out but its child's 5
  // stays; hiding a1 then takes out 2 and 7, leaving 1 3 5 6 8.
  const Case cases[] = {
      {"nothing", [] {}},
      {"a child inside the first root, not at its end", [&] { with_order(Add("a1x", a1)); }},
      {"a new root", [&] { with_order(Add("d")); }},
      {"a behaviour switched off", [&] { b->Get<UpdateOrder>()->SetEnabled(false); }},
      {"a subtree hidden", [&] { a1->SetActive(false); }},
      {"the subtree shown again", [&] { a1->SetActive(true); }},
      {"an element moved to another root", [&] { b1->SetParent(c); }},
      {"a root moved to the end", [&] { a->SetAsLastSibling(); }},
      {"a root removed", [&] { engine->Destroy(b); }},
      {"a behaviour added to a root's child", [&] { with_order(c->Child(0)); }},
      {"an element made a root", [&] { a1->SetParent(nullptr); }},
  };
  for (const Case& k : cases) {
    k.make();
    engine->StepFrames(1);  // a new behaviour starts, then updates from the next frame
    // Drops what the settling frame recorded, so that the list holds the updates of exactly one
    // frame.
    seen.clear();
    engine->StepFrames(1);
    std::vector<int> walk;
    for (auto& r : engine->scene()->roots()) WalkOrder(r.get(), walk);
    EXPECT_EQ(seen, walk) << k.change;
  }
  // Without this, an UpdateOrder that updates in a later test would write into a vector that no
  // longer exists.
  UpdateOrder::seen = nullptr;
}

// A kept world transform against one worked out afresh: a copy of the chain
// with the same local values, never read before.
TEST_F(EngineTest, KeptWorldTransformFollowsEveryChangeAbove) {
  struct Locals {
    Vec3 pos;
    float rot;
    Vec2 scale;
  };
  // Builds the links from the top down, each one the child of the link before, and returns the
  // last. The first has no parent and becomes a root.
  auto chain = [&](const std::vector<Locals>& ls) {
    Element* parent = nullptr;
    for (const Locals& l : ls) {
      parent = Add("link", parent);
      parent->SetLocalPosition(l.pos);
      parent->SetLocalRotation(l.rot);
      parent->SetLocalScale(l.scale);
    }
    return parent;  // the leaf
  };
  // Reads the local values from the leaf up and puts each at the front, so the list comes out top
  // first, as chain wants it. It follows the parents as they are now, so a link that was moved
  // away drops out by itself.
  auto locals_of = [](Element* leaf) {
    std::vector<Locals> ls;
    for (Element* e = leaf; e; e = e->parent()) ls.insert(ls.begin(), {e->local_position(), e->local_rotation(), e->local_scale()});
    return ls;
  };
  // Builds a second chain from the leaf's present local values and compares world values. The new
  // elements have no kept transform from before the change, so a difference means the old chain
  // answered with a stale one.
  auto expect_as_fresh = [&](Element* leaf, const char* change) {
    Element* fresh = chain(locals_of(leaf));
    EXPECT_EQ(leaf->Position(), fresh->Position()) << change;
    EXPECT_EQ(leaf->Rotation(), fresh->Rotation()) << change;
    EXPECT_EQ(leaf->LossyScale(), fresh->LossyScale()) << change;
  };
  // Three links with turns, uneven scales and offsets at every level, so that a change missed at
  // any of them shows in the leaf's world values.
  Element* leaf = chain({{{1, 2, 0}, 30, {2, 2}}, {{0.5f, -1, 0}, 15, {1, 0.5f}}, {{0.3f, 0.7f, 1}, -40, {1.5f, 1}}});
  Element* mid = leaf->parent();
  Element* top = mid->parent();
  // Stands apart from the chain until the middle link is moved under it. From then on the leaf's
  // chain is elsewhere, mid, leaf, and the old top no longer counts.
  Element* elsewhere = chain({{{-3, 1, 0}, 90, {0.5f, 0.5f}}});
  struct Case {
    const char* change;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"the top moved", [&] { top->SetLocalPosition({-2, 0.25f, 0}); }},
      {"the middle turned", [&] { mid->SetLocalRotation(-75); }},
      {"the top scaled", [&] { top->SetLocalScale({0.75f, 1.25f}); }},
      {"the middle lifted", [&] { mid->MoveLocalY(0.4f); }},
      {"the middle placed in the world", [&] { mid->SetPosition({4, -2, 0}); }},
      {"the leaf placed in the world", [&] { leaf->SetPosition({0.1f, 0.2f, 0}); }},
      {"the middle moved under another parent", [&] { mid->SetParent(elsewhere); }},
      {"that parent moved", [&] { elsewhere->SetLocalPosition({1, 1, 0}); }},
      {"that parent moved twice, read alone between", [&] {
         // The read between the two changes brings this parent up to date while the links below it
         // have not been read. The second change must still reach them, and a kept value below
         // must not pass for current because its parent was read.
         elsewhere->SetLocalPosition({0.5f, 0.5f, 0});
         (void)elsewhere->Position();
         elsewhere->SetLocalRotation(10);
       }},
  };
  // Also reads the leaf once before anything changes, so there is a world transform to go stale
  // when the first change is made.
  expect_as_fresh(leaf, "as built");
  for (const Case& k : cases) {
    k.make();
    // Leaf and middle are both checked, since a change above can reach one level and miss the
    // next.
    expect_as_fresh(leaf, k.change);
    expect_as_fresh(mid, k.change);
  }
}

TEST_F(EngineTest, FindSeesShownElementsFindAmongAllSeesHiddenOnes) {
  Element* panel = Add("Panel");
  Element* inner = Add("Inner", panel);
  Add("Other", inner);
  // Only the panel is switched off. Inner's own switch stays on, so Find has to take the parents
  // into account to leave it out.
  panel->SetActive(false);
  EXPECT_EQ(engine->Find("Inner"), nullptr);
  EXPECT_EQ(engine->FindAmongAll("Inner"), inner);
  EXPECT_EQ(panel->Child(0), inner);
  // An index past the last child gives null, so children can be counted through until null turns
  // up.
  EXPECT_EQ(panel->Child(1), nullptr);
  panel->SetActive(true);
  EXPECT_EQ(engine->Find("Inner"), inner);
  // A second element with the same name, itself switched off. FindAllNamed still counts it, so it
  // sees hidden elements as FindAmongAll does.
  Element* twin = Add("Inner");
  twin->SetActive(false);
  EXPECT_EQ(engine->FindAllNamed("Inner").size(), 2u);
  EXPECT_EQ(engine->Clone(inner)->name, "Inner(Clone)");
}

TEST_F(EngineTest, CloneCopiesFieldsAndRemapsInnerReferences) {
  Element* a = Add("A");
  Element* b = Add("B", a);
  b->Add<Image>()->fill_amount = 0.25f;
  auto* t = a->Add<Toggle>();
  // The reference goes from the parent to its own child, inside the part that is cloned. Copied as
  // it stands, it would make the copy's toggle drive the original's graphic.
  t->graphic = b;
  Element* copy = engine->Clone(a);
  ASSERT_NE(copy, nullptr);
  Element* cb = copy->Child(0);
  ASSERT_NE(cb, nullptr);
  EXPECT_FLOAT_EQ(cb->Get<Image>()->fill_amount, 0.25f);
  EXPECT_EQ(copy->Get<Toggle>()->graphic.Get(), cb) << "a reference inside the copy points into the copy";
}

TEST_F(EngineTest, TouchPickingSkipsLayerTwoAndReachesTheColliderBelow) {
  Element* low = Add("low");
  auto* lp = low->Add<Probe>();
  low->Add<BoxCollider>()->size = {2, 2};
  low->Add<SpriteRenderer>()->order = 0;
  Element* slot = Add("slot");
  // The slot is drawn above, with order 5 against 0, and would win the touch by order. Its layer
  // alone takes it out of picking.
  slot->layer = kIgnoreRaycastLayer;
  slot->Add<BoxCollider>()->size = {2, 2};
  slot->Add<SpriteRenderer>()->order = 5;
  auto* sp = slot->Add<Probe>();
  // Both 2 by 2 colliders are centred on the origin, so this point lies over both and the layer
  // decides between them.
  EXPECT_EQ(engine->PickWorld({0.5f, 0.5f}), low);
  // Finger events are given in screen positions, so the world point has to go through the camera
  // first.
  Vec2 s = engine->WorldToScreen({0, 0, 0});
  engine->PushInput({InputEvent::FingerDown, 0, s});
  // The finger goes down and up in separate frames. A press and a release on the same element then
  // make one tap as well.
  engine->StepFrames(1);
  engine->PushInput({InputEvent::FingerUp, 0, s});
  engine->StepFrames(1);
  EXPECT_EQ(lp->presses, 1);
  EXPECT_EQ(lp->releases, 1);
  EXPECT_EQ(lp->taps, 1);
  EXPECT_EQ(sp->presses, 0);
  EXPECT_EQ(engine->PickWorld({5, 5}), nullptr);
}

TEST_F(EngineTest, CheckTouchOnUiAndButtonPress) {
  Element* canvas = Add("Canvas");
  canvas->is_ui = true;
  canvas->size = {540, 960};
  Element* btn = Add("Button_X", canvas);
  btn->is_ui = true;
  btn->size = {100, 100};
  // Measured from the centre of the canvas. A 540 by 960 canvas has its centre at (270, 480), so
  // 200 up gives the (270, 680) checked below.
  btn->SetLocalPosition({0, 200, 0});
  btn->Add<Image>();
  auto* b = btn->Add<Button>();
  int clicks = 0;
  b->AddListener([&] { ++clicks; });
  Vec3 c = btn->Position();
  EXPECT_FLOAT_EQ(c.x, 270);
  EXPECT_FLOAT_EQ(c.y, 680);
  engine->PushInput({InputEvent::FingerDown, 0, {c.x, c.y}});
  engine->StepFrames(1);
  EXPECT_TRUE(engine->CheckTouchOnUI());
  engine->PushInput({InputEvent::FingerUp, 0, {c.x, c.y}});
  engine->StepFrames(1);
  EXPECT_EQ(clicks, 1);
  // This point is on the canvas but far from the button, which spans 220 to 320 across and 630 to
  // 730 up. A canvas with no control there does not count as a touch on the UI.
  engine->PushInput({InputEvent::FingerDown, 0, {20, 20}});
  engine->StepFrames(1);
  EXPECT_FALSE(engine->CheckTouchOnUI());
  engine->PushInput({InputEvent::FingerUp, 0, {20, 20}});
  // A button that is not interactable refuses the tap: TapElement returns false and the listener
  // is not called, so the count stays at 1.
  b->interactable = false;
  engine->StepFrames(1);
  EXPECT_FALSE(engine->TapElement(btn));
  EXPECT_EQ(clicks, 1);
}

// A class of its own, derived from a behaviour the table is asked about.
class DerivedProbe : public Probe {
  MOTOS_COMPONENT(DerivedProbe)
};

TEST_F(EngineTest, ComponentKindsAnswerAsACastDoesForDerivedAndUnrelatedClasses) {
  using Kinds = ComponentKinds<Probe, Button, Image>;
  // The table gives each listed class a bit by its place in the list: Probe 1, Button 2, Image 4.
  // A component that is none of them answers 0.
  Kinds kinds;
  Element* e = Add("e");
  Component* probe = e->Add<Probe>();
  Component* derived = e->Add<DerivedProbe>();
  Component* image = e->Add<Image>();
  Component* text = e->Add<Text>();
  // Twice each: the second answer comes from the table.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(kinds.Of(probe), Kinds::Bit<Probe>());
    EXPECT_EQ(kinds.Of(derived), Kinds::Bit<Probe>()) << "a derived class is its base, as for dynamic_cast";
    EXPECT_EQ(kinds.Of(image), Kinds::Bit<Image>());
    EXPECT_EQ(kinds.Of(text), 0u);
  }
  EXPECT_EQ(Kinds::Bit<Image>(), 4u);
  // Every registered class, more than the table first holds: answers kept
  // while it grows are still a cast's.
  std::vector<std::unique_ptr<Component>> all;
  // Makes one bare object of every registered class, attached to no element, just to have its type
  // looked up.
  for (const std::string& name : ComponentRegistry::Get().Names()) all.push_back(ComponentRegistry::Get().Find(name)->make());
  ASSERT_GT(all.size(), 16u);
  for (int round = 0; round < 2; ++round)
    for (const auto& c : all) {
      // The expected bits come from real casts and have to follow the order of the Kinds list.
      // Changing that list means changing the 1, 2 and 4 here.
      const unsigned cast = (dynamic_cast<const Probe*>(c.get()) ? 1u : 0u) |
                            (dynamic_cast<const Button*>(c.get()) ? 2u : 0u) |
                            (dynamic_cast<const Image*>(c.get()) ? 4u : 0u);
      EXPECT_EQ(kinds.Of(c.get()), cast) << c->TypeName();
    }
}

// Which screen control takes a touch: its first Image or Text when it is a
// raycast target, any button, and never outside a scroll view that clips it.
TEST_F(EngineTest, TouchPickAsksImagesTextsControlsAndScrollClips) {
  Element* canvas = Add("Canvas");
  canvas->is_ui = true;
  canvas->size = {540, 960};
  // Makes a 100 by 100 screen control whose centre lies at the given offset from its parent's
  // centre.
  auto control = [&](const std::string& name, Element* parent, Vec3 at) {
    Element* c = Add(name, parent);
    c->is_ui = true;
    c->size = {100, 100};
    c->SetLocalPosition(at);
    return c;
  };
  Element* text = control("Text_Hit", canvas, {-150, 300, 0});
  text->Add<Text>()->raycast_target = true;
  Element* quiet = control("Text_Quiet", canvas, {150, 300, 0});
  quiet->Add<Text>()->raycast_target = false;
  Element* under = control("Image_Under", canvas, {0, 0, 0});
  under->Add<Image>();
  Element* over = control("Image_Over", canvas, {0, 0, 0});
  over->Add<Image>()->raycast_target = false;  // drawn over, lets touches through
  Element* view = control("Scroll", canvas, {0, -300, 0});
  view->Add<ScrollView>();
  Element* inside = control("Button_In", view, {0, 0, 0});
  inside->Add<Button>();
  // The view is 100 high, so it reaches 50 up from its centre. This button spans 70 to 170 above
  // that centre and lies wholly outside, so a touch on it finds nothing.
  Element* clipped = control("Button_Out", view, {0, 120, 0});
  clipped->Add<Button>();
  struct Case {
    Element* at;
    Element* want;
  } cases[] = {{text, text}, {quiet, nullptr}, {under, under}, {inside, inside}, {clipped, nullptr}};
  for (auto& c : cases) {
    // Each control is touched at its own centre. For the two stacked images the centre is shared,
    // so the lower one must be found through the upper one.
    Vec3 p = c.at->Position();
    EXPECT_EQ(engine->PickUi({p.x, p.y}), c.want) << c.at->name;
  }
  // Turning the flag on after a pick has already answered null must change the next answer, so a
  // result kept from the first pick would fail here.
  quiet->Get<Text>()->raycast_target = true;
  Vec3 q = quiet->Position();
  EXPECT_EQ(engine->PickUi({q.x, q.y}), quiet);
}

TEST_F(EngineTest, FallingBodyStopsOnASolidCollider) {
  Element* floor = Add("floor");
  // The floor is 0.2 thick, so its top is at 0.1. A box 0.5 high resting on it has its centre at
  // 0.35, well inside the wide tolerance used below.
  floor->Add<BoxCollider>()->size = {4, 0.2f};
  Element* box = Add("box");
  box->SetLocalPosition({0, 6, 0});
  box->Add<BoxCollider>()->size = {0.5f, 0.5f};
  auto* rb = box->Add<Rigidbody>();
  engine->StepSeconds(0.5);
  EXPECT_LT(box->Position().y, 6.f);
  engine->StepSeconds(2);
  // Coming to rest switches the body to kinematic, which is how the test tells a landed box from
  // one that is merely passing the floor.
  EXPECT_TRUE(rb->kinematic);
  EXPECT_NEAR(box->Position().y, 0.3f, 0.5f);
}

// The upper bound is left out, so RandomRange(3, 7) gives 3 to 6. Seeding again with the fixture's
// 7 must repeat all 50 numbers, which holds only while nothing else draws from the generator
// before them.
TEST_F(EngineTest, RandomRangeStaysInsideAndRepeatsWithTheSeed) {
  std::vector<int> first;
  for (int i = 0; i < 50; ++i) {
    int v = engine->RandomRange(3, 7);
    EXPECT_GE(v, 3);
    EXPECT_LT(v, 7);
    first.push_back(v);
  }
  engine->SeedRandom(7);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(engine->RandomRange(3, 7), first[i]);
  // An empty range gives its lower bound instead of failing.
  EXPECT_EQ(engine->RandomRange(5, 5), 5);
}

TEST(FixedStep, RealTimeIsPaidOutInWholeStepsWithCappedCatchUp) {
  struct Case {
    const char* what;
    std::vector<double> real;   // seconds of each window frame
    int steps;                  // game steps over all of them
  };
  const double s = FixedStep::kStep;
  // The steps are 1/60 s long. The uneven frames add up to 0.067 s, just over four steps (0.0667
  // s), so the rest of one frame must carry into the next. After the hitch, the last frame gives a
  // single step, which shows that the time over the cap was dropped and not owed. A negative frame
  // must not leave a debt either, or the good frame after it would give no step.
  const std::vector<Case> cases = {
      {"a 60 Hz display: one step a frame, 10 minutes long", std::vector<double>(36000, s), 36000},
      {"a 120 Hz display: a step every other frame", std::vector<double>(120, s / 2), 60},
      {"uneven frames sum up", {0.010, 0.030, 0.005, 0.022}, 4},
      {"a one-second hitch runs the catch-up cap and drops the rest",
       {s, 1.0, s}, 1 + FixedStep::kMaxCatchUp + 1},
      {"time running backwards counts as nothing", {-1.0, s}, 1},
  };
  for (const auto& c : cases) {
    // A new clock for each case, since it carries unspent time from one call to the next.
    FixedStep clock;
    int n = 0;
    for (double r : c.real) {
      int k = clock.Advance(r);
      // The cap holds for every single frame, not just for the sum, so a long hitch cannot make
      // one frame run an unbounded number of steps.
      ASSERT_LE(k, FixedStep::kMaxCatchUp) << c.what;
      n += k;
    }
    EXPECT_EQ(n, c.steps) << c.what;
  }
}

// A window whose frames take their own real time.
class UnevenBackend : public Backend {
 public:
  std::vector<double> real;
  size_t next = 0;
  int drawn = 0;
  bool headless() const override { return false; }
  // Hands out the listed frame times one by one. When they run out it asks the engine to quit and
  // reports no time, which is what lets Run come to an end.
  double BeginFrame(Engine& e) override {
    if (next >= real.size()) e.Quit();
    return next < real.size() ? real[next++] : 0;
  }
  void Render(Engine& e) override { ++drawn; }
  AudioOut& audio() override { return audio_; }
  AudioOut audio_;
};

TEST_F(EngineTest, AWindowStepsTheSameFixedStepAsHeadless) {
  Element* e = Add("probe");
  auto* p = e->Add<Probe>();
  p->StartRoutine(p->GameTicker());
  UnevenBackend window;
  // Four uneven frames add up to 0.067 s, 100 times over: 400 window frames and 6.7 s in all, an
  // average of 0.01675 s a frame.
  for (int i = 0; i < 100; ++i) window.real.insert(window.real.end(), {0.004, 0.013, 0.031, 0.019});
  engine->SetBackend(&window);
  engine->Run();
  // The window is a local of this test and goes away before the fixture's engine does, so the
  // engine must let go of it here.
  engine->SetBackend(nullptr);
  EXPECT_DOUBLE_EQ(engine->clock().delta, FixedStep::kStep);
  EXPECT_NEAR(engine->clock().realtime, 400 * 0.01675, FixedStep::kStep);
  EXPECT_EQ(engine->clock().frame, std::llround(engine->clock().realtime / FixedStep::kStep));
  // 6.7 s of game time hold six whole seconds, the same count as stepping that time by hand would
  // give.
  EXPECT_EQ(p->game_waits, 6);
  EXPECT_LT(window.drawn, engine->clock().frame) << "catch-up steps are not drawn";
}

TEST_F(EngineTest, ActionQueueDrainsOncePerFrameFromAnyThread) {
  int n = 0;
  // The outer action posts the inner one while the queue is being drained. Were the inner one run
  // in the same drain, an action that posts itself again would hold up the frame for ever.
  std::thread th([&] { engine->Post([&] { ++n; engine->Post([&] { ++n; }); }); });
  // The thread has ended before the first step, so the action is surely in the queue and the count
  // does not depend on timing.
  th.join();
  engine->StepFrames(1);
  EXPECT_EQ(n, 1) << "an action posted while draining waits for the next frame";
  engine->StepFrames(1);
  EXPECT_EQ(n, 2);
}

TEST(BezierPathTest, EqualFractionsGiveEqualArcLengths) {
  // A rounded rectangle with uneven anchor spacing: parameter steps would be uneven.
  BezierPath path({{-2, -3}, {2, -3}, {2.5f, -2}, {2.5f, 3}, {-2.5f, 3}, {-2.5f, -2}}, true);
  ASSERT_GT(path.Length(), 10.f);
  // Each step's arc length, traced finely along the curve.
  const int n = 60, sub = 40;
  // The share of the whole length that each of the 60 steps should cover if equal fractions mean
  // equal distances.
  float expected = path.Length() / n;
  for (int i = 0; i < n; ++i) {
    float arc = 0;
    for (int k = 0; k < sub; ++k) {
      // Cuts step i into 40 short chords and adds them up. Measuring only from end to end would
      // cut the rounded corners and come out too short.
      float a = (i + static_cast<float>(k) / sub) / n, b = (i + static_cast<float>(k + 1) / sub) / n;
      arc += Distance(path.PointAt(a), path.PointAt(b));
    }
    EXPECT_NEAR(arc, expected, expected * 0.02f) << "step " << i;
  }
  // Fractions below 0 are held at the start, and the open path below shows the same for values
  // above 1 at the end.
  EXPECT_EQ(path.PointAt(-1), Vec3(-2, -3));
  EXPECT_EQ(path.PointAt(0), Vec3(-2, -3));
  EXPECT_EQ(path.PointAt(1), Vec3(-2, -3)) << "a closed path ends where it starts";
  BezierPath open({{0, 0}, {1, 0}, {3, 0}}, false);
  EXPECT_EQ(open.PointAt(2), Vec3(3, 0));
  // The anchors sit at 0, 1 and 3, so half of the length is at x = 1.5. Half of the parameter
  // range would be the middle anchor at x = 1, so this tells the two apart.
  EXPECT_NEAR(open.PointAt(0.5f).x, 1.5f, 0.01f);
}

class SceneFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    // The process id in the name keeps test processes that run side by side out of each other's
    // files.
    dir = std::filesystem::temp_directory_path() / ("motos_scene_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Replaces the one scene file and returns its path. The stream is a temporary, closed at the end
  // of its statement, so the text is on disk before a loader opens it.
  std::string Write(const std::string& text) {
    auto p = dir / "s.json";
    std::ofstream(p) << text;
    return p.string();
  }
  std::filesystem::path dir;
};

TEST_F(SceneFileTest, ErrorsNameFileElementAndReason) {
  EngineOptions o;
  Engine engine(o);
  struct Case {
    const char* text;
    const char* expect;
  } cases[] = {
      {R"({"name":"S","elements":[{"name":"A","components":[{"type":"Nope"}]}]})", "element 'A': unknown behaviour 'Nope'"},
      {R"({"name":"S","elements":[{"name":"B","components":[{"type":"Image","colour":"#fff"}]}]})",
       "element 'B': 'Image' has no field 'colour'"},
      {R"({"name":"S","elements":[{"name":"C","components":[{"type":"Image","fill_amount":"x"}]}]})",
       "element 'C': field 'Image.fill_amount': expected a number"},
      {R"({"name":"S","elements":[{"name":"D","components":[{"type":"Toggle","graphic":"@Missing"}]}]})",
       "element 'D': field 'Toggle.graphic': reference '@Missing' names no element"},
      {R"({"name":"S","elements":[{"name":"E","colour":1}]})", "element 'E': unknown key 'colour'"},
      {R"({"name":"S","elements":[{"name":"F","components":[{"type":"Button","on_click":[{"target":"@F","call":"Button.Fly"}]}]}]})",
       "'Button' has no method 'Fly'"},
      {R"({"name":"S","elements":[)", "is truncated"},
      {R"({"name":"S","elements":[}])", "malformed JSON"},
      {"  \n", "is empty"},
  };
  for (auto& c : cases) {
    std::string path = Write(c.text);
    std::string err;
    EXPECT_EQ(LoadSceneFile(path, &err), nullptr) << c.text;
    // The message has to name the file as well as the reason, so that a bad scene can be found
    // from the log line alone.
    EXPECT_NE(err.find(path), std::string::npos) << err;
    EXPECT_NE(err.find(c.expect), std::string::npos) << err;
  }
  std::string err;
  EXPECT_EQ(LoadSceneFile((dir / "absent.json").string(), &err), nullptr);
  EXPECT_NE(err.find("cannot be read"), std::string::npos);
}

// The start-up check hands its parsed scene to the one load that follows;
// later loads read the file again.
TEST_F(SceneFileTest, AKeptSceneDocumentServesOneLoadThenTheFileIsReadAgain) {
  EngineOptions o;
  Engine engine(o);
  std::string path = Write(R"({"name":"OnDisk","elements":[{"name":"A"}]})");
  // The kept document and the file have different scene names, so the name of the loaded scene
  // tells which of the two was used. The document is kept under the same path the load asks for.
  KeepSceneDocument(path, Json::parse(R"({"name":"Kept","elements":[{"name":"B"}]})"));
  std::string err;
  auto first = LoadSceneFile(path, &err);
  ASSERT_NE(first, nullptr) << err;
  EXPECT_EQ(first->name(), "Kept");
  auto second = LoadSceneFile(path, &err);
  ASSERT_NE(second, nullptr) << err;
  EXPECT_EQ(second->name(), "OnDisk");
  EXPECT_FALSE(TakeSceneDocument(path).has_value());
}

TEST_F(SceneFileTest, ButtonBindingCallsTheNamedMethod) {
  EngineOptions o;
  Engine engine(o);
  // The binding names its target element by "@Music", and the call names a component class and a
  // method, here AudioSource and Play.
  std::string path = Write(R"({"name":"S","elements":[
    {"name":"Music","components":[{"type":"AudioSource","clip":"sounds/x"}]},
    {"name":"Btn","ui":true,"components":[{"type":"Button","on_click":[{"target":"@Music","call":"AudioSource.Play"}]}]}]})");
  std::string err;
  auto s = LoadSceneFile(path, &err);
  ASSERT_NE(s, nullptr) << err;
  engine.RunScene(std::move(s));
  engine.StepFrames(1);
  // Goes through the button as a tap does, so the stored binding is what starts the sound and
  // raises plays to 1.
  ASSERT_TRUE(engine.TapElement(engine.Find("Btn")));
  EXPECT_EQ(engine.Find("Music")->Get<AudioSource>()->plays, 1);
}

// A game scene that cannot be read ends the run with exit 4 instead of a
// loading screen that never ends.
TEST(LoadingTest, AGameSceneThatCannotBeReadEndsTheRun) {
  SetLogToStderr(false);
  SetLogCapture(true);
  // The captured log is shared by the whole process. Lines left by an earlier test would upset the
  // count of exactly one failure below.
  ClearLogCapture();
  const auto root = std::filesystem::temp_directory_path() / ("motos_loading_" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "scenes");
  // The loading scene is the real one from the data directory; only the game scene that it goes on
  // to load is broken.
  std::filesystem::copy_file(std::string(MOTOS_DATA_DIR) + "/scenes/Loading.json", root / "scenes/Loading.json");
  // Cut off in the middle of a key, so the reader reports a truncated file and not merely
  // malformed JSON.
  std::ofstream(root / "scenes/GameScene.json") << "{\"name\": \"GameScene\", \"elem";
  EngineOptions o;
  o.headless = true;
  o.data_root = root.string();
  Engine engine(o);
  ASSERT_TRUE(engine.LoadScene("Loading"));
  EXPECT_EQ(engine.Run(30), 4);
  // The failure itself has to end the run early, within a second on the engine's clock.
  EXPECT_LT(engine.clock().realtime, 1.0);
  EXPECT_NE(engine.loader().error().find("GameScene.json: is truncated"), std::string::npos) << engine.loader().error();
  EXPECT_EQ(LogCount("scene load failed"), 1u);
  std::filesystem::remove_all(root);
  SetLogCapture(false);
}

TEST(LoadingTest, BarAndPercentFollowTheLoaderUntilTheGameSceneRuns) {
  SetLogToStderr(false);
  SetLogCapture(true);
  EngineOptions o;
  Engine engine(o);
  ASSERT_TRUE(engine.LoadScene("Loading"));
  Element* bar = engine.Find("Image_ProgressBar");
  Element* txt = engine.Find("Text_ProgressBar");
  ASSERT_TRUE(bar && txt);
  engine.StepFrames(1);
  EXPECT_TRUE(LogContains("start loading"));
  EXPECT_FLOAT_EQ(bar->Get<Image>()->fill_amount, 0.f);
  EXPECT_EQ(txt->Get<Text>()->text, "0%");
  auto* l = engine.Find("Loading")->Get<Loading>();
  // The bar takes the fraction as it is, while the text rounds to whole percent: 0.456 is shown as
  // 46%, not 45%.
  l->ShowProgress(0.456f);
  EXPECT_NEAR(bar->Get<Image>()->fill_amount, 0.456f, 1e-6);
  EXPECT_EQ(txt->Get<Text>()->text, "46%");
  // The file is read on a worker thread: give it real time, not just frames.
  for (int i = 0; i < 5000 && engine.scene()->name() != "GameScene"; ++i) {
    engine.StepFrames(1);
    // With at least 1 ms a round, the 5000 rounds give the worker thread five seconds or more. The
    // loop ends as soon as the scene changes, and the check after it reports the loader's error if
    // it never does.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(engine.scene()->name(), "GameScene") << engine.loader().error();
  engine.StepFrames(2);
  Element* bg = engine.FindAmongAll("BackGround_Camera");
  ASSERT_NE(bg, nullptr);
  auto* cam = bg->Get<Camera>();
  EXPECT_EQ(cam->depth, -10);
  EXPECT_EQ(cam->culling_mask, 0);
  EXPECT_EQ(cam->background, (Color{0, 0, 0, 1}));
  SetLogCapture(false);
}

TEST(InputScriptTest, BadLinesAreReportedWithTheirNumber) {
  struct Case {
    const char* text;
    const char* expect;
  } cases[] = {
      {"1 tap A\nx tap B\n", "line 2: 'x' is not a time"},
      {"# c\n\n1 jump A\n", "line 3: unknown action 'jump'"},
      {"1 tap\n", "line 1: tap needs one target"},
      {"1 drag A\n", "line 1: drag needs two targets"},
      {"2 tap A\n1 tap B\n", "line 2: times must not go backwards"},
      {"1 back now\n", "line 1: back takes no target"},
      {"-1 tap A\n", "line 1:"},
  };
  for (auto& c : cases) {
    std::string err;
    EXPECT_FALSE(InputScript::Parse(c.text, &err)) << c.text;
    EXPECT_NE(err.find(c.expect), std::string::npos) << err;
  }
  std::string err;
  // Two lines at the same second are in order: they run in the same frame.
  auto ok = InputScript::Parse("0.5 tap Button_Shop # open\n1 drag 0.9,-1.2 start_line\n2 back\n2 back\n", &err);
  ASSERT_TRUE(ok) << err;
  // Four lines make four actions. The trailing "# open" is dropped as a comment, and the two at
  // second 2 are both kept.
  ASSERT_EQ(ok->actions().size(), 4u);
  // A target written as two numbers with a comma is a point; anything else, such as start_line, is
  // kept as an element's name.
  EXPECT_TRUE(ok->actions()[1].a.is_point);
  EXPECT_FLOAT_EQ(ok->actions()[1].a.point.y, -1.2f);
  EXPECT_EQ(ok->actions()[1].b.name, "start_line");
}

TEST_F(EngineTest, InputScriptDragsAndStopsOnAMissingTarget) {
  Element* m = Add("moto");
  m->SetLocalPosition({-1, 0, 0});
  m->Add<BoxCollider>();
  auto* p = m->Add<Probe>();
  std::string err;
  // The target "ghost" is not in the scene. Parsing still succeeds, because names are looked up
  // only when their action runs.
  auto s = InputScript::Parse("0.1 drag moto 1,0\n0.5 tap ghost\n", &err);
  ASSERT_TRUE(s) << err;
  engine->SetInputScript(std::make_unique<InputScript>(std::move(*s)));
  // By 0.45 s the drag that began at 0.1 s is over, with one press and one release on the element
  // it started from, and the second line is not yet due.
  engine->StepSeconds(0.45);
  EXPECT_EQ(p->presses, 1);
  EXPECT_EQ(p->releases, 1);
  EXPECT_FALSE(engine->quitting());
  // The clock goes to 0.65 s, past the line at 0.5 s. Its missing target ends the run with exit
  // code 3, and the error names the script line.
  engine->StepSeconds(0.2);
  EXPECT_TRUE(engine->quitting());
  EXPECT_EQ(engine->exit_code(), 3);
  EXPECT_NE(engine->input_script()->error().find("line 2"), std::string::npos);
}

}  // namespace
}  // namespace motos
