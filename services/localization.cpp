/*
 * Loads one JSON table of texts for the device's language and answers key lookups from it. The
 * manager's Awake turns the language into a code, and its load routine fills the table that Tr,
 * TrCount and the text elements then read through the static instance. The same code also picks
 * the plural form that is added to a key for counted texts. Text elements write their translation
 * when enabled or started and then pass through the right-to-left step, so a manager with a filled
 * table has to exist before them, or they show the not-found text.
 */
#include "services/localization.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/device.h"
#include "platform/scene_file.h"

namespace motos {

MOTOS_REGISTER(LocalizationManager) {}
MOTOS_REGISTER(LocalizedText) {
  t.Field("key", &LocalizedText::key).Field("format", &LocalizedText::format).Field("number", &LocalizedText::number);
  t.Method("ShowKey", &LocalizedText::ShowKey);
}

LocalizationManager* LocalizationManager::instance = nullptr;

namespace {

// The file each language reads; a language not listed reads English's.
const std::map<Language, std::string>& LanguageTable() {
  // Built on the first call and shared afterwards. Two rows give zh-CN, so 24 languages lead to 23
  // files.
  static const std::map<Language, std::string> t = {
      {Language::kArabic, "ar"},         {Language::kCatalan, "ca"},
      {Language::kChinese, "zh-CN"},     {Language::kChineseSimplified, "zh-CN"},
      {Language::kChineseTraditional, "zh-TW"}, {Language::kDutch, "nl-NL"},
      {Language::kEnglish, "en-GB"},     {Language::kFrench, "fr-FR"},
      {Language::kGerman, "de-DE"},      {Language::kGreek, "el-GR"},
      {Language::kHebrew, "iw-IL"},      {Language::kIndonesian, "id"},
      {Language::kItalian, "it-IT"},     {Language::kJapanese, "ja-JP"},
      {Language::kKorean, "ko-KR"},      {Language::kNorwegian, "no-NO"},
      {Language::kPolish, "pl-PL"},      {Language::kPortuguese, "pt-PT"},
      {Language::kRussian, "ru-RU"},     {Language::kSpanish, "es-ES"},
      {Language::kSwedish, "sv-SE"},     {Language::kThai, "th"},
      {Language::kTurkish, "tr-TR"},     {Language::kVietnamese, "vi"}};
  return t;
}

// The whole file as text; empty when it cannot be read.
std::string ReadWhole(const std::string& path) {
  // Binary mode keeps the file's bytes as they are, with no line-end conversion on any platform.
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

// The first item of a key is kept.
bool ParseLanguageItems(const std::string& text, std::unordered_map<std::string, std::string>& table, std::string* reason) {
  Json doc;
  try {
    doc = Json::parse(text);
  } catch (const std::exception& e) {
    // nlohmann names the byte and what it expected there.
    std::string what = e.what();
    // The library's message starts with a tag spelled "parse_error"; searching for the words with
    // a space skips that tag and keeps the readable part.
    size_t at = what.find("parse error");
    *reason = "not valid JSON (" + (at == std::string::npos ? what : what.substr(at)) + ")";
    return false;
  }
  // The order of the tests matters: indexing a non-const Json by a missing name would insert a
  // null, and indexing something that is not an object would throw.
  if (!doc.is_object() || !doc.contains("items") || !doc["items"].is_array()) {
    *reason = "no \"items\" list";
    return false;
  }
  int skipped = 0, repeated = 0;
  for (auto& it : doc["items"]) {
    if (!it.is_object() || !it.contains("key") || !it.contains("value") || !it["key"].is_string() ||
        !it["value"].is_string()) {
      ++skipped;
      continue;
    }
    // emplace leaves an existing entry alone and reports false, which is how repeats are counted.
    // Entries already in the table count too, so the caller clears it first.
    if (!table.emplace(it["key"].get<std::string>(), it["value"].get<std::string>()).second) ++repeated;
  }
  // With a true result the reason is a warning and the table is usable. Two bad items and one
  // repeat give both notes joined by "; ". The reason should come in empty, because the second
  // note is appended to it.
  if (skipped) *reason = std::to_string(skipped) + " items without a text key and value skipped";
  if (repeated)
    *reason += (reason->empty() ? "" : "; ") + std::to_string(repeated) + " repeated keys (the first one is kept)";
  return true;
}

std::string LocalizationManager::CodeFor(Language system_language) {
  auto it = LanguageTable().find(system_language);
  return it == LanguageTable().end() ? "en-GB" : it->second;
}

const std::vector<std::string>& LocalizationManager::Codes() {
  // The set drops the doubled zh-CN and sorts the codes, so the list starts with "ar" and keeps
  // the same order on each call.
  static const std::vector<std::string> codes = [] {
    std::set<std::string> s;
    for (auto& [name, code] : LanguageTable()) s.insert(code);
    return std::vector<std::string>(s.begin(), s.end());
  }();
  return codes;
}

bool LocalizationManager::RightToLeftDevice() {
  if (!Engine::Exists()) return false;
  const Language lang = E().device().language();
  return lang == Language::kHebrew || lang == Language::kArabic;
}

LocalizationManager* LocalizationManager::Create() {
  if (instance) return instance;
  if (!Engine::Exists() || !E().scene()) return nullptr;
  auto e = std::make_unique<Element>("LocalizationManager");
  // The pointer is taken before the element moves into the engine, which owns it from Adopt on.
  auto* m = e->Add<LocalizationManager>();
  E().Adopt(std::move(e), nullptr);
  return m;
}

void LocalizationManager::Awake() {
  if (!instance) {
    instance = this;
    const Language lang = E().device().language();
    // Used for the log alone; CodeFor makes its own fallback to English.
    bool known = LanguageTable().count(lang) > 0;
    Log("SystemLanguage: " + (known ? E().device().SystemLanguage() : std::string("Other language")));
    // The code has to be set before the routine starts, since the file name is built from it and
    // PluralCategory reads it later.
    code = CodeFor(lang);
    StartRoutine(LoadLocalizedText("localizedText_" + code + ".json"));
  } else if (instance != this) {
    E().Destroy(element());
  }
  E().KeepAcrossScenes(element());
}

LocalizationManager::~LocalizationManager() {
  // A duplicate that is destroyed must not clear the pointer to the manager still in use.
  if (instance == this) instance = nullptr;
}

// The name is taken by value because a coroutine keeps its own copy of such a parameter; a
// reference to the caller's temporary could dangle after a suspension.
Routine LocalizationManager::LoadLocalizedText(std::string file_name) {
  localizedText.clear();
  std::string path = E().DataPath("localization/" + file_name);
  // The data folder is a plain folder on every platform we build for.
  Log("LoadLocalizedText -> Editor/IOS");
  std::error_code ec;
  // The error_code form gives false on a file system error instead of throwing.
  const bool there = std::filesystem::is_regular_file(path, ec);
  std::string text = there ? ReadWhole(path) : std::string();
  std::string reason;
  if (!there) {
    Log("LoadLocalizedTextOnAndroid -> Cannot find file!");
  } else if (text.empty()) {
    // The file is there: say what is wrong with it, not that it is missing.
    Log("LoadLocalizedTextOnAndroid -> language file " + path + " is empty");
  } else if (!ParseLanguageItems(text, localizedText, &reason)) {
    localizedText.clear();
    Log("LoadLocalizedTextOnAndroid -> language file " + path + " is damaged: " + reason);
  } else {
    if (!reason.empty()) Log("language file " + path + ": " + reason);
    Log("LoadLocalizedTextOnAndroid -> Dictionary contains: " + std::to_string(localizedText.size()) + " entries");
  }
  // A broken file of another language leaves the player with English rather
  // than a screen of "not found".
  if (localizedText.empty() && file_name != "localizedText_en-GB.json") {
    // A valid file whose list yields no entries also ends here. The file name test stops the
    // recursion: when English itself fails, the table stays empty and lookups give
    // missingTextString.
    Log("language file " + file_name + " unusable: playing in English");
    // The code must follow the file that is read, or English texts would be asked for with another
    // language's plural forms: 21 is "one" in Russian but "other" in English.
    code = "en-GB";
    co_await LoadLocalizedText("localizedText_en-GB.json");
  }
  co_return;
}

std::string LocalizationManager::GetLocalizedValue(const std::string& key) const {
  auto it = localizedText.find(key);
  return it == localizedText.end() ? missingTextString : it->second;
}

namespace {
// One row per rule; a language not listed has the English one.
enum class PluralRule { OneOther, ZeroOneOther, Other, EastSlavic, Polish, Hebrew, Arabic };
PluralRule RuleOf(const std::string& code) {
  static const std::map<std::string, PluralRule> rules = {
      {"ar", PluralRule::Arabic},       {"iw-IL", PluralRule::Hebrew},   {"pl-PL", PluralRule::Polish},
      {"ru-RU", PluralRule::EastSlavic}, {"fr-FR", PluralRule::ZeroOneOther}, {"ja-JP", PluralRule::Other},
      {"ko-KR", PluralRule::Other},     {"zh-CN", PluralRule::Other},    {"zh-TW", PluralRule::Other},
      {"th", PluralRule::Other},        {"vi", PluralRule::Other},       {"id", PluralRule::Other}};
  auto it = rules.find(code);
  return it == rules.end() ? PluralRule::OneOther : it->second;
}
}  // namespace

std::string PluralCategory(const std::string& code, long long n) {
  // The sign is dropped, so -1 takes the same form as 1.
  const long long i = n < 0 ? -n : n;
  const long long m10 = i % 10, m100 = i % 100;
  switch (RuleOf(code)) {
    case PluralRule::Other: return "other";
    case PluralRule::OneOther: return i == 1 ? "one" : "other";
    case PluralRule::ZeroOneOther: return i <= 1 ? "one" : "other";  // French: 0 and 1 are singular
    case PluralRule::EastSlavic:
      // The last digit decides except in the teens: 21 is "one" and 22 "few", but 11, 12 and 112
      // are "many", as is 25.
      if (m10 == 1 && m100 != 11) return "one";
      if (m10 >= 2 && m10 <= 4 && (m100 < 12 || m100 > 14)) return "few";
      return "many";
    case PluralRule::Polish:
      // Unlike the rule above, 1 alone is singular here: 21 falls through to "many", while 22 is
      // still "few".
      if (i == 1) return "one";
      if (m10 >= 2 && m10 <= 4 && (m100 < 12 || m100 > 14)) return "few";
      return "many";
    case PluralRule::Hebrew:
      if (i == 1) return "one";
      if (i == 2) return "two";
      return "other";
    case PluralRule::Arabic:
      if (i == 0) return "zero";
      if (i == 1) return "one";
      if (i == 2) return "two";
      // The last two digits decide from here on: 103 is "few", 111 is "many", and 100, 101 and 102
      // are "other".
      if (m100 >= 3 && m100 <= 10) return "few";
      if (m100 >= 11 && m100 <= 99) return "many";
      return "other";
  }
  return "other";
}

const std::vector<std::string>& PluralCategories(const std::string& code) {
  static const std::vector<std::string> other = {"other"}, one = {"one", "other"},
                                        slavic = {"one", "few", "many", "other"}, hebrew = {"one", "two", "other"},
                                        arabic = {"zero", "one", "two", "few", "many", "other"};
  switch (RuleOf(code)) {
    case PluralRule::Other: return other;
    case PluralRule::OneOther:
    case PluralRule::ZeroOneOther: return one;
    case PluralRule::EastSlavic:
    case PluralRule::Polish: return slavic;
    case PluralRule::Hebrew: return hebrew;
    case PluralRule::Arabic: return arabic;
  }
  return other;
}

std::string TrCount(const std::string& key, long long n) {
  const LocalizationManager* m = LocalizationManager::instance;
  // Kept when no manager exists or none of the three keys is found; it has no "{0}", so the loop
  // below leaves it unchanged.
  std::string pattern = "Localized text not found";
  if (m) {
    for (const std::string& k : {key + "#" + PluralCategory(m->code, n), key + "#other", key}) {
      auto it = m->localizedText.find(k);
      if (it != m->localizedText.end()) {
        pattern = it->second;
        break;
      }
    }
  }
  const std::string digits = std::to_string(n);
  // The search resumes after the digits just written: "{0}/{0}" with 12 becomes "12/{0}", then
  // "12/12".
  for (size_t at = pattern.find("{0}"); at != std::string::npos; at = pattern.find("{0}", at + digits.size()))
    pattern.replace(at, 3, digits);
  return pattern;
}

std::string Tr(const std::string& key) {
  // NorvaneAds compares Tr's result with this exact wording to detect a missing text, so a change
  // here or in missingTextString must be made there too.
  return LocalizationManager::instance ? LocalizationManager::instance->GetLocalizedValue(key)
                                       : std::string("Localized text not found");
}

void ShapeForDevice(Element* e) {
  if (!e || !LocalizationManager::RightToLeftDevice()) return;
  auto* t = e->Get<Text>();
  if (!t) return;
  // The text is read at this moment, so call this after the new text has been written.
  RightToLeftText::On(e)->Show(t->text);
}

std::string LocalizedText::Formatted(const std::string& translation, const std::string& format, int number,
                                     bool force) {
  // "Speed" becomes "- Speed: " here, and with "number" and 5 it becomes "5 Speed". An unknown
  // format gives the plain translation.
  if (format == "guide") return "- " + translation + ": ";
  if (format == "number") return std::to_string(number) + " " + translation;
  if (format == "overwrite") return force ? translation : std::string();
  return translation;
}

void LocalizedText::OnEnable() {
  // Only before the first start: later the element keeps what code wrote.
  const LocalizationManager* m = LocalizationManager::instance;
  // While the table is empty the flag stays unset, so nothing is written here and a later enable
  // can try again.
  if (!filled_on_enable_ && m && !m->localizedText.empty()) {
    filled_on_enable_ = true;
    SetFormat(key, false);
  }
}

void LocalizedText::SetFormat(const std::string& k, bool force) {
  // An element without a key only keeps what code writes into it.
  std::string s = k.empty() && format == "overwrite" ? std::string() : Formatted(Tr(k), format, number, force);
  // An empty result means the element keeps its text, which is still shaped below.
  if (!s.empty())
    if (auto* t = element()->Get<Text>()) t->text = s;
  ShapeForDevice(element());
}

}  // namespace motos
