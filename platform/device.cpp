#include "platform/device.h"

#include <cctype>
#include <cstdlib>
#include <map>

#include "platform/backend.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace motos {
namespace {

std::string Lower(std::string s) {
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
  out.push_back(Lower(cur));
  return out;
}

}  // namespace

bool Device::ValidLocale(const std::string& locale) {
  if (locale.empty() || locale.size() > 64) return false;
  if (locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0) return true;
  auto parts = Parts(locale);
  if (parts[0].size() < 2 || parts[0].size() > 3) return false;
  for (char c : parts[0])
    if (c < 'a' || c > 'z') return false;
  for (size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].empty() || parts[i].size() > 8) return false;
    for (char c : parts[i])
      if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  for (char c : locale)
    if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F) return false;
  return true;
}

std::string Device::CodeFromLocale(const std::string& locale) {
  if (!ValidLocale(locale) || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0) return "en";
  std::string code = Parts(locale)[0];
  if (code == "iw") code = "he";  // the old code of Hebrew
  if (code == "in") code = "id";  // and of Indonesian
  if (code == "nb" || code == "nn") code = "no";
  return code;
}

std::string Device::LanguageFromLocale(const std::string& locale) {
  static const std::map<std::string, std::string> names = {
      {"af", "Afrikaans"}, {"ar", "Arabic"},     {"eu", "Basque"},    {"be", "Belarusian"}, {"bg", "Bulgarian"},
      {"ca", "Catalan"},   {"zh", "Chinese"},    {"cs", "Czech"},     {"da", "Danish"},     {"nl", "Dutch"},
      {"en", "English"},   {"et", "Estonian"},   {"fo", "Faroese"},   {"fi", "Finnish"},    {"fr", "French"},
      {"de", "German"},    {"el", "Greek"},      {"he", "Hebrew"},    {"hu", "Hungarian"},  {"is", "Icelandic"},
      {"id", "Indonesian"}, {"it", "Italian"},   {"ja", "Japanese"},  {"ko", "Korean"},     {"lv", "Latvian"},
      {"lt", "Lithuanian"}, {"no", "Norwegian"}, {"pl", "Polish"},    {"pt", "Portuguese"}, {"ro", "Romanian"},
      {"ru", "Russian"},   {"sh", "SerboCroatian"}, {"hr", "SerboCroatian"}, {"sr", "SerboCroatian"},
      {"sk", "Slovak"},    {"sl", "Slovenian"},  {"es", "Spanish"},   {"sv", "Swedish"},    {"th", "Thai"},
      {"tr", "Turkish"},   {"uk", "Ukrainian"},  {"vi", "Vietnamese"}, {"hi", "Hindi"}};
  std::string code = CodeFromLocale(locale);
  if (code == "zh") {
    // Traditional characters: a "Hant" script or the regions that write them.
    for (auto& p : Parts(locale)) {
      if (p == "hant" || p == "tw" || p == "hk" || p == "mo") return "ChineseTraditional";
      if (p == "hans" || p == "cn" || p == "sg" || p == "my") return "ChineseSimplified";
    }
    return "Chinese";
  }
  auto it = names.find(code);
  return it == names.end() ? "Unknown" : it->second;
}

// The order in which the C library picks the messages' language: the locale
// from LC_ALL, LC_MESSAGES or LANG; under any locale but C or POSIX, the list
// in LANGUAGE ("ja:en") comes first, its first entry naming a known language.
std::string Device::LanguageFromEnvironment(const std::string& language, const std::string& lc_all,
                                            const std::string& lc_messages, const std::string& lang) {
  std::string locale = !lc_all.empty() ? lc_all : !lc_messages.empty() ? lc_messages : lang;
  bool c_locale = locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0;
  if (!c_locale && !language.empty()) {
    size_t i = 0;
    while (i <= language.size()) {
      size_t j = language.find(':', i);
      if (j == std::string::npos) j = language.size();
      std::string entry = language.substr(i, j - i);
      if (!entry.empty() && ValidLocale(entry) && LanguageFromLocale(entry) != "Unknown") return entry;
      i = j + 1;
    }
  }
  return locale;
}

Device::Device(DeviceOptions o) : opts_(std::move(o)) {
  std::string v = opts_.language;
  if (v.empty()) {
    auto env = [](const char* n) {
      const char* x = std::getenv(n);
      return std::string(x ? x : "");
    };
    v = LanguageFromEnvironment(env("LANGUAGE"), env("LC_ALL"), env("LC_MESSAGES"), env("LANG"));
  }
  code_ = CodeFromLocale(v);
  language_ = v.empty() ? "English" : LanguageFromLocale(v);
}

bool Device::OpenLink(const std::string& url, const std::string& fallback) {
  auto open = [this](const std::string& link) {
    links_.push_back(link);
    Log("open link: " + link);
    if (opener) return opener(link);
    return Engine::Exists() && Engine::Get().backend() && Engine::Get().backend()->OpenLink(link);
  };
  if (open(url)) return true;
  if (fallback.empty() || fallback == url) return false;
  Log("the system cannot open " + url + "; opening " + fallback);
  return open(fallback);
}

}  // namespace motos
