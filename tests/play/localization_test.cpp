// The whole game in another language: one manager across the scenes, and a
// damaged or missing language file that leaves the game playing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/management_app.h"
#include "platform/ad_sdk.h"
#include "platform/controls.h"
#include "platform/log.h"
#include "platform/scene_file.h"
#include "services/localization.h"
#include "tests/play/play_support.h"

namespace motos {
namespace {

namespace fs = std::filesystem;

// Expected texts are read from the shipped language files, so a reworded translation does not
// break these tests.
const fs::path kLangDir = fs::path(MOTOS_DATA_DIR) / "localization";

// Scans the "items" list and returns the first entry with this key. A key that is absent gives a
// marker naming the key and the language, so a failed comparison says which text is lacking.
std::string FileText(const std::string& code, const std::string& key) {
  Json doc = ReadJsonFile((kLangDir / ("localizedText_" + code + ".json")).string());
  for (auto& it : doc["items"])
    if (it["key"] == key) return it["value"].get<std::string>();
  return "<no " + key + " in " + code + ">";
}

TEST(LocalizationManager, OneManagerSurvivesSceneChanges) {
  // The lambda is called on the spot, only to build the options inside the constructor call.
  test::GameHarness g({}, [] {
    EngineOptions o;
    o.device.language = "de_DE.UTF-8";
    return o;
  }());
  std::string err;
  // The Loading scene is loaded by hand so that the manager goes through a real scene change on
  // its way to GameScene.
  ASSERT_TRUE(g.engine().LoadScene("Loading", &err)) << err;
  // Steps one frame at a time, for at most 600 frames, and stops once GameScene is current. The
  // null check covers frames in which no scene is set.
  for (int i = 0; i < 600 && (!g.engine().scene() || g.engine().scene()->name() != "GameScene"); ++i)
    g.engine().StepFrames(1);
  ASSERT_EQ(g.engine().scene()->name(), "GameScene");
  g.Run(0.5);
  // A second manager beside the first would make this 2.
  EXPECT_EQ(g.engine().FindAllNamed("LocalizationManager").size(), 1u);
  EXPECT_EQ(LogCount("SystemLanguage: "), 1u) << "the language is chosen once per run";
  // The device's "de_DE.UTF-8" has to lead to the file for "de-DE": underscore turned to hyphen,
  // encoding dropped.
  EXPECT_EQ(g.TextOf("Text_Shop"), FileText("de-DE", "shop"));
}

// A data folder like the shipped one whose language files are given.
struct BrokenData {
  explicit BrokenData(const std::map<std::string, std::string>& files) {
    // The process id keeps test programs running side by side apart, and the counter does the same
    // for the cases within one program.
    root = fs::temp_directory_path() / ("motos_lang_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
    fs::remove_all(root);
    fs::create_directories(root / "localization");
    // Everything except the language folder is linked to the real data, so the language files are
    // the only difference from a normal game.
    for (auto& entry : fs::directory_iterator(MOTOS_DATA_DIR))
      if (entry.path().filename() != "localization") fs::create_directory_symlink(entry.path(), root / entry.path().filename());
    // Each stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the game reads it.
    for (auto& [name, text] : files) std::ofstream(root / "localization" / name, std::ios::binary) << text;
  }
  // remove_all deletes the links themselves and does not follow them, so the shipped data stays.
  ~BrokenData() { fs::remove_all(root); }
  static inline int n = 0;
  fs::path root;
};

TEST(LocalizationManager, DamagedOrMissingFileIsReportedAndTheGamePlaysOn) {
  std::ifstream en(kLangDir / "localizedText_en-GB.json", std::ios::binary);
  const std::string english((std::istreambuf_iterator<char>(en)), std::istreambuf_iterator<char>());
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    // While the English file is readable its text stands in for the German one. With both
    // unusable, the fixed "not found" text appears.
    const char* shop;    // what the shop button shows
    const char* logged;  // what the log says of the German file
  } cases[] = {
      {"missing", {{"localizedText_en-GB.json", english}}, "Shop", "LoadLocalizedTextOnAndroid -> Cannot find file!"},
      {"empty", {{"localizedText_de-DE.json", ""}, {"localizedText_en-GB.json", english}}, "Shop",
       "localizedText_de-DE.json is empty"},
      {"cut short", {{"localizedText_de-DE.json", "{\"items\": [{\"key\": \"shop\","}, {"localizedText_en-GB.json", english}},
       "Shop", "localizedText_de-DE.json is damaged: not valid JSON (parse error at line 1"},
      {"wrong form", {{"localizedText_de-DE.json", "[1, 2]"}, {"localizedText_en-GB.json", english}}, "Shop",
       "localizedText_de-DE.json is damaged: no \"items\" list"},
      {"English too", {{"localizedText_de-DE.json", "{"}}, "Localized text not found",
       "localizedText_de-DE.json is damaged: not valid JSON"},
  };
  for (auto& c : cases) {
    // Declared before the harness, so it is destroyed after it: the folder exists for as long as
    // the game runs.
    BrokenData data(c.files);
    EngineOptions o;
    o.device.language = "de_DE";
    o.data_root = data.root.string();
    test::GameHarness g(test::WelcomedSave(), o);
    g.Start();
    g.Run(2);
    EXPECT_TRUE(LogContains(c.logged)) << c.what;
    // A file that is there is never reported missing; only English is, when it is.
    bool english_missing = c.files.count("localizedText_en-GB.json") == 0;
    // In the "missing" case the German file is absent; in "English too" the German one is there
    // but damaged, and the English one is absent.
    EXPECT_EQ(LogContains("Cannot find file!"), english_missing || std::string(c.what) == "missing") << c.what;
    EXPECT_EQ(g.TextOf("Text_Shop"), c.shop) << c.what;
    EXPECT_NE(g.TextOf("display_money"), "") << c.what << ": the game runs";
    EXPECT_GT(g.engine().clock().realtime, 1.9) << c.what;
  }
}

TEST(LocalizationManager, TheAdScreensSpeakThePlayersLanguage) {
  EngineOptions o;
  o.device.language = "ja_JP.UTF-8";
  test::GameHarness g(test::WelcomedSave(), o);
  g.Start();
  // Brings up the ad screen's exit question, whose texts are compared below.
  AdSdk::Instance().Exit();
  g.Run(0.2);
  EXPECT_EQ(g.TextOf("Text_Ad_Exit"), FileText("ja-JP", "exit_question"));
  EXPECT_EQ(g.TextOf("Text_Ad_Exit_Yes"), FileText("ja-JP", "yes"));
  // Answers no, so the question is not left open in the SDK object reached through Instance().
  AdSdk::Instance().AnswerExit(false);
}

// The save problem's reason line speaks the player's language: the store's
// reason (English, for the log) picks the text.
TEST(LocalizationManager, TheSaveProblemsReasonIsTranslated) {
  struct Case {
    const char* why;
    const char* key;
  } cases[] = {
      {"the folder /m is on a read-only disk", "save_reason_read_only"},
      {"the disk holding /m is full", "save_reason_disk_full"},
      {"the folder /m is read-only", "save_reason_read_only"},
      {"the file /m/motos.db is read-only", "save_reason_read_only"},
      {"the save file /m/motos.db cannot be used (is damaged (bad header))", "save_reason_unusable"},
      {"it cannot be written (disk I/O error)", "save_reason_other"},
  };
  // The wording decides the key, whatever the path: a read-only disk, folder and file share one
  // key, and an I/O error without a key of its own gets save_reason_other.
  for (auto& c : cases) EXPECT_EQ(SaveReasonKey(c.why), c.key) << c.why;
  EngineOptions o;
  o.device.language = "ja_JP.UTF-8";
  test::GameHarness g(test::WelcomedSave(), o);
  g.Start();
  Element* reason = g.engine().FindAmongAll("Text_Reason");
  ASSERT_NE(reason, nullptr);
  // Calls ShowKey by component and method name, passing the key as the argument, so the text is
  // looked up by the element itself.
  Binding{reason, "LocalizedText", "ShowKey", Json("save_reason_disk_full")}.Invoke();
  EXPECT_EQ(g.TextOf("Text_Reason"), FileText("ja-JP", "save_reason_disk_full"));
}

}  // namespace
}  // namespace motos
