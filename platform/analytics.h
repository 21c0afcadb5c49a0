// Analytics events as JSON lines in the player's data folder.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "platform/rotating_file.h"

namespace motos {

using AnalyticsValue = std::variant<std::string, double, long long, bool>;
using AnalyticsTable = std::map<std::string, AnalyticsValue>;

class Analytics {
 public:
  // Events go to `path` as JSON lines, kept to about `limit` bytes with one
  // previous file (PATH.1).
  static constexpr std::uint64_t kFileLimit = 1 << 20;
  explicit Analytics(std::string path = "", std::uint64_t limit = kFileLimit);
  void CustomEvent(const std::string& name, const AnalyticsTable& values = {});
  // The events sent in this process, oldest first (tests and the menu's statistics).
  std::vector<std::pair<std::string, AnalyticsTable>> sent() const;
  size_t Count(const std::string& name) const;

 private:
  std::unique_ptr<RotatingFile> file_;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, AnalyticsTable>> sent_;
};

}  // namespace motos
