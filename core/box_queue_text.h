// The boxes waiting for a free slot, kept with the saved game under a store
// key of their own next to the five saved texts, written in the same save.
// A store without the key (a save older than it) holds no waiting boxes.
//
// The text is "Version:1" and then one "model:box" entry per waiting box,
// oldest first, joined by "|": Version:1|Moto5:Box4|Moto12:Box3. An empty
// queue is the empty text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/saved_game.h"

namespace motos {

inline constexpr const char kBoxQueueKey[] = "boxqueue";
inline constexpr int kBoxQueueVersion = 1;
// Far more than a board of 15 slots ever has waiting; a longer text is damaged.
inline constexpr std::size_t kMaxQueuedBoxes = 100;

// A box request waiting for a free slot (Inventory::box_queue).
struct BoxRequest {
  std::string moto_name;
  std::string box_name;
  bool operator==(const BoxRequest&) const = default;
};

std::string BoxQueueText(const std::vector<BoxRequest>& queue);

// Appends the requests of `text` to `queue`. An entry whose model is not of
// the catalogue (or the money box) or whose box is not "Box1".."Box6" is
// rejected and listed; a text of another version is rejected whole.
ReadReport ReadBoxQueueText(std::string_view text, std::vector<BoxRequest>& queue);

}  // namespace motos
