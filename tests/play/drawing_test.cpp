// The busy board as a window draws it: the kept world layer and the kept
// turned and scaled copies give the pixels of drawing everything anew.
#include <SDL.h>
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/sdl/sdl_internal.h"
#include "tests/drawn_twice.h"
#include "tests/play/play_support.h"

namespace motos::test {
namespace {

// The benchmarks' busy board (15 motos, 10 riding), a save dump.
std::map<std::string, std::string> BusySave() {
  std::map<std::string, std::string> saved;
  std::ifstream in(std::string(MOTOS_SOURCE_DIR) + "/bench/fixtures/busy_board.txt");
  std::string line;
  while (std::getline(in, line))
    if (auto tab = line.find('\t'); tab != std::string::npos) saved[line.substr(0, tab)] = line.substr(tab + 1);
  return saved;
}

TEST(Drawing, KeptLayersAndCopiesDrawTheBusyBoardAlike) {
  auto saved = BusySave();
  ASSERT_GT(saved.size(), 3u) << "no busy board fixture";
  GameHarness g(saved);
  g.Start();
  g.Run(2);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  const int w = g.engine().screen_w(), h = g.engine().screen_h();
  DrawnTwice two("busy board", w, h);
  ASSERT_TRUE(two.ready()) << SDL_GetError();
  auto& kept = two.kept;
  auto& plain = two.plain;
  plain.drawer->SetLayerCache(false);
  plain.drawer->SetCopyCache(false);
  // Riders through bends and straights, coins, pulses and the counter: two
  // seconds of frames, each drawn both ways.
  int differing_frames = 0;
  for (int frame = 0; frame < 120; ++frame) {
    g.engine().StepFrames(1);
    ASSERT_TRUE(two.Draw(g.engine(), SDL_PIXELFORMAT_ARGB8888)) << SDL_GetError();
    if (kept.px != plain.px) {
      size_t i = 0;
      while (kept.px[i] == plain.px[i]) ++i;
      if (differing_frames++ < 3)
        ADD_FAILURE() << "frame " << frame << ": first differing pixel at x " << i % w << ", y " << i / w;
    }
  }
  EXPECT_EQ(differing_frames, 0);
}

// Putting back only what the last frame drew over gives every frame the
// pixels of putting back the whole kept layer: the busy board over seconds,
// the menu panel opening and closing over it, and the window resized.
// The busy save stamped with this minute and day, as the benchmarks stamp
// it: no offline bonus or new day's panel dims the whole board.
std::map<std::string, std::string> StampedNow(std::map<std::string, std::string> saved) {
  const std::time_t now = std::time(nullptr);
  std::tm utc = *std::gmtime(&now), local = *std::localtime(&now);
  std::tm base{};
  base.tm_year = utc.tm_year - 1;
  base.tm_mday = 1;
  const long minutes = static_cast<long>(std::difftime(now, timegm(&base)) / 60);
  char today[16];
  std::strftime(today, sizeof today, "%m/%d/%Y", &local);
  for (auto& [key, text] : saved) {
    std::string out;
    std::size_t at = 0;
    while (at <= text.size()) {
      std::size_t end = text.find('|', at);
      if (end == std::string::npos) end = text.size();
      std::string field = text.substr(at, end - at);
      const std::string name = field.substr(0, field.find(':'));
      if (name == "TotalMinutes") field = name + ":" + std::to_string(minutes);
      if (name == "LastConnectionDate") field = name + ":" + today;
      out += (out.empty() && at == 0 ? "" : "|") + field;
      at = end + 1;
    }
    text = out;
  }
  return saved;
}

TEST(Drawing, PartialRestoreDrawsEveryFrameAsAWholeOne) {
  auto saved = StampedNow(BusySave());
  ASSERT_GT(saved.size(), 3u) << "no busy board fixture";
  GameHarness g(saved);
  g.Start();
  g.Run(2);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  DrawnTwice two("partial restore", g.engine().screen_w(), g.engine().screen_h());
  ASSERT_TRUE(two.ready()) << SDL_GetError();
  two.plain.drawer->SetPartialRestore(false);
  int differing_frames = 0;
  auto frames = [&](const char* what, int n) {
    for (int frame = 0; frame < n; ++frame) {
      g.engine().StepFrames(1);
      ASSERT_TRUE(two.Draw(g.engine(), SDL_PIXELFORMAT_ARGB8888)) << SDL_GetError();
      if (two.kept.px != two.plain.px) {
        size_t i = 0;
        while (two.kept.px[i] == two.plain.px[i]) ++i;
        if (differing_frames++ < 3)
          ADD_FAILURE() << what << ", frame " << frame << ": first differing pixel at x " << i % two.w << ", y "
                        << i / two.w;
      }
    }
  };
  frames("busy board", 90);
  ASSERT_TRUE(g.engine().TapElement(g.engine().Find("Box_level")));
  frames("menu opening", 45);
  ASSERT_TRUE(g.engine().TapElement(g.engine().Find("Button_Menu_Cerrar")));
  frames("menu closing", 45);
  // A narrower window: a new surface, whose pixels hold nothing kept.
  const int w = g.engine().screen_w() * 4 / 5, h = g.engine().screen_h();
  for (auto* o : {&two.kept, &two.plain}) {
    SDL_SetWindowSize(o->win, w, h);
    o->px.assign(static_cast<size_t>(w) * h, 0);
  }
  two.w = w;
  two.h = h;
  g.engine().SetScreenSize(w, h);
  frames("resized", 30);
  EXPECT_EQ(differing_frames, 0);
}

}  // namespace
}  // namespace motos::test
