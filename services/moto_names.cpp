/*
 * Turns a model name into a text key, looks it up in the loaded language table, and fills a value
 * into a text's blank.
 */
#include "services/moto_names.h"

#include "services/localization.h"

namespace motos {

std::string MotoNameKey(const std::string& model) {
  if (model.size() < 5 || model.compare(0, 4, "Moto") != 0) return "";
  for (size_t i = 4; i < model.size(); ++i)
    if (model[i] < '0' || model[i] > '9') return "";
  // A leading zero is refused: "Moto07" gives no key.
  if (model[4] == '0') return "";
  return "moto_name_" + model.substr(4);
}

std::string MotoDisplayName(const std::string& model) {
  std::string key = MotoNameKey(model);
  const LocalizationManager* texts = LocalizationManager::instance;
  if (key.empty() || !texts) return model;
  auto it = texts->localizedText.find(key);
  // An empty translation also falls back to the model's name.
  return it == texts->localizedText.end() || it->second.empty() ? model : it->second;
}

std::string FillText(const std::string& pattern, const std::string& value) {
  std::string out = pattern;
  size_t at = out.find("{0}");
  if (at != std::string::npos) out.replace(at, 3, value);
  return out;
}

}  // namespace motos
