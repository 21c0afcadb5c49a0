// Each library answers once, one of them from a second thread.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <fribidi.h>
#include <hb.h>
#include <sodium.h>
#include <sqlite3.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <thread>

// A failed check does not stop the later ones; the exit status is 0 only if none failed.
int main() {
  int fails = 0;
  auto expect = [&](bool ok, const char* what) {
    std::printf("%s %s\n", ok ? "ok" : "FAILED", what);
    if (!ok) ++fails;
  };
  int sodium = -1;
  std::thread t([&] { sodium = sodium_init(); });
  // The join comes before the result is read, so the plain int needs no lock. sodium_init gives 0
  // or 1 on success and -1 on failure.
  t.join();
  expect(sodium >= 0, "libsodium");
  sqlite3* db = nullptr;
  expect(sqlite3_open(":memory:", &db) == SQLITE_OK && sqlite3_exec(db, "create table t(x)", nullptr, nullptr, nullptr) == SQLITE_OK, "sqlite3");
  sqlite3_close(db);
  expect(sqlite3_threadsafe() != 0, "sqlite3 thread-safe");
  expect(TTF_Init() == 0, "SDL2_ttf (FreeType)");
  int hb_major = 0, hb_minor = 0, hb_patch = 0;
  // The version stays 0 when SDL2_ttf was built without HarfBuzz.
  TTF_GetHarfBuzzVersion(&hb_major, &hb_minor, &hb_patch);
  expect(hb_major > 0, "SDL2_ttf with HarfBuzz");
  SDL_version sdl;
  SDL_GetVersion(&sdl);
  expect(sdl.major == 2, "SDL2");
  hb_buffer_t* b = hb_buffer_create();
  hb_buffer_add_utf8(b, "abc", -1, 0, -1);
  expect(hb_buffer_get_length(b) == 3, "harfbuzz");
  hb_buffer_destroy(b);
  // Two Hebrew letters with a neutral paragraph direction: the library has to find right-to-left
  // by itself, which gives level 1.
  FriBidiChar s[] = {0x05D0, 0x05D1};
  FriBidiParType dir = FRIBIDI_PAR_ON;
  FriBidiLevel levels[2];
  expect(fribidi_log2vis(s, 2, &dir, nullptr, nullptr, nullptr, levels) != 0 && levels[0] == 1, "fribidi");
  const char svg[] = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect width='4' height='4'/></svg>";
  // The 4 by 4 drawing is asked for at 8 by 8, so a width of 8 shows that it was scaled. The size
  // leaves out the terminating zero.
  SDL_Surface* pic = IMG_LoadSizedSVG_RW(SDL_RWFromConstMem(svg, sizeof svg - 1), 8, 8);
  expect(pic && pic->w == 8, "SDL2_image SVG");
  expect(pic && IMG_SavePNG(pic, "/tmp/x.png") == 0, "SDL2_image PNG writer");
  SDL_FreeSurface(pic);
  expect(Mix_Linked_Version()->major == 2, "SDL2_mixer");
  expect(nlohmann::json::parse("{\"a\":1}")["a"] == 1, "nlohmann-json");
  return fails == 0 ? 0 : 1;
}
