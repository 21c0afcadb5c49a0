/*
 * Turns a path or a text in memory into a parsed JSON document, or into one DataError saying why
 * not. The path reader rules out folders and read failures, then hands the whole text to the text
 * parser, which sorts the library's exceptions into truncated or malformed. Failures return
 * nullopt, and the error pointer may be null.
 */
#include "platform/data_error.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>

namespace motos {

std::string DataError::Text() const {
  std::string out = file;
  if (!entry.empty()) out += ": " + entry;
  out += ": " + reason;
  return out;
}

std::optional<nlohmann::json> ParseJsonData(const std::string& text, const std::string& file, DataError* error) {
  auto fail = [&](std::string why) -> std::optional<nlohmann::json> {
    if (error) *error = DataError{file, "", std::move(why)};
    return std::nullopt;
  };
  // Whitespace alone is caught here; the parser would report it as an early end, so it would read
  // as truncated.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return fail("is empty");
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // The parser ran out of text before the document closed (or inside its
    // last token): the file was cut short. A wrong last character is malformed.
    const std::string_view what_view(e.what());
    // "[tru" stops inside a literal and counts as cut short; "[1}" also fails at its last byte,
    // but the message names an unexpected '}', so it stays malformed.
    const bool at_end = e.byte >= text.size() && what_view.find("unexpected '") == std::string_view::npos;
    if (what_view.find("unexpected end of input") != std::string_view::npos || at_end) return fail("is truncated (the JSON ends early, after " + std::to_string(text.size()) + " bytes)");
    std::string what = e.what();
    if (auto at = what.find("] "); at != std::string::npos && what.rfind("[json.exception", 0) == 0) what = what.substr(at + 2);
    return fail("malformed JSON: " + what);
  } catch (const nlohmann::json::exception& e) {
    // A number too large for a double ("1e400") is refused by the parser this way.
    std::string what = e.what();
    if (auto at = what.find("] "); at != std::string::npos) what = what.substr(at + 2);
    return fail("malformed JSON: " + what);
  }
}

std::optional<nlohmann::json> ReadJsonData(const std::string& path, DataError* error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    if (error) *error = DataError{path, "", "is a folder, not a file"};
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Saved at once, before building the message can change errno.
    const int err = errno;
    if (error) *error = DataError{path, "", std::string("cannot be read (") + std::strerror(err) + ")"};
    return std::nullopt;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) {
    if (error) *error = DataError{path, "", "cannot be read (read error)"};
    return std::nullopt;
  }
  return ParseJsonData(ss.str(), path, error);
}

}  // namespace motos
