// Log lines go to stderr and, once a data folder is known, to its log file.
#pragma once
#include <string>
#include <string_view>

namespace motos {

void Log(std::string_view line);
// Opens (appends to) the log file; lines logged before this are only on stderr.
void SetLogFile(const std::string& path);
// Tests silence stderr; the file and the capture still get every line.
void SetLogToStderr(bool on);
// Keeps the last lines in memory so tests can look for a text.
void SetLogCapture(bool on);
bool LogContains(std::string_view text);
size_t LogCount(std::string_view text);
void ClearLogCapture();

}  // namespace motos
