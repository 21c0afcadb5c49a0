// The names players read for the 42 models: text keys "moto_name_" + N, so
// every language names them. The code keeps using "Moto7" everywhere else.
#pragma once
#include <string>

namespace motos {

// "Moto7" -> the text of "moto_name_7"; the model's own name when it has no text.
std::string MotoDisplayName(const std::string& model);
// The key of a model's name ("moto_name_7"), "" for a name that is not "Moto" + N.
std::string MotoNameKey(const std::string& model);
// `pattern` with "{0}" replaced by `value` (texts with one blank, "You won {0}!").
std::string FillText(const std::string& pattern, const std::string& value);

}  // namespace motos
