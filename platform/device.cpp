#include "platform/device.h"

#include <cctype>
#include <cstdlib>
#include <map>

#include "platform/backend.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace motos {

std::string Device::CodeFromLocale(const std::string& locale) {
  std::string code;
  for (char c : locale) {
    if (c == '_' || c == '.' || c == '-' || c == '@') break;
    code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  if (code == "c" || code == "posix") code.clear();
  return code.empty() ? "en" : code;
}

Device::Device(DeviceOptions o) : opts_(std::move(o)) {
  if (!opts_.language.empty()) {
    code_ = CodeFromLocale(opts_.language);
  } else {
    const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string v;
    for (auto* n : vars)
      if (const char* x = std::getenv(n); x && *x) {
        v = x;
        break;
      }
    code_ = CodeFromLocale(v);
  }
}

std::string Device::SystemLanguage() const {
  static const std::map<std::string, std::string> names = {
      {"en", "English"},  {"es", "Spanish"},   {"fr", "French"},     {"de", "German"},    {"it", "Italian"},
      {"pt", "Portuguese"}, {"ru", "Russian"}, {"ja", "Japanese"},   {"ko", "Korean"},    {"zh", "Chinese"},
      {"ar", "Arabic"},   {"he", "Hebrew"},    {"tr", "Turkish"},    {"nl", "Dutch"},     {"pl", "Polish"},
      {"sv", "Swedish"},  {"id", "Indonesian"}, {"th", "Thai"},      {"vi", "Vietnamese"}, {"hi", "Hindi"},
      {"uk", "Ukrainian"}, {"cs", "Czech"},    {"el", "Greek"},      {"ro", "Romanian"},  {"hu", "Hungarian"}};
  auto it = names.find(code_);
  return it == names.end() ? "Unknown" : it->second;
}

void Device::OpenLink(const std::string& url) {
  links_.push_back(url);
  Log("open link: " + url);
  if (Engine::Exists() && Engine::Get().backend()) Engine::Get().backend()->OpenLink(url);
}

}  // namespace motos
