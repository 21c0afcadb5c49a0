// Texts of the game by key, from the language file of the device's language:
// one LocalizationManager for the whole run, and LocalizedText on each text
// element of the scenes.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/behaviour.h"
#include "platform/language.h"

namespace motos {

class LocalizationManager : public Behaviour {
  MOTOS_COMPONENT(LocalizationManager)

  // The one manager; every lookup goes through it.
  static LocalizationManager* instance;
  std::unordered_map<std::string, std::string> localizedText;
  std::string missingTextString = "Localized text not found";
  // The code of the file read ("ru-RU"); picks the plural rule.
  std::string code = "en-GB";

  // The first manager chooses the language and loads its file; any later one
  // removes its own element. Both stay across scene changes.
  void Awake() override;
  ~LocalizationManager() override;
  // The translation, or missingTextString when the key is not in the table.
  std::string GetLocalizedValue(const std::string& key) const;
  // Fills the table from "localizedText_" + code + ".json" of the data folder.
  Routine LoadLocalizedText(std::string file_name);

  // The device's language -> its file's code (Hebrew: "iw-IL"); "en-GB" for
  // every language the game does not ship.
  static std::string CodeFor(Language system_language);
  // The 23 codes of the shipped files.
  static const std::vector<std::string>& Codes();
  // Whether the device reads right to left (Hebrew, Arabic).
  static bool RightToLeftDevice();
  // Puts a manager on its own element of the running scene when none exists.
  static LocalizationManager* Create();
};

// Reads a language file's "items" into `table`; false with the reason when
// nothing usable is in it (a bad item alone is skipped and named in `reason`).
bool ParseLanguageItems(const std::string& text, std::unordered_map<std::string, std::string>& table,
                        std::string* reason);

// The plural form a count takes in a language ("ru-RU", 21 -> "one"), by the
// language's CLDR rule for whole numbers: "zero", "one", "two", "few", "many"
// or "other".
std::string PluralCategory(const std::string& code, long long n);
// The plural forms a language's texts carry for counts, "other" last.
const std::vector<std::string>& PluralCategories(const std::string& code);

// A text with a count: the translation of key + "#" + the count's plural form
// ("roulette_won_screws#few"), else of key + "#other", else of the key, with
// "{0}" replaced by the count's digits.
std::string TrCount(const std::string& key, long long n);

// The translation through the one manager; "Localized text not found" before
// any manager exists or when the key is missing.
std::string Tr(const std::string& key);

// The text element's translation, set up when the element starts.
class LocalizedText : public Behaviour {
  MOTOS_COMPONENT(LocalizedText)
  std::string key;
  std::string format;  // "", "guide", "number" or "overwrite"
  int number = 0;      // shown before the text with "number"

  void Start() override { SetFormat(key, false); }
  // An element shown in the middle of a frame is drawn before it starts: it
  // takes its translation as it shows, so no frame shows the builder's English.
  void OnEnable() override;
  // Shows the translation of `k` from now on (code that picks a text by key).
  void ShowKey(const std::string& k) {
    key = k;
    SetFormat(k, true);
  }
  // Writes the formatted translation of `k` into the element; "overwrite"
  // writes only when forced. On a right-to-left device the element's text is
  // handed to its shaping companion, whatever the format.
  void SetFormat(const std::string& k, bool force);
  // The text SetFormat computes (empty: the element keeps its text).
  static std::string Formatted(const std::string& translation, const std::string& format, int number, bool force);

 private:
  bool filled_on_enable_ = false;
};

// Hands a text element's current text to its right-to-left companion (added
// once) when the device reads right to left; nothing otherwise.
void ShapeForDevice(Element* text_element);

}  // namespace motos
