/*
 * Records each custom event in an in-memory list that sent() and Count() read back and, when a
 * path was given, as one JSON line in a rotating file; one mutex covers both, so they keep the
 * same order.
 */
#include "platform/analytics.h"

#include <chrono>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace motos {

Analytics::Analytics(std::string path, std::uint64_t limit) {
  if (!path.empty()) file_ = std::make_unique<RotatingFile>(std::move(path), limit);
}

void Analytics::CustomEvent(const std::string& name, const AnalyticsTable& values) {
  nlohmann::json j;
  j["event"] = name;
  j["at"] = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  nlohmann::json v = nlohmann::json::object();
  // The visitor assigns the type the variant holds, so a bool stays a JSON bool and a long long an
  // integer.
  for (const auto& entry : values) std::visit([&](auto&& y) { v[entry.first] = y; }, entry.second);
  j["values"] = v;
  std::lock_guard<std::mutex> lock(mutex_);
  sent_.push_back({name, values});
  if (file_) file_->Append(j.dump() + "\n");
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
