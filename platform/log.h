// Log lines go to stderr and, once a data folder is known, to its log file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace motos {

void Log(std::string_view line);
// Appends to the log file, which is kept to about `limit` bytes with one
// previous file (PATH.1, see rotating_file.h); lines logged before this are
// only on stderr.
constexpr std::uint64_t kLogFileLimit = 1 << 20;
void SetLogFile(const std::string& path, std::uint64_t limit = kLogFileLimit);
// Tests silence stderr; the file and the capture still get every line.
void SetLogToStderr(bool on);
// Keeps the last lines in memory so tests can look for a text.
void SetLogCapture(bool on);
bool LogContains(std::string_view text);
size_t LogCount(std::string_view text);
void ClearLogCapture();

}  // namespace motos
