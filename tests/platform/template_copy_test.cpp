// Templates copied from their prototype: the same tree as building the file;
// and the per-frame shortcuts of effects: a resting particle system, the
// looping animations' look worked out when read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

#include "platform/controls.h"
#include "platform/drawn_shape.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/particles.h"
#include "platform/scene.h"
#include "platform/scene_file.h"

namespace motos {
namespace {

namespace fs = std::filesystem;

// Element numbers differ between two trees; their places in tree order do not.
void NumberInOrder(const Element& e, std::map<uint64_t, int>* order) {
  order->emplace(e.id(), static_cast<int>(order->size()));
  for (auto& c : e.children()) NumberInOrder(*c, order);
}

void Renumber(Json& j, const std::map<uint64_t, int>& order) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == "_id" && it.value().is_number_unsigned()) {
        auto f = order.find(it.value().get<uint64_t>());
        it.value() = f == order.end() ? -1 : f->second;
      } else {
        Renumber(it.value(), order);
      }
    }
  } else if (j.is_array()) {
    for (auto& x : j) Renumber(x, order);
  } else if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if (s.size() > 1 && s[0] == '#') {
      auto f = order.find(std::stoull(s.substr(1)));
      j = f == order.end() ? "outside " + s : "#in" + std::to_string(f->second);
    }
  }
}

// Every field of every component, names, places and flags, numbers by place.
Json Described(const Element& e) {
  std::map<uint64_t, int> order;
  NumberInOrder(e, &order);
  Json d = DescribeElement(e);
  Renumber(d, order);
  return d;
}

// What building the template from its file gives (Instantiate without a prototype).
std::unique_ptr<Element> Parsed(const std::string& path, const Scene* scene) {
  std::string err;
  const Json* t = FindTemplate(path, &err);
  if (!t) return nullptr;
  LoadContext ctx;
  auto e = BuildElement(*t, ctx, "templates/" + path + ".json");
  ctx.built.push_back(e.get());
  ResolveRefs(ctx, scene, "templates/" + path + ".json");
  return e;
}

TEST(TemplateCopy, EveryShippedTemplateCopiesAsItBuilds) {
  ClearTemplateCache();
  const fs::path root = fs::path(MOTOS_DATA_DIR) / "templates";
  int copied = 0;
  for (auto& f : fs::recursive_directory_iterator(root)) {
    if (f.path().extension() != ".json") continue;
    std::string path = fs::relative(f.path(), root).replace_extension().string();
    SCOPED_TRACE(path);
    auto parsed = Parsed(path, nullptr);
    ASSERT_TRUE(parsed);
    auto first = CopyTemplate(path);
    auto second = CopyTemplate(path);
    ASSERT_TRUE(first && second) << "a shipped template keeps to itself and gets a prototype";
    EXPECT_EQ(Described(*first), Described(*parsed));
    EXPECT_EQ(Described(*second), Described(*parsed));
    // Made in the same order: the copy's numbers run as a build's would.
    std::map<uint64_t, int> a, b;
    NumberInOrder(*second, &a);
    NumberInOrder(*first, &b);
    EXPECT_EQ(a.size(), b.size());
    EXPECT_EQ(a.begin()->first - b.begin()->first, a.size()) << "one number per element, in tree order";
    ++copied;
  }
  EXPECT_GT(copied, 20);
  ClearTemplateCache();
}

class TemplateCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    dir = fs::temp_directory_path() / ("motos_tmpl_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "templates" / "T");
    // References inside the template (a field, a list, a call's target),
    // a switched-off component, a hidden child, a map and a colour.
    Write("T/Inner", R"({"name": "Inner", "ui": true, "size": [200, 80], "components": [
        {"type": "ScrollView", "content": "@Content", "horizontal": true},
        {"type": "Animator", "kind": "pulse", "flags": {"opened": false}, "enabled": false}],
      "children": [
        {"name": "Content", "pos": [3, 4], "anchor": [0, 1], "components": [{"type": "Image", "color": "#ff000080"}]},
        {"name": "Knob", "active": false, "components": [
          {"type": "Toggle", "graphic": "@Content"},
          {"type": "Button", "on_click": [{"target": "@Inner", "call": "Animator.Open"}]}]}]})");
    // A reference to the scene: only a build in the scene of the day finds it.
    Write("T/Outside", R"({"name": "Outside", "components": [{"type": "ScrollView", "content": "@Main Camera"}]})");
    Write("T/Broken", R"({"name": "Broken", "components": [{"type": "NoSuchThing"}]})");
    Write("T/Burst", R"({"name": "Burst", "components": [
        {"type": "ParticleSystem", "max_particles": 4, "lifetime": 0.2, "play_on_awake": true}]})");
    ClearTemplateCache();
    EngineOptions o;
    o.seed_given = true;
    o.seed = 7;
    o.data_root = dir.string();
    engine = std::make_unique<Engine>(o);
    auto s = std::make_unique<Scene>("Test");
    auto cam = std::make_unique<Element>("Main Camera");
    cam->Add<Camera>();
    s->AddRoot(std::move(cam));
    engine->RunScene(std::move(s));
  }
  void TearDown() override {
    engine.reset();
    ClearTemplateCache();
    fs::remove_all(dir);
  }
  void Write(const std::string& path, const std::string& text) {
    std::ofstream(dir / "templates" / (path + ".json")) << text;
  }
  fs::path dir;
  std::unique_ptr<Engine> engine;
};

TEST_F(TemplateCopyTest, ReferencesInsideGoToTheCopysOwnElements) {
  Element* a = engine->Instantiate("T/Inner");
  Element* b = engine->Instantiate("T/Inner");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->name, "Inner(Clone)");
  auto parsed = Parsed("T/Inner", engine->scene());
  Json want = Described(*parsed);
  want["name"] = "Inner(Clone)";
  for (Element* copy : {a, b}) {
    EXPECT_EQ(Described(*copy), want);
    Element* content = copy->FindChild("Content");
    Element* knob = copy->FindChild("Knob");
    EXPECT_EQ(copy->Get<ScrollView>()->content.Get(), content);
    EXPECT_EQ(knob->Get<Toggle>()->graphic.Get(), content);
    ASSERT_EQ(knob->Get<Button>()->on_click.size(), 1u);
    EXPECT_EQ(knob->Get<Button>()->on_click[0].target.Get(), copy);
    EXPECT_FALSE(knob->active_self());
    EXPECT_FALSE(copy->Get<Animator>()->enabled());
    EXPECT_EQ(copy->Get<Animator>()->kind.code(), AnimationKind::Code::kPulse);
  }
  // The call reaches the copy it was made with.
  b->Get<Animator>()->Close();
  a->FindChild("Knob")->Get<Button>()->on_click[0].Invoke();
  EXPECT_TRUE(a->Get<Animator>()->GetBool("opened"));
  EXPECT_FALSE(b->Get<Animator>()->GetBool("opened"));
}

TEST_F(TemplateCopyTest, ATemplateReachingOutsideOrBrokenIsBuiltFromItsFile) {
  EXPECT_FALSE(CopyTemplate("T/Outside"));
  Element* out = engine->Instantiate("T/Outside");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->Get<ScrollView>()->content.Get(), engine->scene()->FindAmongAll("Main Camera"));
  EXPECT_FALSE(CopyTemplate("T/Broken"));
  std::string err;
  EXPECT_FALSE(engine->Instantiate("T/Broken", nullptr, &err));
  EXPECT_NE(err.find("unknown behaviour 'NoSuchThing'"), std::string::npos) << err;
  EXPECT_FALSE(engine->Instantiate("T/Missing", nullptr, &err));
  EXPECT_NE(err.find("T/Missing"), std::string::npos) << err;
  EXPECT_FALSE(CopyTemplate("../escape"));
}

// A copy made after others have played is what the file makes: the
// prototype holds nothing of its copies' lives.
TEST_F(TemplateCopyTest, CopiesAfterPlayedOnesAreFresh) {
  Element* first = engine->Instantiate("T/Burst");
  ASSERT_TRUE(first);
  ElementRef gone(first);
  EXPECT_EQ(first->ChildCount(), 4);
  engine->StepSeconds(0.5);
  EXPECT_FALSE(gone.Get()) << "the burst ends and goes";
  Element* again = engine->Instantiate("T/Burst");
  ASSERT_TRUE(again);
  auto* ps = again->Get<ParticleSystem>();
  EXPECT_EQ(ps->emitted(), 4);
  EXPECT_EQ(again->ChildCount(), 4);
  auto parsed = Parsed("T/Burst", engine->scene());
  Json want = Described(*parsed), got = Described(*again);
  want["name"] = got["name"];
  got["children"] = Json::array();  // its particles, from its Play on waking
  EXPECT_EQ(got, want);
}

// A system waiting for its Play is skipped by the frame, and a Play wakes it
// whenever it comes, again after it has ended.
TEST_F(TemplateCopyTest, ARestingParticleSystemWakesOnPlay) {
  auto made = std::make_unique<Element>("Sparks");
  auto* ps = made->Add<ParticleSystem>();
  ps->play_on_awake = false;
  ps->destroy_when_done = false;
  ps->lifetime = 0.1f;
  Element* e = engine->Adopt(std::move(made), nullptr);
  int done = 0;
  ps->on_done = [&] { ++done; };
  engine->StepSeconds(1);
  EXPECT_EQ(ps->emitted(), 0);
  for (int round = 1; round <= 2; ++round) {
    ps->Play(3);
    ASSERT_EQ(e->ChildCount(), 3);
    Vec3 before = e->Child(0)->Position();
    engine->StepFrames(1);
    EXPECT_NE(e->Child(0)->Position().y, before.y) << "round " << round << ": the particles fly";
    engine->StepSeconds(0.5);
    EXPECT_EQ(done, round);
    EXPECT_FALSE(ps->playing());
    EXPECT_EQ(e->ChildCount(), 0);
  }
}

// A looping animation shows the look of its last update, whatever is
// written to it after (a phase, a kind) until the next; Rest shows rest.
TEST_F(TemplateCopyTest, ALoopingAnimationShowsItsLastUpdate) {
  Element* e = engine->Adopt(std::make_unique<Element>("Blinker"), nullptr);
  auto* an = e->Add<Animator>();
  an->kind = "blink";
  engine->StepSeconds(0.3);
  const float phase = an->phase;
  const float alpha = 0.55f + 0.45f * std::sin(phase * 6.2831853f);
  an->phase = 0;
  an->kind = "pulse";
  AnimatorAff({0, 0}, *an, 1);
  EXPECT_EQ(an->visual_alpha, alpha);
  EXPECT_EQ(an->visual_scale, 1.f);
  engine->StepFrames(1);
  EXPECT_EQ(an->Settled().visual_alpha, 1.f) << "a pulse now";
  EXPECT_NE(an->visual_scale, 1.f);
  an->Rest();
  EXPECT_EQ(an->Settled().visual_scale, 1.f);
  EXPECT_EQ(an->phase, 0.f);
}

}  // namespace
}  // namespace motos
