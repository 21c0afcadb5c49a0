// Analytics events as JSON lines in the player's data folder.
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace motos {

using AnalyticsValue = std::variant<std::string, double, long long, bool>;
using AnalyticsTable = std::map<std::string, AnalyticsValue>;

class Analytics {
 public:
  explicit Analytics(std::string path = "");
  void CustomEvent(const std::string& name, const AnalyticsTable& values = {});
  // The events sent in this process, oldest first (tests and the menu's statistics).
  std::vector<std::pair<std::string, AnalyticsTable>> sent() const;
  size_t Count(const std::string& name) const;

 private:
  std::string path_;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, AnalyticsTable>> sent_;
};

}  // namespace motos
