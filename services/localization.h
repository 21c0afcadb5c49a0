// Texts of the interface by key, from the language file of the device's language.
#pragma once
#include <string>

namespace motos {

// The text of a key in the loaded language; English when the language lacks
// it; the key itself when no file has it.
std::string Tr(const std::string& key);
// Loads "localizedText_" + code + ".json"; a file that cannot be read or has
// the wrong form is reported and English is used instead.
bool LoadLanguage(const std::string& code);

}  // namespace motos
