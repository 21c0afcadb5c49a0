/*
 * Maps locale names such as "pt_BR.UTF-8" to a language code and to a Language value. A locale is
 * first checked as a whole, then split into lower-case parts; the first part gives the code, which
 * is looked up in one table. Chinese is settled apart from the table, by the script or region that
 * follows the code. The functions keep no state, so they can be called in any order.
 */
#include "platform/language.h"

#include <cctype>
#include <vector>

namespace motos {
namespace {

// One row per language: its name, and the locale codes that name it.
struct LanguageRow {
  Language language;
  std::string_view name;
  std::string_view codes;  // space-separated; Chinese's kinds are told apart by script or region
};

// The two rows with empty codes are never found by code; they are here so that LanguageName can
// name them.
constexpr LanguageRow kLanguages[] = {
    {Language::kAfrikaans, "Afrikaans", "af"},     {Language::kArabic, "Arabic", "ar"},
    {Language::kBasque, "Basque", "eu"},           {Language::kBelarusian, "Belarusian", "be"},
    {Language::kBulgarian, "Bulgarian", "bg"},     {Language::kCatalan, "Catalan", "ca"},
    {Language::kChinese, "Chinese", "zh"},         {Language::kChineseSimplified, "ChineseSimplified", ""},
    {Language::kChineseTraditional, "ChineseTraditional", ""},
    {Language::kCzech, "Czech", "cs"},             {Language::kDanish, "Danish", "da"},
    {Language::kDutch, "Dutch", "nl"},             {Language::kEnglish, "English", "en"},
    {Language::kEstonian, "Estonian", "et"},       {Language::kFaroese, "Faroese", "fo"},
    {Language::kFinnish, "Finnish", "fi"},         {Language::kFrench, "French", "fr"},
    {Language::kGerman, "German", "de"},           {Language::kGreek, "Greek", "el"},
    {Language::kHebrew, "Hebrew", "he"},           {Language::kHindi, "Hindi", "hi"},
    {Language::kHungarian, "Hungarian", "hu"},     {Language::kIcelandic, "Icelandic", "is"},
    {Language::kIndonesian, "Indonesian", "id"},   {Language::kItalian, "Italian", "it"},
    {Language::kJapanese, "Japanese", "ja"},       {Language::kKorean, "Korean", "ko"},
    {Language::kLatvian, "Latvian", "lv"},         {Language::kLithuanian, "Lithuanian", "lt"},
    {Language::kNorwegian, "Norwegian", "no"},     {Language::kPolish, "Polish", "pl"},
    {Language::kPortuguese, "Portuguese", "pt"},   {Language::kRomanian, "Romanian", "ro"},
    {Language::kRussian, "Russian", "ru"},         {Language::kSerboCroatian, "SerboCroatian", "sh hr sr"},
    {Language::kSlovak, "Slovak", "sk"},           {Language::kSlovenian, "Slovenian", "sl"},
    {Language::kSpanish, "Spanish", "es"},         {Language::kSwedish, "Swedish", "sv"},
    {Language::kThai, "Thai", "th"},               {Language::kTurkish, "Turkish", "tr"},
    {Language::kUkrainian, "Ukrainian", "uk"},     {Language::kVietnamese, "Vietnamese", "vi"},
};

std::string Lower(std::string s) {
  // tolower is undefined for negative values other than EOF, and a plain char above 0x7F may be
  // negative, hence the cast.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "ja_JP.UTF-8@euro" -> {"ja", "jp"...}: the language and the parts after it,
// lower case, without the character set and modifier.
std::vector<std::string> Parts(const std::string& locale) {
  std::string base = locale.substr(0, locale.find_first_of(".@"));
  std::vector<std::string> out;
  std::string cur;
  for (char c : base) {
    if (c == '_' || c == '-') {
      out.push_back(Lower(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  // The last part is added even when empty, so the result has at least one entry and callers may
  // read index 0. "zh__TW" gives "zh", "" and "tw".
  out.push_back(Lower(cur));
  return out;
}

bool IsCLocale(const std::string& locale) { return locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0; }

// Compares whole words: for "sh hr sr" and "hr", the first pass drops "sh " and the second
// matches. An empty list matches nothing.
bool NamesCode(std::string_view codes, std::string_view code) {
  while (!codes.empty()) {
    const std::size_t space = codes.find(' ');
    if (codes.substr(0, space) == code) return true;
    if (space == std::string_view::npos) break;
    codes.remove_prefix(space + 1);
  }
  return false;
}

}  // namespace

std::string_view LanguageName(Language language) {
  for (const LanguageRow& row : kLanguages)
    if (row.language == language) return row.name;
  return "Unknown";
}

// Accepts the C locales, or a language of two or three letters followed by parts of one to eight
// letters or digits, so "zh__TW" fails on its empty part.
bool ValidLocale(const std::string& locale) {
  if (locale.empty() || locale.size() > 64) return false;
  if (IsCLocale(locale)) return true;
  auto parts = Parts(locale);
  if (parts[0].size() < 2 || parts[0].size() > 3) return false;
  for (char c : parts[0])
    if (c < 'a' || c > 'z') return false;
  for (size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].empty() || parts[i].size() > 8) return false;
    for (char c : parts[i])
      if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  // Parts cut off the character set and modifier, so the full text is scanned here for spaces,
  // control characters and bytes outside ASCII.
  for (char c : locale)
    if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F) return false;
  return true;
}

std::string CodeFromLocale(const std::string& locale) {
  // A malformed locale and the C locales both count as English.
  if (!ValidLocale(locale) || IsCLocale(locale)) return "en";
  std::string code = Parts(locale)[0];
  if (code == "iw") code = "he";  // the old code of Hebrew
  if (code == "in") code = "id";  // and of Indonesian
  // The table lists only "no", so both written forms of Norwegian are folded into it.
  if (code == "nb" || code == "nn") code = "no";
  return code;
}

Language LanguageFromLocale(const std::string& locale) {
  const std::string code = CodeFromLocale(locale);
  // This must come before the table search, whose "zh" row would give plain kChinese for every
  // region.
  if (code == "zh") {
    // Traditional characters: a "Hant" script or the regions that write them.
    for (auto& p : Parts(locale)) {
      // The first part that decides wins: "zh-Hans-HK" meets "hans" before "hk" and is Simplified,
      // while "zh_HK" is Traditional.
      if (p == "hant" || p == "tw" || p == "hk" || p == "mo") return Language::kChineseTraditional;
      if (p == "hans" || p == "cn" || p == "sg" || p == "my") return Language::kChineseSimplified;
    }
    return Language::kChinese;
  }
  for (const LanguageRow& row : kLanguages)
    if (NamesCode(row.codes, code)) return row.language;
  // A well-formed code without a row, such as "ga", ends here, unlike a malformed locale, which
  // has already become "en".
  return Language::kUnknown;
}

}  // namespace motos
