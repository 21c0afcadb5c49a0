// What was wrong with a data file, in one form for every reader (scenes,
// templates, designed tables): the file, the entry inside it, the reason.
//
//   DataError e{path, "\"money_cost\"", "must be a whole number above 0"};
//   Log(e.Text());   // "PATH: "money_cost": must be a whole number above 0"
#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace motos {

struct DataError {
  std::string file;
  std::string entry;   // the place inside the file; empty for the whole file
  std::string reason;

  // "FILE: ENTRY: REASON", or "FILE: REASON" without an entry. The path is named once.
  std::string Text() const;
};

// Reads a whole JSON document. A missing or unreadable file, a folder, an
// empty file, one cut short ("truncated") and malformed JSON each get their
// own reason.
std::optional<nlohmann::json> ReadJsonData(const std::string& path, DataError* error);
// The same for a text already in memory (`file` only names it).
std::optional<nlohmann::json> ParseJsonData(const std::string& text, const std::string& file, DataError* error);

}  // namespace motos
