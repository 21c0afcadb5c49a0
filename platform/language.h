// The device's language as one typed value, from a POSIX locale or a language
// tag, with the English name the platform reports for it ("Arabic",
// "ChineseTraditional"): the name goes into the log and the analytics events,
// the value to whoever chooses by language.
#pragma once
#include <string>
#include <string_view>

namespace motos {

enum class Language {
  kUnknown,
  kAfrikaans, kArabic, kBasque, kBelarusian, kBulgarian, kCatalan,
  kChinese, kChineseSimplified, kChineseTraditional,
  kCzech, kDanish, kDutch, kEnglish, kEstonian, kFaroese, kFinnish, kFrench, kGerman, kGreek, kHebrew,
  kHindi, kHungarian, kIcelandic, kIndonesian, kItalian, kJapanese, kKorean, kLatvian, kLithuanian,
  kNorwegian, kPolish, kPortuguese, kRomanian, kRussian, kSerboCroatian, kSlovak, kSlovenian, kSpanish,
  kSwedish, kThai, kTurkish, kUkrainian, kVietnamese,
};

// The platform's English name of the language; "Unknown" for kUnknown.
std::string_view LanguageName(Language language);

// Whether a text has the form of a locale or a language tag ("ja_JP.UTF-8",
// "zh-Hant-TW", "he", "C").
bool ValidLocale(const std::string& locale);
// The language part of a locale, lower case, with the old codes mapped to the
// new ("iw" -> "he", "in" -> "id", "nb"/"nn" -> "no"); "en" for C, POSIX and
// what is not a locale.
std::string CodeFromLocale(const std::string& locale);
// The language of a locale; Chinese by its script or region (simplified,
// traditional, or neither named). kUnknown for a language not in the table.
// C and POSIX are English.
Language LanguageFromLocale(const std::string& locale);

}  // namespace motos
