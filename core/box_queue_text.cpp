/*
 * Turns the waiting box requests into one line of text and back. Reading splits the text at the
 * bars, demands the exact version entry first, then checks each pair by itself, so one damaged
 * entry does not cost the others. What is refused goes into the returned report, and good requests
 * are appended in their order.
 */
#include "core/box_queue_text.h"

#include "core/catalogue.h"

namespace motos {
namespace {

constexpr std::string_view kVersionName = "Version";

bool IsModel(std::string_view name) { return name == "MoneyBox" || MotoNumber(name) != 0; }

// The length test comes first, so name[3] exists and "Box10" fails.
bool IsBox(std::string_view name) {
  return name.size() == 4 && name.substr(0, 3) == "Box" && name[3] >= '1' && name[3] <= '6';
}

// Every rejection is counted, but only the first few are kept, with names cut to 48 characters, so
// a damaged text cannot swell the report.
void Reject(ReadReport& report, std::string_view name, const char* reason) {
  ++report.rejected;
  if (report.rejections.size() < ReadReport::kKeptRejections)
    report.rejections.push_back({std::string(name.substr(0, 48)), reason});
}

}  // namespace

std::string BoxQueueText(const std::vector<BoxRequest>& queue) {
  if (queue.empty()) return "";
  std::string text = std::string(kVersionName) + ":" + std::to_string(kBoxQueueVersion);
  for (const BoxRequest& r : queue) text += "|" + r.moto_name + ":" + r.box_name;
  return text;
}

ReadReport ReadBoxQueueText(std::string_view text, std::vector<BoxRequest>& queue) {
  ReadReport report;
  if (text.empty()) return report;
  std::vector<std::string_view> entries;
  // A bar at the very end yields one last empty entry, which is later rejected as having no colon.
  for (std::size_t pos = 0;;) {
    const std::size_t bar = text.find('|', pos);
    entries.push_back(text.substr(pos, bar == std::string_view::npos ? std::string_view::npos : bar - pos));
    if (bar == std::string_view::npos) break;
    pos = bar + 1;
  }
  const std::string version = std::string(kVersionName) + ":" + std::to_string(kBoxQueueVersion);
  if (entries.front() != version) {
    // A later format this build cannot read: its boxes are not guessed at.
    for (std::string_view e : entries) Reject(report, e, "box queue of an unknown version");
    return report;
  }
  // The version entry counts too: Version:1|Moto5:Box4 gives 2 accepted.
  ++report.accepted;
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const std::string_view e = entries[i];
    const std::size_t colon = e.find(':');
    if (colon == std::string_view::npos || e.find(':', colon + 1) != std::string_view::npos) {
      Reject(report, e, "not model:box");
      continue;
    }
    const std::string_view model = e.substr(0, colon), box = e.substr(colon + 1);
    if (!IsModel(model)) {
      Reject(report, e, "unknown model");
    } else if (!IsBox(box)) {
      Reject(report, e, "unknown box");
    } else if (queue.size() >= kMaxQueuedBoxes) {
      Reject(report, e, "more boxes waiting than a board can have");
    } else {
      queue.push_back({std::string(model), std::string(box)});
      ++report.accepted;
    }
  }
  return report;
}

}  // namespace motos
