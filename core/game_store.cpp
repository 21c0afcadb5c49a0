#include "core/game_store.h"

#include "store_secret.h"

namespace motos {

PrefStore& GameStore() {
  static PrefStore store;
  return store;
}

PrefStoreOpenResult OpenGameStore(const std::string& data_dir) {
  return GameStore().Open(data_dir + "/" + kStoreFileName, build::kStorePassword, build::kStoreSalt);
}

}  // namespace motos
