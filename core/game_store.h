// The process's encrypted preference store, opened once before the first scene.
#pragma once
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "core/box_queue_text.h"
#include "core/saved_game.h"
#include "platform/pref_store.h"

namespace motos {

// The store file inside the player's data folder.
inline constexpr const char kStoreFileName[] = "motos.db";

// The store's keys of the saved game, in the dump's order: the five texts,
// then the box queue.
inline constexpr const char* kStoredTextKeys[] = {kSavedTextKeys[0], kSavedTextKeys[1], kSavedTextKeys[2],
                                                  kSavedTextKeys[3], kSavedTextKeys[4], kBoxQueueKey};
static_assert(std::size(kStoredTextKeys) == kSavedTexts + 1);

PrefStore& GameStore();
// Opens DIR/motos.db with the build's password and salt. A damaged store is
// kept aside by the store itself and the game starts as a first start.
PrefStoreOpenResult OpenGameStore(const std::string& data_dir);
// What the last OpenGameStore found (kept for the notice to the player).
const PrefStoreOpenResult& GameStoreOpened();

// The dump's form of a saved game: the five texts, then the box queue when
// boxes wait, one KEY<TAB>TEXT line each ("motos save dump" prints it).
bool SaveDumpText(const PrefStore& store, std::string* dump, std::string* why);
// The import file's form: five lines KEY<TAB>TEXT, each text clean. False with
// "FILE:LINE: reason" (or "FILE: reason") when anything is wrong.
bool ParseSaveImport(const std::string& content, const std::string& file, std::map<std::string, std::string>& texts,
                     std::string& error);

// The readers' check of one stored text, the box queue's included.
ReadReport CheckStoredText(std::string_view key, std::string_view text);

// The game's store as one sealed save file ("" when it holds no whole save).
std::string ExportGameFile();
// The texts of a sealed save file, checked as an import is; false with why.
bool ReadGameFile(const std::string& bytes, std::map<std::string, std::string>* texts, std::string* why);
// Writes the texts into the game's store in one save (what the file had
// replaces what the store had, the box queue too); false when it cannot.
bool ReplaceGameTexts(const std::map<std::string, std::string>& texts);

}  // namespace motos
