#include "platform/device.h"

#include <cstdlib>

#include "platform/backend.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace motos {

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
      if (!entry.empty() && ValidLocale(entry) && LanguageFromLocale(entry) != Language::kUnknown) return entry;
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
  language_ = v.empty() ? Language::kEnglish : LanguageFromLocale(v);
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
