#include "platform/log.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

namespace motos {
namespace {
std::mutex g_mutex;
FILE* g_file = nullptr;
bool g_stderr = true;
bool g_capture = false;
std::deque<std::string> g_lines;
constexpr size_t kCaptureMax = 20000;
}  // namespace

void Log(std::string_view line) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_stderr) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  if (g_file) {
    std::fwrite(line.data(), 1, line.size(), g_file);
    std::fputc('\n', g_file);
    std::fflush(g_file);
  }
  if (g_capture) {
    g_lines.emplace_back(line);
    if (g_lines.size() > kCaptureMax) g_lines.pop_front();
  }
}

void SetLogFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_file) std::fclose(g_file);
  g_file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
}

void SetLogToStderr(bool on) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_stderr = on;
}

void SetLogCapture(bool on) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_capture = on;
}

bool LogContains(std::string_view text) { return LogCount(text) > 0; }

size_t LogCount(std::string_view text) {
  std::lock_guard<std::mutex> lock(g_mutex);
  size_t n = 0;
  for (const auto& l : g_lines)
    if (l.find(text) != std::string::npos) ++n;
  return n;
}

void ClearLogCapture() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_lines.clear();
}

}  // namespace motos
