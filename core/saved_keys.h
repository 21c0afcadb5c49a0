// Every key of the saved texts, once: each key with its reader and its
// writer, in the order the save writes them. The readers accept exactly the
// keys of their text's table, the writers write exactly them, and the tests
// walk the same tables.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_state.h"

namespace motos {

// The saved texts, in the order of the store's keys and of the joined copy.
enum class SavedText : int { kMoto, kSlot, kMoney, kOthers, kServices };
inline constexpr int kSavedTexts = static_cast<int>(SavedText::kServices) + 1;
inline constexpr std::array<SavedText, kSavedTexts> kAllSavedTexts = {
    SavedText::kMoto, SavedText::kSlot, SavedText::kMoney, SavedText::kOthers, SavedText::kServices};
// The store keys of the texts, in that order.
inline constexpr const char* kSavedTextKeys[kSavedTexts] = {"moto", "slot", "money", "others", "services"};
inline const char* SavedTextKey(SavedText text) { return kSavedTextKeys[static_cast<int>(text)]; }

// Where a reader puts what it reads. A reader of a text that holds only
// program values has no game state, and the other way round.
struct SavedTarget {
  GameState* state = nullptr;
  ProgramState* program = nullptr;
  // The saved minute count, resolved once the last connection date is read too.
  std::optional<int64_t> saved_minute_count = std::nullopt;
};

struct SavedKey {
  std::string name;
  // Each part is given the key's name, so a table of many keys keeps one copy of it.
  // Stores the value and gives nullptr, or gives the reason it was refused.
  std::function<const char*(const std::string& key, std::string_view value, SavedTarget& target)> read;
  // The value as the save writes it.
  std::function<std::string(const std::string& key, const GameState& state, const ProgramState& program)> write;
  // For a key of a keyed map: puts its fresh value in when the map lacks
  // the key (what the writer writes then). Empty for plain fields.
  std::function<void(const std::string& key, GameState& state)> fill = {};

  const char* Read(std::string_view value, SavedTarget& target) const { return read(name, value, target); }
  std::string Write(const GameState& state, const ProgramState& program) const { return write(name, state, program); }
  void Fill(GameState& state) const {
    if (fill) fill(name, state);
  }
};

// The keys of one text, in written order; made once.
const std::vector<SavedKey>& SavedKeys(SavedText text);

}  // namespace motos
