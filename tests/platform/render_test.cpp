// The SDL backend: what an offscreen frame shows, text runs, sound handles and
// the window's input, on SDL's dummy drivers.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "platform/controls.h"
#include "platform/element_listing.h"
#include "platform/physics.h"
#include "platform/registry.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_internal.h"
#include "tests/drawn_twice.h"

namespace motos {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kBg = 0x204060;  // the camera's background
constexpr Color kBgColor{0x20 / 255.f, 0x40 / 255.f, 0x60 / 255.f, 1};

void WriteFile(const fs::path& p, const std::string& s) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << s;
}

std::string SolidSvg(const char* fill) {
  return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
                     "<rect x=\"0\" y=\"0\" width=\"64\" height=\"64\" fill=\"") +
         fill + "\"/></svg>";
}

// Seconds of a quiet tone, 16-bit mono.
std::string ToneWav(int seconds = 1) {
  const int rate = 22050, n = rate * seconds;
  std::string pcm;
  for (int i = 0; i < n; ++i) {
    auto v = static_cast<int16_t>(3000 * std::sin(i * 2 * 3.14159 * 440 / rate));
    pcm.push_back(static_cast<char>(v & 0xFF));
    pcm.push_back(static_cast<char>((v >> 8) & 0xFF));
  }
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  return "RIFF" + u32(36 + pcm.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) + u32(rate * 2) + u16(2) +
         u16(16) + "data" + u32(pcm.size()) + pcm;
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SetLogToStderr(false);
    SetLogCapture(true);
    ClearLogCapture();
    root = fs::temp_directory_path() / ("motos_render_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    WriteFile(root / "art/test/red.svg", SolidSvg("#ff0000"));
    WriteFile(root / "art/test/white.svg", SolidSvg("#ffffff"));
    WriteFile(root / "art/test/broken.svg", "this is not a picture");
    const std::string red = SolidSvg("#ff0000");
    WriteFile(root / "art/test/cut.svg", red.substr(0, red.size() / 2 + 40));
    WriteFile(root / "sounds/tone.wav", ToneWav());
    WriteFile(root / "sounds/long.wav", ToneWav(4));  // long enough to stream
    EngineOptions o;
    o.data_root = root.string();
    engine = std::make_unique<Engine>(o);
    scene = std::make_unique<Scene>("RenderTest");
    auto cam = std::make_unique<Element>("Main Camera");
    auto* c = cam->Add<Camera>();
    c->background = kBgColor;
    scene->AddRoot(std::move(cam));
    auto canvas = std::make_unique<Element>("Canvas");
    canvas->is_ui = true;
    canvas->size = {540, 960};
    this->canvas = scene->AddRoot(std::move(canvas));
  }
  void TearDown() override {
    engine.reset();
    SetLogCapture(false);
    fs::remove_all(root);
  }

  // A screen control under `parent`, placed from its anchor in reference pixels.
  Element* Ui(Element* parent, const char* name, Vec2 anchor, Vec2 pos, Vec2 size) {
    auto el = std::make_unique<Element>(name);
    el->is_ui = true;
    el->anchor = anchor;
    el->SetLocalPosition({pos.x, pos.y, 0});
    el->size = size;
    return parent->AddChild(std::move(el));
  }
  Image* SolidImage(Element* parent, const char* name, Vec2 anchor, Vec2 pos, Vec2 size, Color c) {
    auto* img = Ui(parent, name, anchor, pos, size)->Add<Image>();
    img->color = c;
    return img;
  }
  SpriteRenderer* Sprite(const char* name, Vec3 at, const char* sprite) {
    auto el = std::make_unique<Element>(name);
    el->SetLocalPosition(at);
    auto* sr = el->Add<SpriteRenderer>();
    sr->sprite = sprite;
    scene->AddRoot(std::move(el));
    return sr;
  }

  // Turned, mirrored, scaled, tinted and half transparent sprites, some cut
  // by the screen's edges, and controls: a scaled picture, a turned one, and
  // in a scroll view scaled ones inside it and across its edge and a turned
  // one across its edge.
  struct TurnedScene {
    std::vector<SpriteRenderer*> sprites;
    Image* turned = nullptr;
  };
  TurnedScene BuildTurnedScene() {
    TurnedScene out;
    // A picture with soft edges, see-through parts and colours that differ
    // left and right, so a turn, a mirror or a stretch shows in its pixels.
    WriteFile(root / "art/test/pattern.svg",
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"40\">"
              "<rect x=\"2\" y=\"3\" width=\"20\" height=\"34\" fill=\"#e03010\"/>"
              "<circle cx=\"32\" cy=\"20\" r=\"13\" fill=\"#20c0f0\" fill-opacity=\"0.6\"/>"
              "<rect x=\"10\" y=\"8\" width=\"30\" height=\"6\" fill=\"#ffffff\" opacity=\"0.8\"/></svg>");
    struct Turn {
      const char* name;
      Vec3 at;
      float angle;
      Vec2 scale;
      Color tint;
    } turns[] = {
        {"Straight", {-1.5f, 3, 0}, 0, {1, 1}, {1, 1, 1, 1}},
        {"Mirrored", {0, 3, 0}, 0, {-1, 1}, {1, 1, 1, 1}},
        {"Small", {1.5f, 3, 0}, 0, {0.62f, 0.71f}, {1, 1, 1, 1}},
        {"Quarter", {-1.5f, 1.5f, 0}, 90, {1, 1}, {1, 1, 1, 1}},
        {"Slight", {0, 1.5f, 0}, 7.3f, {1.13f, 0.94f}, {0.3f, 1, 0.6f, 1}},
        {"HalfSeen", {1.5f, 1.5f, 0}, 133.7f, {0.8f, 1.2f}, {1, 1, 1, 0.55f}},
        {"MirroredTurned", {-1.5f, 0, 0}, -61, {-0.9f, 0.9f}, {1, 0.8f, 0.2f, 0.9f}},
        {"OffLeft", {-2.9f, -1.5f, 0}, 30.25f, {1.4f, 1.4f}, {1, 1, 1, 1}},
        {"OffTop", {0.3f, 4.95f, 0}, -12.5f, {1, 1}, {1, 1, 1, 1}},
        {"OffRight", {2.85f, -3, 0}, 200, {1.7f, 0.7f}, {1, 1, 1, 1}},
    };
    std::vector<SpriteRenderer*> sprites;
    int order = 0;
    for (const Turn& t : turns) {
      auto* sr = Sprite(t.name, t.at, "test/pattern");
      sr->element()->SetLocalRotation(t.angle);
      sr->element()->SetLocalScale(t.scale);
      sr->color = t.tint;
      sr->order = order++;
      sprites.push_back(sr);
    }
    // Controls: a scaled picture, a turned one, and scaled ones in a scroll
    // view, one inside it and one across its edge.
    auto pattern = [&](Element* parent, const char* name, Vec2 pos, Vec2 size) {
      auto* img = Ui(parent, name, {0, 0}, pos, size)->Add<Image>();
      img->sprite = "test/pattern";
      return img;
    };
    pattern(canvas, "Wide", {120, 200}, {150, 61});
    Image* turned = pattern(canvas, "TurnedControl", {400, 200}, {90, 70});
    turned->element()->SetLocalRotation(21);
    Element* view = Ui(canvas, "View", {0, 0}, {270, 80}, {200, 100});
    Element* content = Ui(view, "Content", {0.5f, 0.5f}, {0, 0}, {200, 100});
    view->Add<ScrollView>()->content = content;
    pattern(content, "InView", {30, 40}, {37, 29});
    pattern(content, "AcrossView", {180, 50}, {70, 55});
    // A turned one across the view's edge: turned, then cut by the clip.
    pattern(content, "TurnedAcrossView", {10, 60}, {60, 45})->element()->SetLocalRotation(-17);
    out.sprites = sprites;
    out.turned = turned;
    return out;
  }

  void Run() {
    engine->RunScene(std::move(scene));
    engine->StepFrames(1);
  }
  void Shoot() {
    std::string err;
    ASSERT_TRUE(RenderToSurfacePixels(*engine, &px, &w, &h, &err)) << err;
    ASSERT_EQ(w, 540);
    ASSERT_EQ(h, 960);
  }
  // A pixel by screen position, origin bottom left as the game counts.
  uint32_t At(int x, int y_up) const { return px[static_cast<size_t>(h - 1 - y_up) * w + x]; }
  static int Channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

  fs::path root;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Scene> scene;
  Element* canvas = nullptr;
  std::vector<uint32_t> px;
  int w = 0, h = 0;
};

// World sprites sit where the camera puts them; screen controls where their rect
// is; the background elsewhere; the PNG holds the same and repeats byte for byte.
TEST_F(RenderTest, ScreenshotShowsSpritesControlsAndBackground) {
  Sprite("Red", {-1, 2, 0}, "test/red");  // 96 px a unit: centre (174, 672), 96 px wide
  auto* big = Sprite("Big", {1, -2, 0}, "test/red");
  big->size = {2, 1};
  big->color = {0, 0, 1, 1};  // a tint multiplies the red away: black
  SolidImage(canvas, "Green", {0, 0}, {100, 100}, {80, 60}, {0, 1, 0, 1});
  Run();

  fs::path a = root / "a.png", b = root / "b.png";
  std::string err;
  ASSERT_TRUE(RenderScreenshot(*engine, a.string(), &err)) << err;
  ASSERT_TRUE(RenderScreenshot(*engine, b.string(), &err)) << err;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  std::string sa((std::istreambuf_iterator<char>(fa)), {}), sb((std::istreambuf_iterator<char>(fb)), {});
  ASSERT_FALSE(sa.empty());
  EXPECT_EQ(sa, sb);

  SDL_Surface* raw = IMG_Load(a.string().c_str());
  ASSERT_NE(raw, nullptr) << IMG_GetError();
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGB888, 0);
  SDL_FreeSurface(raw);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->w, 540);
  ASSERT_EQ(s->h, 960);
  auto pixel = [&](int x, int y_up) {
    auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + (959 - y_up) * s->pitch);
    return row[x] & 0xFFFFFFu;
  };
  struct Probe {
    int x, y;
    uint32_t want;
    const char* what;
  } probes[] = {
      {174, 672, 0xFF0000, "sprite centre"},   {174 + 40, 672 + 40, 0xFF0000, "sprite near its corner"},
      {174 + 56, 672, kBg, "right of sprite"}, {174, 672 - 56, kBg, "below sprite"},
      {366 - 90, 288, 0x000000, "wide tinted sprite, left end"}, {366 + 90, 288, 0x000000, "its right end"},
      {366 + 104, 288, kBg, "beyond its end"}, {100, 100, 0x00FF00, "image centre"},
      {100 + 38, 100 + 28, 0x00FF00, "image corner"}, {100 + 44, 100, kBg, "right of image"},
      {500, 900, kBg, "empty corner"},
  };
  for (auto& p : probes) EXPECT_EQ(pixel(p.x, p.y), p.want) << p.what;
  SDL_FreeSurface(s);
}

// The bottom of the world kept in a texture between frames draws the same
// pixels as drawing everything each time: both ways side by side over frames
// where nothing moves, where a sprite on top moves, and where one at the
// bottom does (which starts the kept layer again).
TEST_F(RenderTest, KeptWorldLayerDrawsTheSamePixels) {
  auto* ground = Sprite("Ground", {0, 0, 0}, "test/white");
  ground->size = {5, 9};
  ground->color = {0.3f, 0.6f, 0.2f, 1};
  auto* half = Sprite("Half", {-1, 1, 0}, "test/red");
  half->color = {1, 1, 1, 0.5f};
  half->order = 1;
  auto* turned = Sprite("Turned", {1, -1, 0}, "test/white");
  turned->order = 2;
  turned->element()->SetLocalRotation(30);
  auto* rider = Sprite("Rider", {0, 2, 0}, "test/red");
  rider->order = 5;
  rider->color = {0.2f, 0.2f, 1, 0.8f};
  Run();
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  DrawnTwice two("kept layer", 540, 960);
  ASSERT_TRUE(two.ready()) << SDL_GetError();
  auto& kept = two.kept;
  auto& plain = two.plain;
  plain.drawer->SetLayerCache(false);
  auto frame = [&](const char* what) {
    ASSERT_TRUE(two.Draw(*engine, SDL_PIXELFORMAT_RGB888)) << SDL_GetError();
    EXPECT_TRUE(kept.px == plain.px) << what;
    EXPECT_EQ(kept.px[480 * 540 + 270] & 0xFFFFFFu, plain.px[480 * 540 + 270] & 0xFFFFFFu) << what;
  };
  frame("first frame");
  frame("nothing moved");
  frame("nothing moved, from the kept layer");
  rider->element()->SetLocalPosition({0.5f, 1.5f, 0});
  frame("the rider moved");
  frame("the rider stays");
  half->element()->SetLocalPosition({-1.5f, 1, 0});
  frame("a sprite under the rider moved");
  frame("and stays");
  half->color.a = 0.25f;
  frame("a colour changed");
}

// Turned and scaled pictures kept between frames draw the same pixels as
// the renderer's own turning and scaling on every draw: both ways side by
// side, over a first frame, frames that keep the copies and frames that
// move, turn and tint things, with pictures cut by the screen's edges and by
// a scroll view.
TEST_F(RenderTest, KeptTurnedAndScaledCopiesDrawTheSamePixels) {
  auto [sprites, turned] = BuildTurnedScene();
  Run();

  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  DrawnTwice two("kept copies", 540, 960);
  ASSERT_TRUE(two.ready()) << SDL_GetError();
  auto& kept = two.kept;
  auto& plain = two.plain;
  plain.drawer->SetCopyCache(false);
  // Every sprite drawn every frame, none from the kept world layer.
  for (auto* o : {&kept, &plain}) o->drawer->SetLayerCache(false);
  auto frame = [&](const std::string& what) {
    ASSERT_TRUE(two.Draw(*engine, SDL_PIXELFORMAT_ARGB8888)) << SDL_GetError();
    int differ = 0, first = -1;
    for (size_t i = 0; i < kept.px.size(); ++i)
      if (kept.px[i] != plain.px[i] && differ++ == 0) first = static_cast<int>(i);
    EXPECT_EQ(differ, 0) << what << ": first at x " << first % 540 << ", y " << first / 540;
  };
  frame("first frame");
  frame("second frame, the stretches kept");
  frame("third frame, the turns kept");
  frame("fourth frame, all from kept copies");
  for (int step = 1; step <= 4; ++step) {
    for (size_t i = 0; i < sprites.size(); i += 2)
      sprites[i]->element()->SetLocalRotation(sprites[i]->element()->local_rotation() + 3.7f * step);
    sprites[4]->color.a = 0.2f * step;
    turned->element()->SetLocalPosition(turned->element()->local_position() - Vec3{1.5f, 0, 0});
    frame("step " + std::to_string(step) + ", half of them turned on");
    frame("step " + std::to_string(step) + ", still");
    frame("step " + std::to_string(step) + ", still, a third frame");
  }
}

// Our own turn of the turned pictures against the renderer's own turn, both
// drawers otherwise alike (no kept copies, no kept layer): over frames that
// turn, fade and move things, every pixel within a few steps and the same
// coverage (a picture's edge moved by a pixel would differ by far more).
TEST_F(RenderTest, OwnTurnDrawsTheSceneAsTheRenderersTurnWithinARounding) {
  auto [sprites, turned] = BuildTurnedScene();
  Run();
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  DrawnTwice two("own turn", 540, 960);
  ASSERT_TRUE(two.ready()) << SDL_GetError();
  two.plain.drawer->SetOwnTurn(false);
  for (auto* o : {&two.kept, &two.plain}) {
    o->drawer->SetCopyCache(false);
    o->drawer->SetLayerCache(false);
  }
  for (int step = 0; step < 8; ++step) {
    for (size_t i = 0; i < sprites.size(); i += 2)
      sprites[i]->element()->SetLocalRotation(sprites[i]->element()->local_rotation() + 11.3f * step);
    sprites[4]->color.a = 0.1f + 0.1f * step;
    turned->element()->SetLocalRotation(21 + 7.7f * step);
    turned->element()->SetLocalPosition(turned->element()->local_position() - Vec3{1.5f, 0, 0});
    ASSERT_TRUE(two.Draw(*engine, SDL_PIXELFORMAT_RGB888)) << SDL_GetError();
    const PixelGap g = Gap(two.kept.px, two.plain.px, 540, 960, kBg);
    EXPECT_LE(g.largest, 4) << "step " << step;
    EXPECT_LT(g.mean, 0.5) << "step " << step;  // its pictures are mostly translucent
    EXPECT_EQ(g.stray, 0) << "step " << step;
  }
}

// Fill amounts crop from their edge; faded materials show at 40%.
TEST_F(RenderTest, FillsAndFadedMaterials) {
  const Color white{1, 1, 1, 1};
  auto* hz = SolidImage(canvas, "Horizontal", {0, 0}, {100, 100}, {100, 100}, white);
  hz->fill_method = "horizontal";
  hz->fill_amount = 0.5f;
  auto* vt = SolidImage(canvas, "Vertical", {0, 0}, {300, 100}, {100, 100}, white);
  vt->fill_method = "vertical";
  vt->fill_amount = 0.5f;
  auto* rd = Ui(canvas, "Radial", {0, 0}, {100, 300}, {100, 100})->Add<Image>();
  rd->sprite = "test/white";
  rd->fill_method = "radial";
  rd->fill_amount = 0.25f;
  auto* none = SolidImage(canvas, "NoFill", {0, 0}, {300, 300}, {100, 100}, white);
  none->fill_amount = 0.1f;  // ignored without a fill method
  auto* faded = SolidImage(canvas, "Faded", {0, 0}, {100, 500}, {100, 100}, white);
  faded->material = "Materials/TransparencyUI";
  Sprite("FadedSprite", {0.5f, 0.5f, 0}, "test/white")->material = "Materials/Transparency";
  Run();
  Shoot();

  // Blending white over the background at 40%.
  auto faded_of = [](int bg) { return static_cast<int>(bg + (255 - bg) * 0.4f); };
  struct Probe {
    int x, y;
    uint32_t want;
    const char* what;
  } probes[] = {
      {80, 100, 0xFFFFFF, "horizontal: left half drawn"},  {120, 100, kBg, "horizontal: right half not"},
      {300, 80, 0xFFFFFF, "vertical: bottom half drawn"},  {300, 120, kBg, "vertical: top half not"},
      {120, 330, 0xFFFFFF, "radial: first quarter from 12 o'clock"}, {80, 330, kBg, "radial: top left not"},
      {120, 270, kBg, "radial: bottom right not"},        {340, 340, 0xFFFFFF, "no fill method: whole"},
  };
  for (auto& p : probes) EXPECT_EQ(At(p.x, p.y), p.want) << p.what;
  for (auto [x, y] : {std::pair{100, 500}, std::pair{270 + 48, 480 + 48}}) {
    uint32_t c = At(x, y);
    EXPECT_NEAR(Channel(c, 16), faded_of(0x20), 2) << x << "," << y;
    EXPECT_NEAR(Channel(c, 8), faded_of(0x40), 2) << x << "," << y;
    EXPECT_NEAR(Channel(c, 0), faded_of(0x60), 2) << x << "," << y;
  }
}

// A picture that declares a 9-slice border keeps the border's size when stretched.
TEST_F(RenderTest, SlicedPictureKeepsItsBorder) {
  WriteFile(root / "art/test/frame.svg",
            "<svg data-slice=\"16\" xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
            "<rect width=\"64\" height=\"64\" fill=\"#ff0000\"/>"
            "<rect x=\"16\" y=\"16\" width=\"32\" height=\"32\" fill=\"#ffffff\"/></svg>");
  Ui(canvas, "Frame", {0, 0}, {200, 100}, {320, 128})->Add<Image>()->sprite = "test/frame";  // x 40..360, y 36..164
  Run();
  Shoot();
  EXPECT_EQ(At(48, 100), 0xFF0000u) << "left border";
  EXPECT_EQ(At(70, 100), 0xFFFFFFu) << "stretched middle starts after 16 px";
  EXPECT_EQ(At(340, 100), 0xFFFFFFu);
  EXPECT_EQ(At(352, 100), 0xFF0000u) << "right border";
  EXPECT_EQ(At(200, 156), 0xFF0000u) << "top border";
  EXPECT_EQ(At(200, 60), 0xFFFFFFu);
}

// Content of a scroll view shows only inside the view; nested views clip to
// both; a scroll view's own children outside its content are not clipped.
TEST_F(RenderTest, ScrollViewClipsItsContent) {
  Element* view = Ui(canvas, "View", {0.5f, 0.5f}, {0, 0}, {200, 200});
  Element* content = Ui(view, "Content", {0.5f, 1}, {0, -300}, {200, 600});
  view->Add<ScrollView>()->content = content;
  SolidImage(content, "Inside", {0.5f, 1}, {0, -50}, {60, 60}, {1, 0, 0, 1});
  SolidImage(content, "Outside", {0.5f, 0}, {0, 100}, {60, 60}, {0, 1, 0, 1});  // far below the view
  auto* pie = SolidImage(content, "Pie", {0, 1}, {0, -80}, {40, 40}, {1, 0, 1, 1});  // across the view's left edge
  pie->fill_method = "radial";  // drawn as triangles, which must clip too
  pie->fill_amount = 0.99f;
  SolidImage(view, "Badge", {1, 1}, {0, 0}, {40, 40}, {1, 1, 0, 1});             // straddles the view's corner
  // A second view inside the content, wider than the outer one.
  Element* inner = Ui(content, "Inner", {0.5f, 1}, {0, -120}, {400, 40});
  Element* inner_content = Ui(inner, "InnerContent", {0.5f, 0.5f}, {0, 0}, {400, 40});
  inner->Add<ScrollView>()->content = inner_content;
  SolidImage(inner_content, "Wide", {0.5f, 0.5f}, {0, 0}, {400, 40}, {0, 0, 1, 1});
  Run();
  Shoot();
  // The view spans x 170..370, y 380..580; the content hangs from its top.
  EXPECT_EQ(At(270, 530), 0xFF0000u) << "content inside the view";
  EXPECT_EQ(At(270, 80), kBg) << "content below the view is clipped";
  EXPECT_EQ(At(385, 595), 0xFFFF00u) << "the view's own child is not clipped";
  EXPECT_EQ(At(360, 460), 0x0000FFu) << "nested content inside both views";
  EXPECT_EQ(At(420, 460), kBg) << "nested content outside the outer view";
  EXPECT_EQ(At(160, 460), kBg) << "nor on its other side";
  EXPECT_EQ(At(180, 500), 0xFF00FFu) << "pie inside the view";
  EXPECT_EQ(At(160, 500), kBg) << "pie outside the view";
}

// An animation on a panel scales and fades the whole subtree about the panel's centre.
TEST_F(RenderTest, PanelAnimationScalesAndFadesSubtree) {
  Element* panel = Ui(canvas, "Panel", {0.5f, 0.5f}, {0, 0}, {200, 200});
  auto* anim = panel->Add<Animator>();
  anim->kind = "none";
  SolidImage(panel, "Child", {0.5f, 0.5f}, {80, 0}, {20, 20}, {1, 1, 1, 1});
  Run();
  anim->visual_scale = 0.5f;
  anim->visual_alpha = 0.5f;
  Shoot();
  EXPECT_EQ(At(270 + 80, 480), kBg) << "the child left its unscaled place";
  uint32_t c = At(270 + 40, 480);
  EXPECT_NEAR(Channel(c, 16), 0x20 + (255 - 0x20) / 2, 2);
  EXPECT_NEAR(Channel(c, 0), 0x60 + (255 - 0x60) / 2, 2);
  EXPECT_EQ(At(270 + 40 + 8, 480), kBg) << "the child is half its size";
}

// A missing or unreadable picture draws a magenta outline and logs one line naming it.
TEST_F(RenderTest, MissingPictureDrawsPlaceholderAndLogsOnce) {
  Ui(canvas, "Missing", {0, 0}, {100, 100}, {100, 100})->Add<Image>()->sprite = "test/nothing_here";
  Ui(canvas, "Broken", {0, 0}, {300, 100}, {100, 100})->Add<Image>()->sprite = "test/broken";
  Ui(canvas, "Cut", {0, 0}, {450, 100}, {100, 100})->Add<Image>()->sprite = "test/cut";
  Run();
  Shoot();
  Shoot();
  EXPECT_EQ(At(50, 100), 0xFF00FFu);
  EXPECT_EQ(At(100, 100), kBg);
  EXPECT_EQ(At(250, 100), 0xFF00FFu);
  EXPECT_EQ(LogCount("test/nothing_here"), 1u);
  EXPECT_EQ(LogCount("test/broken"), 1u);
  // Cut short, it is unreadable too: the placeholder and one line saying so.
  EXPECT_EQ(At(400, 100), 0xFF00FFu);
  EXPECT_EQ(LogCount("'test/cut'"), 1u);
  EXPECT_EQ(LogCount("test/cut.svg): truncated (no closing </svg>)"), 1u);
}

// Text: directional runs in visual order, left to right.
TEST(RenderText, RunsComeInVisualOrder) {
  struct Case {
    const char* text;
    bool rtl_paragraph;
    std::vector<std::pair<const char*, bool>> runs;  // (text, right to left)
  } cases[] = {
      {"plain", false, {{"plain", false}}},
      {"السعر 123", true, {{"123", false}, {"السعر ", true}}},
      {"abc שלום def", false, {{"abc ", false}, {"שלום", true}, {" def", false}}},
      // Spaces between opposite runs take the paragraph's direction.
      {"שלום abc שלום", true, {{" שלום", true}, {"abc", false}, {"שלום ", true}}},
      // A signed figure keeps its sign and per cent in front and behind, in both scripts.
      {"מהר יותר: +5%", true, {{"+5%", false}, {"מהר יותר: ", true}}},
      {"أسرع: +5%", true, {{"+5%", false}, {"أسرع: ", true}}},
      {"خصم: -10%", true, {{"-10%", false}, {"خصم: ", true}}},
      // An amount with its letter reads "2.697 T" inside right-to-left text; the unit follows it.
      {"الدخل 2.697 T /ث", true, {{" /ث", true}, {"2.697 T", false}, {"الدخل ", true}}},
      {"גלגל אחד עולה 10 K.", true, {{".", true}, {"10 K", false}, {"גלגל אחד עולה ", true}}},
      {"ربحت 3.5 aa!", true, {{"!", true}, {"3.5 aa", false}, {"ربحت ", true}}},
  };
  for (auto& c : cases) {
    bool rtl = false;
    auto runs = sdl::VisualRuns(sdl::Utf8ToU32(c.text), &rtl);
    EXPECT_EQ(rtl, c.rtl_paragraph) << c.text;
    ASSERT_EQ(runs.size(), c.runs.size()) << c.text;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(sdl::U32ToUtf8(runs[i].text), c.runs[i].first) << c.text << " run " << i;
      EXPECT_EQ(runs[i].rtl, c.runs[i].second) << c.text << " run " << i;
    }
  }
}

// Wrapping breaks a long line to the width; Arabic, Hebrew and Thai draw through their fonts.
TEST(RenderText, LaysOutWrapsAndDrawsScripts) {
  ASSERT_EQ(TTF_Init(), 0);
  {
    sdl::TextLayout layout;
    std::string err;
    SDL_Surface* one = layout.Render("short", 20, false, 300, sdl::TextAlign::Center, &err);
    ASSERT_NE(one, nullptr) << err;
    SDL_Surface* many = layout.Render("a sentence long enough to need three lines here", 20, false, 150,
                                      sdl::TextAlign::Left, &err);
    ASSERT_NE(many, nullptr) << err;
    EXPECT_LE(many->w, 150);
    EXPECT_GE(many->h, 3 * one->h);
    SDL_FreeSurface(one);
    SDL_FreeSurface(many);
    for (const char* t : {"السعر 123", "מחיר 45", "ราคา", "Ünïcödé Ωμέγα Привет"}) {
      SDL_Surface* s = layout.Render(t, 24, true, 0, sdl::TextAlign::Center, &err);
      ASSERT_NE(s, nullptr) << t << ": " << err;
      EXPECT_GT(s->w, 10) << t;
      SDL_FreeSurface(s);
    }
    // A line-break hint (zero-width space) is never drawn: the line is as wide as without it.
    SDL_Surface* hinted = layout.Render("มอเตอร์ไซค์\u200bวิ่ง", 24, false, 0, sdl::TextAlign::Left, &err);
    ASSERT_NE(hinted, nullptr) << err;
    EXPECT_EQ(hinted->w, layout.MeasureLine(sdl::Utf8ToU32("มอเตอร์ไซค์วิ่ง"), 24, false));
    SDL_FreeSurface(hinted);
    // The Arabic digits sit to the left of the words: the line is the digits then the word.
    int digits = layout.MeasureLine(sdl::Utf8ToU32("123"), 24, false);
    int whole = layout.MeasureLine(sdl::Utf8ToU32("السعر 123"), 24, false);
    EXPECT_GT(whole, digits);
  }
  TTF_Quit();
}

// Lines break where the language allows: never before a Japanese or Chinese
// stop or small kana nor after an opening bracket, Thai only at its word
// marks, French never at the no-break space before "!".
TEST(RenderText, LinesBreakWhereTheLanguageAllows) {
  ASSERT_EQ(TTF_Init(), 0);
  {
    sdl::TextLayout layout;
    const std::u32string no_start = U"、。，．！？）」』】ッッャュョァィゥェォっゃゅょー：；…";
    const std::u32string no_end = U"（「『【";
    struct Case {
      const char* what;
      std::string text;
    } cases[] = {
        {"Japanese", "バイクを合体させて周回し、街一番のガレージを作ろう！「ターボ」でもっと速く。ッ"},
        {"Chinese", "点击两个箱子把它们打开，再把一辆摩托拖到另一辆上。（免费！）"},
        {"Thai", "กระดาน\u200bเต็ม\u200bแล้ว: รวม\u200bหรือ\u200bขาย\u200bมอเตอร์ไซค์\u200bเพื่อ\u200bเพิ่ม\u200bที่\u200bว่าง"},
        {"French", "Compris\u00a0! Touche la boîte\u00a0: «\u00a0Motos\u00a0» t'attend\u00a0!"},
    };
    for (auto& c : cases) {
      // Where the text may break: at its word marks and spaces.
      std::u32string plain;
      std::set<size_t> breaks;
      for (char32_t ch : sdl::Utf8ToU32(c.text)) {
        if (ch == 0x200B || ch == ' ') breaks.insert(plain.size());
        if (ch != 0x200B) plain.push_back(ch);
      }
      for (int width = 30; width <= 400; width += 11) {
        bool broke = false;
        auto lines = layout.LinesOf(c.text, 20, false, width, &broke);
        // Only a line narrower than a few characters breaks inside a piece.
        if (width >= 100) EXPECT_FALSE(broke) << c.what << " at " << width;
        if (broke) continue;
        for (size_t i = 0; i < lines.size(); ++i) {
          std::u32string l = sdl::Utf8ToU32(lines[i]);
          if (l.empty()) continue;
          if (i > 0) EXPECT_EQ(no_start.find(l.front()), std::u32string::npos) << c.what << " at " << width << ": " << lines[i];
          if (i + 1 < lines.size())
            EXPECT_EQ(no_end.find(l.back()), std::u32string::npos) << c.what << " at " << width << ": " << lines[i];
          if (std::string(c.what) == "French") {
            EXPECT_NE(lines[i].rfind("!", 0), 0u) << width;
            EXPECT_NE(lines[i].rfind(":", 0), 0u) << width;
            EXPECT_NE(lines[i].rfind("\u00bb", 0), 0u) << width;
          }
        }
        if (std::string(c.what) == "Thai") {
          // Each line ends where the text may break.
          size_t at = 0;
          for (auto& line : lines) {
            while (at < plain.size() && plain[at] == ' ') ++at;
            std::u32string l = sdl::Utf8ToU32(line);
            ASSERT_EQ(plain.substr(at, l.size()), l) << width;
            at += l.size();
            EXPECT_TRUE(at == plain.size() || breaks.count(at)) << width << ": " << line;
          }
        }
      }
    }
    // "Compris !" in a one-line button shrinks rather than wrap; a word too long
    // for its box stops at the readable minimum and says it overflows.
    sdl::TextFit fit = layout.Fit("Compris\u00a0!", 20, true, 90, 30, false, 14);
    EXPECT_EQ(fit.verdict, sdl::TextFit::kShrunk);
    EXPECT_GE(fit.size, 14);
    EXPECT_EQ(layout.LinesOf("Compris\u00a0!", fit.size, true, 90).size(), 1u);
    fit = layout.Fit("Supercalifragilisticexpialidocious", 30, false, 60, 40, false, 14);
    EXPECT_EQ(fit.verdict, sdl::TextFit::kOverflow);
    EXPECT_EQ(fit.size, 14);
    // A box of several lines wraps first and keeps its size.
    fit = layout.Fit("one two three four five six", 20, false, 150, 200, false, 14);
    EXPECT_EQ(fit.verdict, sdl::TextFit::kWrapped);
    EXPECT_EQ(fit.size, 20);
  }
  TTF_Quit();
}

// Every text of every language draws with the fonts the game finds: no empty
// boxes. (Reminder texts are shown by the phone's notifications, not drawn here.)
TEST(RenderText, EveryLanguageHasItsGlyphs) {
  ASSERT_EQ(TTF_Init(), 0);
  {
    sdl::TextLayout layout;
    ASSERT_EQ(sdl::U32ToUtf8(layout.MissingGlyphs("a \U00013000 b", false)), "\U00013000") << "the check sees a gap";
    int files = 0;
    for (auto& entry : fs::directory_iterator(fs::path(MOTOS_DATA_DIR) / "localization")) {
      if (entry.path().extension() != ".json") continue;  // the translators' term list
      ++files;
      std::ifstream in(entry.path());
      Json doc = Json::parse(in, nullptr, false);
      ASSERT_FALSE(doc.is_discarded()) << entry.path();
      for (auto& it : doc["items"]) {
        std::string key = it["key"], value = it["value"];
        if (key.rfind("notif_", 0) == 0) continue;
        for (bool bold : {false, true})
          EXPECT_EQ(sdl::U32ToUtf8(layout.MissingGlyphs(value, bold)), "")
              << entry.path().filename() << " " << key << (bold ? " (bold)" : "");
      }
    }
    EXPECT_EQ(files, 23);
  }
  TTF_Quit();
}

// A right-to-left label in a scene draws ink inside its rect and nothing goes wrong.
TEST_F(RenderTest, RightToLeftLabelDraws) {
  auto* t = Ui(canvas, "Label", {0.5f, 0.5f}, {0, 0}, {400, 80})->Add<Text>();
  t->text = "السعر 123";
  t->font_size = 40;
  t->color = {1, 1, 1, 1};
  Run();
  Shoot();
  int ink = 0;
  for (int y = 440; y < 520; ++y)
    for (int x = 70; x < 470; ++x)
      if (At(x, y) != kBg) ++ink;
  EXPECT_GT(ink, 200);
  EXPECT_FALSE(LogContains("text:"));
}

// A right-to-left sentence in a left-aligned label starts at the box's right
// edge; a label too long for its box shrinks into it instead of spilling out.
TEST_F(RenderTest, RightToLeftSentencesReadFromTheRightAndLongLabelsShrinkIntoTheirBox) {
  auto label = [&](const char* name, Vec2 pos, Vec2 size, const char* text, bool rtl) {
    auto* t = Ui(canvas, name, {0.5f, 0.5f}, pos, size)->Add<Text>();
    t->text = text;
    t->font_size = 28;
    t->color = {1, 1, 1, 1};
    t->align = "left";
    t->rtl = rtl;
  };
  label("Hebrew", {0, 300}, {500, 60}, "האופנועים מהירים יותר", true);
  label("HebrewAsWritten", {0, 200}, {500, 60}, "האופנועים מהירים יותר", false);
  label("Figure", {0, 100}, {500, 60}, "3 /שנ׳", true);
  label("German", {0, -100}, {160, 30}, "Freigeschaltete Motorräder", false);
  Run();
  Shoot();
  // Leftmost and rightmost ink in a band of rows.
  auto ink_span = [&](int y0, int y1, int x0, int x1) {
    std::pair<int, int> span{9999, -1};
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (At(x, y) != kBg) span = {std::min(span.first, x), std::max(span.second, x)};
    return span;
  };
  auto rtl = ink_span(750, 810, 0, 540);
  EXPECT_GT(rtl.first, 200) << "starts at the right";
  EXPECT_GT(rtl.second, 500);
  auto ltr = ink_span(650, 710, 0, 540);
  EXPECT_LT(ltr.first, 60) << "the same label without its companion keeps its alignment";
  auto figure = ink_span(550, 610, 0, 540);
  EXPECT_LT(figure.first, 60) << "a figure with a unit stays where the layout put it";
  // The German label: ink inside its 160 x 30 box only, and some of it.
  auto german = ink_span(330, 430, 0, 540);
  EXPECT_GE(german.first, 190);
  EXPECT_LE(german.second, 350);
  EXPECT_EQ(ink_span(330, 363, 0, 540).second, -1) << "nothing below the box";
  EXPECT_EQ(ink_span(398, 430, 0, 540).second, -1) << "nothing above the box";
  EXPECT_GT(german.second - german.first, 100) << "one line across the box";
}

// A stale channel handle never stops a newer sound on the same mixer channel.
TEST_F(RenderTest, SoundHandlesStayTheirOwn) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  sdl::MixerAudio audio;
  if (!audio.open()) GTEST_SKIP() << "no audio driver";
  EXPECT_EQ(audio.Play("sounds/missing", false, 1), -1);
  int a = audio.Play("sounds/tone", false, 1);
  ASSERT_GE(a, 0);
  EXPECT_TRUE(audio.Playing(a));
  audio.Stop(a);
  EXPECT_FALSE(audio.Playing(a));
  int b = audio.Play("sounds/tone", true, 0.5f);
  ASSERT_GE(b, 0);
  ASSERT_NE(a, b);
  audio.Stop(a);
  audio.SetVolume(a, 0);
  EXPECT_TRUE(audio.Playing(b));
  audio.Stop(b);
  EXPECT_FALSE(audio.Playing(b));

  // A long loop streams; a second one while it plays takes a channel. Each
  // handle stops only its own sound, and a stale stream handle nothing.
  int music = audio.Play("sounds/long", true, 0.6f);
  ASSERT_GE(music, 0);
  EXPECT_TRUE(sdl::MixerAudio::Streamed(music));
  int second = audio.Play("sounds/long", true, 0.6f);
  ASSERT_GE(second, 0);
  EXPECT_FALSE(sdl::MixerAudio::Streamed(second));
  EXPECT_FALSE(sdl::MixerAudio::Streamed(audio.Play("sounds/long", false, 1))) << "played once: from memory";
  audio.SetVolume(music, 0);
  EXPECT_TRUE(audio.Playing(music)) << "muted, still playing";
  audio.Stop(second);
  EXPECT_TRUE(audio.Playing(music));
  audio.Stop(music);
  EXPECT_FALSE(audio.Playing(music));
  int again = audio.Play("sounds/long", true, 0.6f);
  ASSERT_TRUE(sdl::MixerAudio::Streamed(again));
  ASSERT_NE(again, music);
  audio.Stop(music);
  audio.SetVolume(music, 0);
  EXPECT_TRUE(audio.Playing(again)) << "a stale handle leaves the new stream alone";
  audio.PauseAll(true);
  audio.PauseAll(false);
  EXPECT_TRUE(audio.Playing(again));
  audio.Stop(again);
  EXPECT_FALSE(audio.Playing(again));
}

// The window's events become the engine's: the mouse as finger 0 with y flipped,
// Escape as Back, typed text into the focused field, closing as Quit.
TEST_F(RenderTest, WindowInputReachesTheEngine) {
  auto* field = Ui(canvas, "Field", {0.5f, 0.5f}, {0, 0}, {200, 60})->Add<InputField>();
  Run();
  std::string err;
  auto win = SdlBackend::Create(*engine, &err);
  if (!win) GTEST_SKIP() << "no video driver: " << err;
  const int sh = engine->screen_h();
  auto push = [](SDL_Event ev) { ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError(); };
  auto frame = [&] {
    double dt = win->BeginFrame(*engine);
    EXPECT_GE(dt, 0);
    EXPECT_LE(dt, 0.1);
    engine->Frame(dt);
  };
  frame();

  SDL_Event ev{};
  ev.type = SDL_MOUSEBUTTONDOWN;
  ev.button.button = SDL_BUTTON_LEFT;
  ev.button.which = 0;
  ev.button.x = 100;
  ev.button.y = 200;
  push(ev);
  frame();
  ASSERT_EQ(engine->TouchCount(), 1);
  EXPECT_EQ(engine->fingers()[0].id, 0);
  EXPECT_NEAR(engine->fingers()[0].screen.x, 100, 1);
  EXPECT_NEAR(engine->fingers()[0].screen.y, sh - 200, 1);
  ev.type = SDL_MOUSEBUTTONUP;
  push(ev);
  frame();
  EXPECT_EQ(engine->TouchCount(), 0);

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_ESCAPE;
  push(key);
  frame();
  EXPECT_TRUE(engine->BackPressed());

  field->focused = true;
  frame();  // the backend sees the focus and starts text input
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "12x3");
  push(text);
  key.key.keysym.sym = SDLK_BACKSPACE;
  push(key);
  frame();
  EXPECT_EQ(field->text, "12");
  key.key.keysym.sym = SDLK_RETURN;
  push(key);
  frame();
  EXPECT_FALSE(field->focused);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  frame();
  EXPECT_TRUE(engine->quitting());
}

}  // namespace
}  // namespace motos

namespace motos {
namespace {

// The frame as a listing: rectangles top left, tap reach by the touch routing
// (a control over a world thing takes its tap; a label on a button is
// reached), how each text fits its box, texts escaped.
TEST_F(RenderTest, ListingGivesRectanglesTapsAndFits) {
  auto world_box = [&](const char* name, Vec3 at) {
    Sprite(name, at, "test/red");
    scene->roots().back()->Add<BoxCollider>();
  };
  world_box("Crate", {-1, 2, 0});   // centre (174, 288) from the top
  world_box("Hidden", {1, -2, 0});  // centre (366, 672), under the cover
  SolidImage(canvas, "Cover", {0, 0}, {366, 288}, {120, 120}, {0, 0, 1, 1});
  canvas->children().back()->Add<Button>();
  auto* label = Ui(canvas->children().back().get(), "Label", {0.5f, 0.5f}, {0, 0}, {100, 60})->Add<Text>();
  label->text = "Go\tnow\\\nplease";
  label->font_size = 12;
  SolidImage(canvas, "Deco", {0, 1}, {60, -60}, {80, 40}, {0, 1, 0, 1});
  SolidImage(canvas, "Clear", {0, 1}, {60, -160}, {80, 40}, {0, 1, 0, 0});
  struct Fit {
    const char* name;
    const char* text;
    int px;
    Vec2 box;
    const char* fit;
  } fits[] = {
      {"Short", "OK", 20, {300, 60}, "fit"},
      {"Wraps", "one two three four five six", 20, {150, 200}, "wrapped"},
      // A box of one line shrinks its text first, down to the readable minimum, then wraps it.
      {"Shrinks", "one two three four", 30, {200, 60}, "shrunk"},
      {"ShrinksThenWraps", "one two three four five six seven eight", 30, {200, 60}, "wrapped"},
      {"Spills", "Supercalifragilisticexpialidocious", 40, {60, 40}, "overflow"},
  };
  float y = 700;
  for (const Fit& f : fits) {
    auto* t = Ui(canvas, f.name, {0, 0}, {270, y}, f.box)->Add<Text>();
    t->text = f.text;
    t->font_size = f.px;
    y -= 110;
  }
  Run();
  std::vector<ListedElement> list;
  std::string err;
  ASSERT_TRUE(ListDrawnElements(*engine, &list, &err)) << err;
  std::map<std::string, std::string> line;
  for (auto& e : list) line[e.name] = ListingLine(e);
  EXPECT_EQ(line["Crate"], "Crate\t126,240,96,96\t1\t-\t");
  EXPECT_EQ(line["Hidden"], "Hidden\t318,624,96,96\t0\t-\t");
  EXPECT_EQ(line["Cover"], "Cover\t306,612,120,120\t1\t-\t");
  EXPECT_EQ(line["Label"].substr(line["Label"].find("\t1\t")), "\t1\tfit\tGo\\tnow\\\\\\nplease");
  EXPECT_EQ(line["Deco"], "Deco\t20,40,80,40\t0\t-\t");
  EXPECT_EQ(line.count("Clear"), 0u) << "nothing of it shows";
  for (const Fit& f : fits) {
    ASSERT_TRUE(line.count(f.name)) << f.name;
    EXPECT_NE(line[f.name].find(std::string("\t0\t") + f.fit + "\t" + f.text), std::string::npos) << line[f.name];
  }
  // World sprites first, then the controls, as they are drawn.
  EXPECT_EQ(list.front().name, "Crate");
  EXPECT_TRUE(list[1].name == "Hidden" && list[2].name == "Cover");
}

}  // namespace
}  // namespace motos
