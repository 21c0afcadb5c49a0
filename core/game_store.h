// The process's encrypted preference store, opened once before the first scene.
#pragma once
#include <string>

#include "platform/pref_store.h"

namespace motos {

// The store file inside the player's data folder.
inline constexpr const char kStoreFileName[] = "motos.db";

PrefStore& GameStore();
// Opens DIR/motos.db with the build's password and salt. A damaged store is
// kept aside by the store itself and the game starts as a first start.
PrefStoreOpenResult OpenGameStore(const std::string& data_dir);
// What the last OpenGameStore found (kept for the notice to the player).
const PrefStoreOpenResult& GameStoreOpened();

}  // namespace motos
