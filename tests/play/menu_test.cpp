// The settings menu and the sound and music buttons in the real scene: the
// switches change the settings, the audio and the icons, and are saved; the
// profile page shows the lifetime figures; the guide page ticks what was read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "board/turbo.h"
#include "services/localization.h"
#include "tests/play/play_support.h"
#include "ui/settings_menu.h"

namespace motos {
namespace {

// These guides are saved as already read, in the "Name:value" form joined by "|" that the "others"
// entry uses.
const char* kGuides = "GuideWelcome:1|GuideRun:1|GuideMerge:1|GuideStore:1|GuideWheels:1|GuideMenu:1|GuideTurbo:1|"
                      "GuideTurbo2:1";

// Starts a game from a save and drives it by finger input, as a player would. The entries a test
// passes in decide what was saved before the start.
struct MenuGame {
  // The extra entries go after the guides with a "|" between: "SettingsMusic:0" gives
  // "...GuideTurbo2:1|SettingsMusic:0". Empty extras add no separator, so no blank entry is saved.
  explicit MenuGame(const std::string& others = "", EngineOptions opts = {})
      : g({{"others", std::string(kGuides) + (others.empty() ? "" : "|" + others)}}, opts) {
    g.Start();
    g.Run(0.5);
  }
  // Reaches hidden elements too, which the tests need for icons that are switched off and pages
  // that are closed. The result is null for an unknown name, and the helpers below use it
  // unchecked, so they need names that exist.
  Element* El(const char* name) { return g.engine().FindAmongAll(name); }
  // Find passes over elements that are not active, so a null result here means hidden.
  bool Shown(const char* name) { return g.engine().Find(name) != nullptr; }
  AudioSource& Audio(const char* name) { return *El(name)->Get<AudioSource>(); }
  bool SwitchOn(const char* name) { return El(name)->Get<Toggle>()->is_on; }
  // A finger down and up on the middle of a shown control, as the player taps.
  bool Tap(const char* name) {
    Element* e = g.engine().Find(name);
    // A hidden control cannot be tapped. A true result only says that the finger was sent; the
    // tests check the effect themselves.
    if (!e) return false;
    Rect r = e->ScreenRect();
    // Down and up go into separate frames, so the game handles the press before the release
    // arrives.
    g.engine().PushInput({InputEvent::FingerDown, 0, {r.cx, r.cy}});
    g.engine().StepFrames(1);
    g.engine().PushInput({InputEvent::FingerUp, 0, {r.cx, r.cy}});
    g.engine().StepFrames(1);
    return true;
  }
  // ASSERT_ macros need a void function, and a failure leaves only this helper: the calling test
  // carries on with its next line.
  void Open() {
    ASSERT_TRUE(Tap("Box_level"));
    g.Run(0.5);
    ASSERT_TRUE(Shown("Panel_Menu")) << "the level box opens the menu";
  }
  void Close() {
    ASSERT_TRUE(Tap("Button_Menu_Cerrar"));
    // The panel is not expected to vanish at once; a second is allowed before it must be hidden.
    g.Run(1);
    ASSERT_FALSE(Shown("Panel_Menu"));
  }
  std::string SavedOthers() { return g.Saved("others"); }
  test::GameHarness g;
};

TEST(SoundButtons, TapFlipsTheSettingIconSwitchAndAudioAndIsSaved) {
  struct Case {
    const char* button;
    const char* on_icon;
    const char* off_icon;
    const char* mirror;
    // A pointer to member lets one loop read either setting, as Program().*c.setting.
    int ProgramState::*setting;
    const char* key;
  } cases[] = {
      {"Button_Sound", "Image_Sound_On", "Image_Sound_Off", "Toggle_Settings_Sounds", &ProgramState::settings_sounds,
       "SettingsSounds:"},
      {"Button_Music", "Image_Music_On", "Image_Music_Off", "Toggle_Settings_Music", &ProgramState::settings_music,
       "SettingsMusic:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // A new game for each button, so that both cases begin with the setting on.
    MenuGame t;
    EXPECT_TRUE(t.El(c.on_icon)->active_self());
    EXPECT_FALSE(t.El(c.off_icon)->active_self());
    bool is_music = c.setting == &ProgramState::settings_music;
    // The setting starts on, so the first tap must give 0 and the second 1.
    for (int on : {0, 1}) {
      ASSERT_TRUE(t.Tap(c.button));
      EXPECT_EQ(Program().*c.setting, on);
      EXPECT_EQ(t.El(c.on_icon)->active_self(), on == 1);
      EXPECT_EQ(t.El(c.off_icon)->active_self(), on == 0);
      EXPECT_EQ(t.SwitchOn(c.mirror), on == 1) << "the menu's switch follows";
      // Only the music has one source whose mute can be read here; the sounds setting is checked
      // by playing an effect in a later test.
      if (is_music) EXPECT_EQ(t.Audio("music").mute, on == 0);
      // The key and value are joined, as in "SettingsMusic:0", and must be in the save straight
      // after the tap, without the menu having been opened or closed.
      EXPECT_NE(t.SavedOthers().find(c.key + std::to_string(on)), std::string::npos) << t.SavedOthers();
    }
  }
}

TEST(SoundButtons, StartShowsTheSavedSettings) {
  struct Case {
    const char* saved;
    bool sound_on, music_on;
  } cases[] = {{"SettingsSounds:0|SettingsMusic:1", false, true}, {"SettingsSounds:1|SettingsMusic:0", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    // One setting is off and the other on in each case, so mixing up the two would show.
    MenuGame t(c.saved);
    EXPECT_EQ(t.El("Image_Sound_On")->active_self(), c.sound_on);
    EXPECT_EQ(t.El("Image_Sound_Off")->active_self(), !c.sound_on);
    EXPECT_EQ(t.El("Image_Music_On")->active_self(), c.music_on);
    EXPECT_EQ(t.Audio("music").mute, !c.music_on);
    // The icons and the mute must be right from the start, while the switches are read with the
    // menu open.
    t.Open();
    EXPECT_EQ(t.SwitchOn("Toggle_Settings_Sounds"), c.sound_on);
    EXPECT_EQ(t.SwitchOn("Toggle_Settings_Music"), c.music_on);
  }
}

TEST(SoundButtons, EffectsPlayOnlyWithSoundsOn) {
  for (bool off : {false, true}) {
    SCOPED_TRACE(off);
    MenuGame t;
    if (off) ASSERT_TRUE(t.Tap("Button_Sound"));
    // Effects bring their own sound, so showing one is a way to see whether the sounds setting is
    // obeyed.
    t.g.app().ShowParticle("Particle_Money_Circle", t.El("Box_money"), 0, 0, 0, "", 0, 0);
    // The effect shown is a copy of the named element and carries "(Clone)" after its name. The
    // play count is read from the copy's own source.
    Element* copy = t.El("Particle_Money_Circle(Clone)");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Get<AudioSource>()->plays, off ? 0 : 1);
  }
}

// Music off, a turbo keeps silent; music on during it starts the turbo music
// and leaves the background music muted; off again stops it.
TEST(SoundButtons, MusicDuringATurboIsTheTurboMusic) {
  MenuGame t("SettingsMusic:0");
  // Sixty seconds leave time for the three taps below to fall within the turbo.
  Turbo::Find()->ApplyTurboTime(60);
  t.g.Run(1);
  AudioSource& turbo = t.Audio("Button_Turbo");
  EXPECT_EQ(turbo.plays, 0);
  ASSERT_TRUE(t.Tap("Button_Music"));
  // The count goes from 0 to 1: switching the music on in the middle of a turbo starts its music
  // at that moment.
  EXPECT_EQ(turbo.plays, 1);
  EXPECT_TRUE(t.Audio("music").mute);
  ASSERT_TRUE(t.Tap("Button_Music"));
  EXPECT_FALSE(turbo.IsPlaying());
  // Both sources are silent now, since the setting is off again.
  EXPECT_TRUE(t.Audio("music").mute);
  // The music has to be on when the turbo ends, or the background source would rightly stay muted.
  ASSERT_TRUE(t.Tap("Button_Music"));
  // Longer than the sixty seconds granted, so the turbo is over whatever part of it the taps used
  // up.
  t.g.Run(62);
  EXPECT_EQ(t.g.app().turbo_time, 0);
  EXPECT_FALSE(t.Audio("music").mute) << "the background music is back after the turbo";
}

TEST(Menu, SettingsPageSwitchesDriveTheButtonsAndCloseSaves) {
  MenuGame t;
  t.Open();
  ASSERT_TRUE(t.Tap("Button_Menu_Settings"));
  EXPECT_TRUE(t.Shown("Panel_Menu_Settings"));
  EXPECT_FALSE(t.Shown("Panel_Menu_Profile"));
  // These switches and the main-screen buttons act on the same settings, so the icons outside the
  // menu must change as well.
  ASSERT_TRUE(t.Tap("Toggle_Settings_Music"));
  ASSERT_TRUE(t.Tap("Toggle_Settings_Sounds"));
  EXPECT_EQ(Program().settings_music, 0);
  EXPECT_EQ(Program().settings_sounds, 0);
  EXPECT_TRUE(t.Audio("music").mute);
  EXPECT_TRUE(t.El("Image_Music_Off")->active_self());
  EXPECT_TRUE(t.El("Image_Sound_Off")->active_self());
  t.Close();
  // Read after closing, when both switches must have reached the save.
  std::string others = t.SavedOthers();
  EXPECT_NE(others.find("SettingsMusic:0"), std::string::npos) << others;
  EXPECT_NE(others.find("SettingsSounds:0"), std::string::npos) << others;
  // The main-screen button flips it back and the switch follows when reopened.
  ASSERT_TRUE(t.Tap("Button_Music"));
  t.Open();
  EXPECT_TRUE(t.SwitchOn("Toggle_Settings_Music"));
  EXPECT_FALSE(t.Audio("music").mute);
}

TEST(Menu, ProfileShowsTheLifetimeFigures) {
  struct Case {
    // Amounts are kept per letter. The text shows the highest group, with the next one down as
    // three decimals: M 12 and K 34 give "12.034 M", and the 999 below K is dropped. Q counts as
    // the group right under AA, so 5 and 9 give "5.009 AA".
    std::map<std::string, int> total;
    const char* coins;
  } cases[] = {
      {{}, "0"},
      {{{"", 7}}, "7"},
      {{{"K", 1}}, "1.000 K"},
      {{{"M", 12}, {"K", 34}, {"", 999}}, "12.034 M"},
      {{{"AA", 5}, {"Q", 9}}, "5.009 AA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coins);
    MenuGame t;
    // Clears what the game may have earned since the start, so the total holds only the case's
    // groups.
    Program().money_letters_total.Reset();
    for (auto& [name, v] : c.total) ASSERT_TRUE(Program().money_letters_total.Set(name, v));
    ManagementApp& app = t.g.app();
    app.level = 12;
    app.unlock_motos = 9;
    app.screws_save_total = 150;
    app.wheels_save_total = 2500;
    app.merges_done = 321;
    app.videos_seen = 4;
    app.smashed_insects = 77;
    app.sprints_done = 1234567;
    // Saved from earlier runs; the save counter play_time is not shown.
    Program().played_seconds = 3 * 3600 + 7 * 60 + 59 - Time().time;
    Program().played_counted = 0;
    Program().play_time = 99 * 3600;
    // The figures are set first, because the page is to show them as they stand when the menu
    // opens.
    t.Open();
    EXPECT_EQ(t.g.TextOf("Text_Menu_Coins"), c.coins);
    EXPECT_EQ(t.g.TextOf("Text_Menu_Level"), "12");
    EXPECT_EQ(t.g.TextOf("Text_Menu_UnlockMotos"), "9");
    EXPECT_EQ(t.g.TextOf("Text_Menu_Screws"), "150");
    EXPECT_EQ(t.g.TextOf("Text_Menu_Wheels"), "2500");
    EXPECT_EQ(t.g.TextOf("Text_Menu_Merges"), "321");
    EXPECT_EQ(t.g.TextOf("Text_Menu_Videos"), "4");
    EXPECT_EQ(t.g.TextOf("Text_Menu_Insects"), "77");
    // Counts are written out in full, without the letters used for coins.
    EXPECT_EQ(t.g.TextOf("Text_Menu_Sprints"), "1234567");
    EXPECT_EQ(t.g.TextOf("Text_Menu_PlayTime"), "3 h 7 min");
  }
}

TEST(Menu, GuidePageTicksWhatWasReadAndHidesUnreachedTopics) {
  // The garbage guide is read in this save and the sprint guide is not, so the page must show both
  // kinds of row.
  MenuGame t("GuideRun5:1|GuideGarbage:1");
  t.Open();
  ASSERT_TRUE(t.Tap("Button_Menu_Guide"));
  EXPECT_TRUE(t.SwitchOn("Toggle_Guide_Run"));
  EXPECT_TRUE(t.SwitchOn("Toggle_Guide_Garbage"));
  EXPECT_FALSE(t.SwitchOn("Toggle_Guide_Sprint"));
  EXPECT_FALSE(t.Shown("Box_Guide_Mission")) << "missions not reached yet";
  EXPECT_FALSE(t.Shown("Box_Guide_Roulette"));
  ASSERT_TRUE(t.Tap("Box_Guide_Sprint"));
  // Tapping the row marks the topic as read under "Sprint5", which is saved as "GuideSprint5:1".
  EXPECT_EQ(t.g.app().Guide("Sprint5"), 1);
  // Marks missions as reached without playing up to them. The roulette is left alone, so on the
  // next opening one box must appear and the other stay hidden.
  t.g.app().GameState::guide[GuideKey("Mission")] = 1;
  t.Close();
  EXPECT_NE(t.SavedOthers().find("GuideSprint5:1"), std::string::npos);
  t.Open();
  EXPECT_TRUE(t.SwitchOn("Toggle_Guide_Sprint")) << "read since the last opening";
  EXPECT_TRUE(t.SwitchOn("Toggle_Guide_Run")) << "never unticked";
  EXPECT_TRUE(t.Shown("Box_Guide_Mission"));
  EXPECT_FALSE(t.Shown("Box_Guide_Roulette"));
}

// Each guide line says what its topic is about after the colon, in the
// player's language, and fits its row.
TEST(Menu, EveryGuideLineHasItsTextAfterTheColon) {
  struct Case {
    const char* lang;
    const char* run;  // the first line, label and what follows
  } cases[] = {{"en_GB.UTF-8", "- Ride laps: |drag a moto to the start line"},
               {"de_DE.UTF-8", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    EngineOptions o;
    o.device.language = c.lang;
    // Missions and roulette are marked as reached, since their rows would otherwise be hidden.
    MenuGame m("GuideMission:1|GuideRoulette:1", o);
    m.Open();
    ASSERT_TRUE(m.Tap("Button_Menu_Guide"));
    m.g.Run(0.3);
    int lines = 0;
    // Every child of the panel is taken for a guide row, so anything else placed there fails the
    // check for its two texts.
    for (auto& entry : m.El("Panel_Menu_Guide")->children()) {
      SCOPED_TRACE(entry->name);
      Element* label = entry->FindChild("Text_Label");
      Element* about = entry->FindChild("Text_About");
      ASSERT_TRUE(label && about);
      const std::string l = label->Get<Text>()->text, a = about->Get<Text>()->text;
      // rfind with position 0 matches only at the very start, so this tests for a prefix.
      EXPECT_EQ(l.rfind("- ", 0), 0u);
      EXPECT_EQ(l.substr(l.size() - 2), ": ");
      EXPECT_GE(a.size(), 6u) << "something after the colon";
      // Only English pins the exact words of the first row; German leaves them empty and is
      // checked for form and length.
      if (lines == 0 && *c.run) {
        EXPECT_EQ(l + "|" + a, c.run);
      }
      // Side by side in the row, the label first.
      Rect lr = label->ScreenRect(), ar = about->ScreenRect(), row = entry->ScreenRect();
      // A Rect holds its centre and half width, so cx + hw is the right edge and cx - hw the left.
      // One unit of overlap is allowed.
      EXPECT_LE(lr.cx + lr.hw, ar.cx - ar.hw + 1);
      EXPECT_GE(ar.cx - ar.hw, row.cx - row.hw);
      EXPECT_LE(ar.cx + ar.hw, row.cx + row.hw);
      ++lines;
    }
    // Without the count, an empty panel would pass, since the loop would have nothing to check.
    EXPECT_EQ(lines, 14);
  }
}

TEST(Menu, WideScreensLiftTheHeaderOnce) {
  struct Case {
    int w, h;
    bool moved;
  } cases[] = {{720, 960, true}, {540, 960, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    EngineOptions opts;
    opts.screen_w = c.w;
    opts.screen_h = c.h;
    MenuGame t("", opts);
    // Positions are taken before the first opening, while nothing has been moved.
    float title = t.El("Title_Menu")->local_position().y;
    float row2 = t.El("Row_UnlockMotos")->local_position().y;
    // Opened twice on purpose: a shift applied at each opening would raise the title by 20 instead
    // of 10.
    t.Open();
    t.Close();
    t.Open();
    EXPECT_FLOAT_EQ(t.El("Title_Menu")->local_position().y, title + (c.moved ? 10 : 0));
    // The row is number 2, so it moves by 3 * 2 = 6.
    EXPECT_FLOAT_EQ(t.El("Row_UnlockMotos")->local_position().y, row2 + (c.moved ? 6 : 0)) << "3 units times its number";
    EXPECT_FLOAT_EQ(t.El("Row_UnlockMotos")->local_scale().y, c.moved ? 0.98f : 1);
  }
}

}  // namespace
}  // namespace motos

namespace motos {
namespace {

// "Export save" writes the game as one sealed file; "Import save" takes one
// back: the game is replaced only after "Replace", and a bad file changes
// nothing and says why.
TEST(SaveFileButtons, ExportThenImportReplacesTheGameOnlyAfterYes) {
  // The 77 screws mark the exported game, so it can be told from the later one with 5.
  MenuGame t("ScrewsSave:77");
  t.Open();
  ASSERT_TRUE(t.Tap("Button_Menu_Settings"));
  t.g.Run(0.3);
  ASSERT_TRUE(t.Tap("Button_Menu_ExportSave"));
  const std::filesystem::path exports = t.g.dir / "exports";
  std::filesystem::path file;
  // The harness folder is expected to hold a single export, so the last file listed is the one
  // just written.
  for (auto& f : std::filesystem::directory_iterator(exports)) file = f.path();
  ASSERT_FALSE(file.empty()) << "no file in " << exports;
  EXPECT_EQ(file.extension(), ".motos-save");
  EXPECT_NE(t.g.TextOf("Text_Menu_SaveFile").find(file.string()), std::string::npos) << "says where it went";
  const std::string exported_others = t.SavedOthers();
  ASSERT_NE(exported_others.find("ScrewsSave:77"), std::string::npos);

  // The game goes on and changes; then files come in for import.
  t.g.app().screws_save = 5;
  // Writes the changed game to the save, so that from here on both memory and save say 5 and only
  // the exported file says 77.
  t.g.app().SetPlayerPrefData();
  const std::filesystem::path import = t.g.dir / "import";
  std::filesystem::create_directories(import);
  std::ifstream in(file, std::ios::binary);
  const std::string sealed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Each kind of bad file has its own message: one without the seal, one cut to half its length,
  // and one of full length with a single byte changed near the end. The change is made on a copy,
  // so the good bytes remain for later.
  struct Bad {
    std::string bytes;
    const char* says;
  } bad[] = {{"moto\tnot a sealed file\n", "save_file_foreign"},
             {sealed.substr(0, sealed.size() / 2), "save_file_cut_short"},
             {std::string(sealed).replace(sealed.size() - 3, 1, "#"), "save_file_damaged"}};
  for (const Bad& b : bad) {
    // The same name is written over each time, so the import folder never holds more than one
    // file.
    std::ofstream(import / "bad.motos-save", std::ios::binary | std::ios::trunc) << b.bytes;
    ASSERT_TRUE(t.Tap("Button_Menu_ImportSave"));
    t.g.Run(0.2);
    EXPECT_EQ(t.g.TextOf("Text_Menu_SaveFile"), Tr(b.says)) << b.says;
    // A bad file is turned down before the question, so the player is not asked to replace the
    // game with it.
    EXPECT_FALSE(t.Shown("Panel_ImportSave")) << b.says;
    EXPECT_NE(t.SavedOthers().find("ScrewsSave:5"), std::string::npos) << b.says << ": nothing changed";
  }

  // The good file: asked first; "Keep" keeps the game, "Replace" brings the file's.
  std::ofstream(import / "bad.motos-save", std::ios::binary | std::ios::trunc) << sealed;
  ASSERT_TRUE(t.Tap("Button_Menu_ImportSave"));
  t.g.Run(0.2);
  ASSERT_TRUE(t.Shown("Panel_ImportSave"));
  // Refusing must leave the save at 5, and the file must still be there for the second import.
  ASSERT_TRUE(t.Tap("Button_ImportSave_No"));
  t.g.Run(0.2);
  EXPECT_FALSE(t.Shown("Panel_ImportSave"));
  EXPECT_NE(t.SavedOthers().find("ScrewsSave:5"), std::string::npos);
  ASSERT_TRUE(t.Tap("Button_Menu_ImportSave"));
  t.g.Run(0.2);
  ASSERT_TRUE(t.Tap("Button_ImportSave_Yes"));
  // Time for the restart, after which the game runs from the imported save.
  t.g.Run(3);
  EXPECT_NE(t.SavedOthers().find("ScrewsSave:77"), std::string::npos);
  EXPECT_EQ(t.g.app().screws_save, 77) << "the game restarted from the imported save";
}

}  // namespace
}  // namespace motos
