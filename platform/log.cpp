/*
 * One mutex guards all the state here, and each log line goes to whichever of three places are on:
 * stderr, the rotating file and an in-memory capture. The setters take the same lock as Log(), so
 * a change of setting falls between two lines and not inside one.
 */
#include "platform/log.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/rotating_file.h"

namespace motos {
namespace {
std::mutex g_mutex;
std::unique_ptr<RotatingFile> g_file;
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
    std::string text(line);
    text += '\n';
    g_file->Append(text);
  }
  if (g_capture) {
    g_lines.emplace_back(line);
    if (g_lines.size() > kCaptureMax) g_lines.pop_front();
  }
}

void SetLogFile(const std::string& path, std::uint64_t limit) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_file.reset();
  if (!path.empty()) g_file = std::make_unique<RotatingFile>(path, limit);
}

void SetLogToStderr(bool on) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_stderr = on;
}

void SetLogCapture(bool on) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_capture = on;
}

// Takes no lock itself: LogCount() does, and a std::mutex locked twice by one thread deadlocks.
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
