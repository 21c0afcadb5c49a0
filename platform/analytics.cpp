#include "platform/analytics.h"

#include <chrono>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace motos {

Analytics::Analytics(std::string path) : path_(std::move(path)) {}

void Analytics::CustomEvent(const std::string& name, const AnalyticsTable& values) {
  nlohmann::json j;
  j["event"] = name;
  j["at"] = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  nlohmann::json v = nlohmann::json::object();
  for (auto& [k, x] : values) std::visit([&](auto&& y) { v[k] = y; }, x);
  j["values"] = v;
  std::lock_guard<std::mutex> lock(mutex_);
  sent_.push_back({name, values});
  if (path_.empty()) return;
  if (FILE* f = std::fopen(path_.c_str(), "a")) {
    std::string line = j.dump() + "\n";
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
}

std::vector<std::pair<std::string, AnalyticsTable>> Analytics::sent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sent_;
}

size_t Analytics::Count(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = 0;
  for (auto& e : sent_)
    if (e.first == name) ++n;
  return n;
}

}  // namespace motos
