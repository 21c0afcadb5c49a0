#include "services/localization.h"

#include <map>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_file.h"

namespace motos {
namespace {
std::map<std::string, std::string>& Texts() {
  static std::map<std::string, std::string> t;
  return t;
}
std::map<std::string, std::string>& English() {
  static std::map<std::string, std::string> t;
  return t;
}
bool g_english_loaded = false;

bool ReadFile(const std::string& code, std::map<std::string, std::string>& out) {
  std::string path = (Engine::Exists() ? Engine::Get().DataPath("localization/") : std::string(MOTOS_DATA_DIR) + "/localization/") +
                     "localizedText_" + code + ".json";
  try {
    Json j = ReadJsonFile(path);
    if (!j.is_object() || !j.contains("items") || !j["items"].is_array()) throw LoadError(path + ": no \"items\" list");
    std::map<std::string, std::string> m;
    for (auto& it : j["items"])
      if (it.is_object() && it.contains("key") && it.contains("value") && it["key"].is_string() && it["value"].is_string())
        m[it["key"].get<std::string>()] = it["value"].get<std::string>();
    out = std::move(m);
    return true;
  } catch (const LoadError& e) {
    Log(std::string("language file: ") + e.what());
    return false;
  }
}

void EnsureEnglish() {
  if (g_english_loaded) return;
  g_english_loaded = true;
  ReadFile("en", English());
}
}  // namespace

bool LoadLanguage(const std::string& code) {
  EnsureEnglish();
  if (code == "en") {
    Texts() = English();
    return true;
  }
  return ReadFile(code, Texts());
}

std::string Tr(const std::string& key) {
  EnsureEnglish();
  if (auto it = Texts().find(key); it != Texts().end()) return it->second;
  if (auto it = English().find(key); it != English().end()) return it->second;
  return key;
}

}  // namespace motos
