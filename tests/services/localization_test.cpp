// The language of the device picks one of the 23 files; texts of the scene
// take their translation in one of four formats; right-to-left languages get
// their shaping companion; a bad file is reported and the game plays on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>

#include "platform/controls.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_file.h"
#include "services/localization.h"

namespace motos {
namespace {

namespace fs = std::filesystem;

const fs::path kLangDir = fs::path(MOTOS_DATA_DIR) / "localization";

// Reads a file directly, without the manager, so expected texts don't depend on the code under
// test. A repeated key keeps its last value here, whereas the manager keeps the first, and a key
// or value that is not a string throws.
std::map<std::string, std::string> FileTexts(const std::string& code) {
  std::map<std::string, std::string> out;
  Json doc = ReadJsonFile((kLangDir / ("localizedText_" + code + ".json")).string());
  for (auto& it : doc["items"]) out[it["key"].get<std::string>()] = it["value"].get<std::string>();
  return out;
}

// An engine with an empty running scene and the device language `locale`.
struct LangDevice {
  // Capture is switched on and cleared before the engine is built, so a later log check sees lines
  // of this device and not of the one before. The language has to be in the options by then too,
  // as the engine takes them when constructed. An empty data_root keeps the default folder.
  explicit LangDevice(const std::string& locale, const std::string& data_root = "") {
    SetLogToStderr(false);
    SetLogCapture(true);
    ClearLogCapture();
    EngineOptions o;
    o.device.language = locale;
    if (!data_root.empty()) o.data_root = data_root;
    engine = std::make_unique<Engine>(o);
    engine->RunScene(std::make_unique<Scene>("Test"));
  }
  // The texts are loaded by the time this returns: the tests call Tr straight after it without
  // stepping a frame. The engine owns the element, so the pointer is good only while the engine
  // lives.
  LocalizationManager* StartManager() {
    auto e = std::make_unique<Element>("LocalizationManager");
    auto* m = e->Add<LocalizationManager>();
    engine->Adopt(std::move(e), nullptr);
    return m;
  }
  // A text element as the scene builders make it, started.
  Element* Label(const std::string& key, const std::string& format, int number = 0,
                 const std::string& scene_text = "scene text") {
    // Key, format and number are set before the element is adopted, because the component reads
    // them when it starts, in the frame stepped below. The manager must have been started earlier,
    // or there is no table to translate from.
    auto e = std::make_unique<Element>("Label");
    e->Add<Text>()->text = scene_text;
    auto* lt = e->Add<LocalizedText>();
    lt->key = key;
    lt->format = format;
    lt->number = number;
    Element* raw = engine->Adopt(std::move(e), nullptr);
    engine->StepFrames(1);
    return raw;
  }
  std::unique_ptr<Engine> engine;
};

// The script or region decides between the two Chinese files, older codes such as iw and in are
// accepted, and C and POSIX count as English. A language without a file keeps its own name on the
// device but plays in en-GB and is logged as "Other language".
TEST(LocalizationLanguage, DeviceLanguageChoosesTheFileAndIsLogged) {
  struct Case {
    const char* locale;
    const char* language;  // the device's system language
    const char* code;      // the file
    const char* logged;
  } cases[] = {
      {"pt_BR.UTF-8", "Portuguese", "pt-PT", "Portuguese"},
      {"pt_PT", "Portuguese", "pt-PT", "Portuguese"},
      {"zh", "Chinese", "zh-CN", "Chinese"},
      {"zh_CN.UTF-8", "ChineseSimplified", "zh-CN", "ChineseSimplified"},
      {"zh-Hans", "ChineseSimplified", "zh-CN", "ChineseSimplified"},
      {"zh_TW", "ChineseTraditional", "zh-TW", "ChineseTraditional"},
      {"zh-Hant-HK", "ChineseTraditional", "zh-TW", "ChineseTraditional"},
      {"fi_FI.UTF-8", "Finnish", "en-GB", "Other language"},
      {"he", "Hebrew", "iw-IL", "Hebrew"},
      {"iw_IL", "Hebrew", "iw-IL", "Hebrew"},
      {"ja_JP.UTF-8", "Japanese", "ja-JP", "Japanese"},
      {"nb_NO.UTF-8", "Norwegian", "no-NO", "Norwegian"},
      {"ar_EG", "Arabic", "ar", "Arabic"},
      {"th_TH", "Thai", "th", "Thai"},
      {"C", "English", "en-GB", "English"},
      {"POSIX", "English", "en-GB", "English"},
      {"en_US.UTF-8", "English", "en-GB", "English"},
      {"in_ID", "Indonesian", "id", "Indonesian"},
      {"nn_NO", "Norwegian", "no-NO", "Norwegian"},
      {"zh_SG", "ChineseSimplified", "zh-CN", "ChineseSimplified"},
      {"zh-MO", "ChineseTraditional", "zh-TW", "ChineseTraditional"},
      {"sr_RS", "SerboCroatian", "en-GB", "Other language"},
      {"ko_KR.UTF-8", "Korean", "ko-KR", "Korean"},
      {"xx_YY", "Unknown", "en-GB", "Other language"},
  };
  // Each locale is followed through three stages: the name the device gives, the file code chosen
  // for it, and what the manager then loaded. The entry count from the log, compared with the
  // file's own, shows that the whole file went in.
  for (auto& c : cases) {
    LangDevice d(c.locale);
    EXPECT_EQ(d.engine->device().SystemLanguage(), c.language) << c.locale;
    EXPECT_EQ(LocalizationManager::CodeFor(d.engine->device().language()), c.code) << c.locale;
    d.StartManager();
    EXPECT_TRUE(LogContains(std::string("SystemLanguage: ") + c.logged)) << c.locale;
    auto texts = FileTexts(c.code);
    EXPECT_EQ(Tr("motos"), texts.at("motos")) << c.locale;
    EXPECT_TRUE(LogContains("LoadLocalizedTextOnAndroid -> Dictionary contains: " + std::to_string(texts.size()) +
                            " entries"))
        << c.locale;
  }
}

// LANGUAGE ("ja:en") comes first unless the locale is C or POSIX, as the C library does.
TEST(LocalizationLanguage, LanguageListComesFirstUnderARealLocale) {
  // The locale is the first non-empty one of LC_ALL, LC_MESSAGES and LANG. When it is C, POSIX or
  // empty, the list is ignored and that value is returned as it is. Otherwise the first known
  // language of the list wins: "xx:pt_BR:en" passes over xx and gives pt_BR. A list of bare colons
  // holds no language, so the locale is used.
  struct Case {
    const char *language, *lc_all, *lc_messages, *lang, *chosen;
  } cases[] = {
      {"ja:en", "", "", "de_DE.UTF-8", "ja"},
      {"ja:en", "C", "", "de_DE.UTF-8", "C"},
      {"ja:en", "", "", "", ""},
      {"ja:en", "", "POSIX", "de_DE.UTF-8", "POSIX"},
      {"xx:pt_BR:en", "fr_FR.UTF-8", "", "", "pt_BR"},
      {"", "", "sv_SE.UTF-8", "de_DE.UTF-8", "sv_SE.UTF-8"},
      {"", "", "", "ru_RU.UTF-8", "ru_RU.UTF-8"},
      {"::", "it_IT", "", "", "it_IT"},
  };
  for (auto& c : cases)
    EXPECT_EQ(Device::LanguageFromEnvironment(c.language, c.lc_all, c.lc_messages, c.lang), c.chosen)
        << c.language << " / " << c.lc_all << " / " << c.lc_messages << " / " << c.lang;
}

// The plural form a count takes, by each language's rule.
TEST(LocalizationPlurals, CountsTakeTheirLanguagesForm) {
  // The rows sit where the rules turn. Russian 21 goes with 1 but 11 does not, and 24 is "few"
  // while 14 is "many". Polish 21 is "many", unlike Russian. Arabic goes by the last two digits
  // above 100, so 103 is "few" like 3, while 102 is "other" and not "two". French counts 0 as
  // "one".
  struct Case {
    const char* code;
    long long n;
    const char* form;
  } cases[] = {
      {"en-GB", 1, "one"},  {"en-GB", 0, "other"}, {"en-GB", 21, "other"}, {"fr-FR", 0, "one"},
      {"fr-FR", 2, "other"}, {"ja-JP", 1, "other"}, {"ru-RU", 1, "one"},   {"ru-RU", 21, "one"},
      {"ru-RU", 11, "many"}, {"ru-RU", 3, "few"},   {"ru-RU", 24, "few"},  {"ru-RU", 14, "many"},
      {"ru-RU", 5, "many"},  {"ru-RU", 0, "many"},  {"pl-PL", 1, "one"},   {"pl-PL", 21, "many"},
      {"pl-PL", 22, "few"},  {"pl-PL", 12, "many"}, {"pl-PL", 105, "many"}, {"iw-IL", 1, "one"},
      {"iw-IL", 2, "two"},   {"iw-IL", 20, "other"}, {"ar", 0, "zero"},    {"ar", 1, "one"},
      {"ar", 2, "two"},      {"ar", 3, "few"},     {"ar", 102, "other"},  {"ar", 103, "few"},
      {"ar", 11, "many"},    {"ar", 99, "many"},   {"ar", 100, "other"},
  };
  for (auto& c : cases) EXPECT_EQ(PluralCategory(c.code, c.n), c.form) << c.code << " " << c.n;
  // Through the table: Russian minutes and Arabic screws in their forms.
  LangDevice ru("ru_RU.UTF-8");
  // The counts reach three texts of one key: 1 is "one", 3 is "few", and both 25 and 11 are
  // "many", 11 in spite of its last digit.
  ru.StartManager();
  EXPECT_EQ(TrCount("time_minutes", 1), "1 минута");
  EXPECT_EQ(TrCount("time_minutes", 3), "3 минуты");
  EXPECT_EQ(TrCount("time_minutes", 25), "25 минут");
  EXPECT_EQ(TrCount("time_minutes", 11), "11 минут");
}

TEST(LocalizationFiles, TheTwentyThreeFilesParseWithUniqueKeysAndTheSameKeysAsEnglish) {
  ASSERT_EQ(LocalizationManager::Codes().size(), 23u);
  std::set<std::string> shipped;
  // Other kinds of file in the folder are passed over. Comparing the two sets whole catches both a
  // language without its file and a file no language uses.
  for (auto& f : fs::directory_iterator(kLangDir))
    if (f.path().extension() == ".json") shipped.insert(f.path().filename().string());
  std::set<std::string> expected;
  for (auto& code : LocalizationManager::Codes()) expected.insert("localizedText_" + code + ".json");
  EXPECT_EQ(shipped, expected) << "exactly the table's files";

  // Every language has the English keys; a key said with a count has besides
  // one text per plural form of the language but "other" (KEY#few...).
  std::set<std::string> english, counted;
  // A key such as time_minutes#one is not kept itself: its part before the # goes into counted,
  // and the forms are built again below for each language. The hash found in the condition is
  // still in scope in the else branch.
  for (auto& [k, v] : FileTexts("en-GB"))
    if (size_t hash = k.find('#'); hash == std::string::npos)
      english.insert(k);
    else
      counted.insert(k.substr(0, hash));
  EXPECT_FALSE(counted.empty());
  for (auto& code : LocalizationManager::Codes()) {
    // For time_minutes, Russian must add #one, #few and #many to the English keys. The "other"
    // form needs no entry of its own, since the plain key holds that text.
    std::set<std::string> want = english;
    for (auto& base : counted)
      for (auto& form : PluralCategories(code))
        if (form != "other") want.insert(base + "#" + form);
    // Read as raw JSON and not through FileTexts, whose map would fold a repeated key into one
    // entry and hide it.
    Json doc = ReadJsonFile((kLangDir / ("localizedText_" + code + ".json")).string());
    ASSERT_TRUE(doc.contains("items") && doc["items"].is_array()) << code;
    std::set<std::string> keys;
    for (auto& it : doc["items"]) {
      ASSERT_TRUE(it["key"].is_string() && it["value"].is_string()) << code;
      EXPECT_TRUE(keys.insert(it["key"].get<std::string>()).second) << code << " repeats " << it["key"];
      EXPECT_FALSE(it["value"].get<std::string>().empty()) << code << " " << it["key"];
    }
    EXPECT_EQ(keys, want) << code;
  }
}

// Keys the scenes and templates give their texts, and literals the code looks up.
std::set<std::string> UsedKeys() {
  // Gathers keys from two sources: LocalizedText components in the template and scene files, and
  // string literals in the game's sources. Tests are not read, so a key used there alone need not
  // exist in English.
  std::set<std::string> keys;
  // A std::function and not a plain lambda, because the walk calls itself for the children.
  // Components with an empty key are passed over.
  std::function<void(const Json&)> walk = [&](const Json& e) {
    if (e.contains("components"))
      for (auto& c : e["components"])
        if (c.value("type", "") == "LocalizedText" && !c.value("key", "").empty()) keys.insert(c["key"]);
    if (e.contains("children"))
      for (auto& ch : e["children"]) walk(ch);
  };
  const fs::path data(MOTOS_DATA_DIR);
  for (auto& f : fs::recursive_directory_iterator(data / "templates"))
    if (f.path().extension() == ".json") walk(ReadJsonFile(f.path().string()));
  for (auto& f : fs::directory_iterator(data / "scenes")) {
    const Json scene = ReadJsonFile(f.path().string());
    for (auto& e : scene["elements"]) walk(e);
  }
  // Takes the first argument when it is a plain literal: TrCount("time_minutes", n) gives
  // time_minutes. A key put together at run time or passed in a variable is not seen here and has
  // to appear in a list the next pattern finds.
  static const std::regex call(R"re(\b(?:Tr|TrCount|GetLocalizedValue|LocalText)\(\s*"([^"\\]+)")re");
  // Catches tables of keys by the end of their name, such as kLocalizedKeys[] = {"sec", "turbo"};
  // and takes the text between the braces. A semicolon inside the list would break the match.
  static const std::regex list(R"re(LocalizedKeys\b[^;{]*=\s*\{([^;]*)\};)re");
  static const std::regex literal(R"re("([^"\\]+)")re");
  // Keys are collected from these source folders alone, so a new folder whose code looks up texts
  // must be added here, or its missing translations go unnoticed. A folder that does not exist is
  // skipped.
  for (const char* dir : {"app", "board", "core", "game", "guide", "platform", "services", "shop", "ui"}) {
    if (!fs::exists(data.parent_path() / dir)) continue;
    for (auto& f : fs::recursive_directory_iterator(data.parent_path() / dir)) {
      if (f.path().extension() != ".cpp" && f.path().extension() != ".h") continue;
      std::ifstream in(f.path());
      // The file is read into one string, not line by line, so a call whose key stands on the next
      // line is still found.
      const std::string src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (std::sregex_iterator m(src.begin(), src.end(), call), end; m != end; ++m) keys.insert((*m)[1]);
      for (std::sregex_iterator m(src.begin(), src.end(), list), end; m != end; ++m) {
        // Kept in a named string because the iterator below holds positions inside it; a temporary
        // would be gone while the loop still reads from it.
        const std::string body = (*m)[1];
        for (std::sregex_iterator l(body.begin(), body.end(), literal); l != end; ++l) keys.insert((*l)[1]);
      }
    }
  }
  return keys;
}

TEST(LocalizationFiles, EnglishHasEveryKeyOfTheScenesTemplatesAndCode) {
  std::set<std::string> used = UsedKeys(), english;
  for (auto& [k, v] : FileTexts("en-GB")) english.insert(k);
  // Keys every build of the game looks up, whatever the scenes hold.
  for (const char* k : {"sec", "velocidad", "ingresos", "descuento", "incrementa_velocidad", "incrementa_ingresos",
                        "incrementa_descuento", "shop", "turbo", "notif_coins_text"})
    EXPECT_TRUE(used.count(k)) << k << " is not collected: the collection misses a kind of use";
  std::vector<std::string> missing;
  // Needs both ranges sorted the same way, which two sets of strings are. What remains is the used
  // keys English lacks; an English key nobody uses is not a failure.
  std::set_difference(used.begin(), used.end(), english.begin(), english.end(), std::back_inserter(missing));
  EXPECT_TRUE(missing.empty()) << "add these to localizedText_en-GB.json (tools/l10n.py todo lists them): "
                               << ::testing::PrintToString(missing);
}

// An unknown format acts like the plain one. With "overwrite" the element keeps the scene's text
// until SetFormat is called with true, and a key missing from the table shows a fixed message
// instead of leaving the text blank.
TEST(LocalizedText, FourFormats) {
  struct Case {
    const char* key;
    const char* format;
    int number;
    bool force;
    const char* shown;
  } cases[] = {
      {"shop", "", 0, false, "Shop"},
      {"shop", "guide", 0, false, "- Shop: "},
      {"shop", "number", 5, false, "5 Shop"},
      {"shop", "number", -12, false, "-12 Shop"},
      {"shop", "overwrite", 0, false, "scene text"},
      {"shop", "overwrite", 0, true, "Shop"},
      {"shop", "anything", 0, false, "Shop"},
      {"no_such_key", "", 0, false, "Localized text not found"},
  };
  LangDevice d("en_GB.UTF-8");
  d.StartManager();
  for (auto& c : cases) {
    Element* e = d.Label(c.key, c.format, c.number);
    if (c.force) e->Get<LocalizedText>()->SetFormat(c.key, true);
    EXPECT_EQ(e->Get<Text>()->text, c.shown) << c.format << " " << c.force;
    EXPECT_EQ(e->Get<RightToLeftText>(), nullptr) << "left to right: no shaping companion";
  }
}

// Each format is tried, because a text left alone at the start may be rewritten by code later and
// must be right to left by then. For that the companion is added even where no translation is put
// in.
TEST(LocalizedText, RightToLeftDevicesShapeEveryFormatOverwriteIncluded) {
  for (const char* locale : {"he_IL.UTF-8", "ar"}) {
    LangDevice d(locale);
    d.StartManager();
    const std::string shop = Tr("shop");
    for (const char* format : {"", "guide", "number", "overwrite"}) {
      Element* e = d.Label("shop", format, 3, "0 sec");
      auto* rtl = e->Get<RightToLeftText>();
      ASSERT_NE(rtl, nullptr) << locale << " " << format;
      EXPECT_TRUE(e->Get<Text>()->rtl);
      EXPECT_EQ(rtl->text, e->Get<Text>()->text) << "handed the element's text";
      if (std::string(format) == "overwrite") {
        EXPECT_EQ(e->Get<Text>()->text, "0 sec") << "left as the scene wrote it";
        e->Get<Text>()->text = "12 " + shop;  // what code writes later stays right to left
        EXPECT_TRUE(e->Get<Text>()->rtl);
      }
      // The second pass over the same element must reuse the companion it already has; a second
      // one would shape the text twice.
      e->Get<LocalizedText>()->SetFormat("shop", true);
      EXPECT_EQ(e->GetAll<RightToLeftText>().size(), 1u) << "the companion is added once";
    }
  }
}

// A data folder like the shipped one whose language files are given.
struct BrokenData {
  // Builds a data folder in which everything but the localization folder is a link to the shipped
  // entry, so the engine finds its other data without a copy. The process id and a counter make
  // the name unique, and a leftover folder of that name is removed first.
  explicit BrokenData(const std::map<std::string, std::string>& files) {
    root = fs::temp_directory_path() / ("motos_lang_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
    fs::remove_all(root);
    fs::create_directories(root / "localization");
    for (auto& entry : fs::directory_iterator(MOTOS_DATA_DIR))
      if (entry.path().filename() != "localization") fs::create_directory_symlink(entry.path(), root / entry.path().filename());
    for (auto& [name, text] : files) std::ofstream(root / "localization" / name, std::ios::binary) << text;
  }
  // Removes the links themselves and does not follow them, so the shipped data stays in place.
  ~BrokenData() { fs::remove_all(root); }
  static inline int n = 0;
  fs::path root;
};

TEST(LocalizationManager, PartlyBadItemsAreSkippedAndTheRestLoads) {
  BrokenData data(std::map<std::string, std::string>{{"localizedText_en-GB.json",
                    R"({"items": [{"key": "shop", "value": "Shop"}, {"key": "shop", "value": "Again"},
                                  {"key": 7, "value": "x"}, {"value": "no key"}, {"key": "ok", "value": "OK"}]})"}});
  // Declared after the data folder and so destroyed before it: the engine is gone when its files
  // are deleted. The folder holds just the en-GB file, the one "en" leads to.
  LangDevice d("en", data.root.string());
  d.StartManager();
  EXPECT_EQ(Tr("shop"), "Shop") << "the first of a repeated key";
  EXPECT_EQ(Tr("ok"), "OK");
  // Five items in: the numeric key and the item without a key are skipped, the second "shop"
  // counts as repeated, and two entries remain. One bad item does not cost the player the rest of
  // the file.
  EXPECT_TRUE(LogContains("2 items without a text key and value skipped; 1 repeated keys"));
  EXPECT_TRUE(LogContains("Dictionary contains: 2 entries"));
}

}  // namespace
}  // namespace motos
