#include "core/game_store.h"

#include "store_secret.h"

namespace motos {

PrefStore& GameStore() {
  static PrefStore store;
  return store;
}

namespace {
PrefStoreOpenResult& LastOpened() {
  static PrefStoreOpenResult result;
  return result;
}
}  // namespace

PrefStoreOpenResult OpenGameStore(const std::string& data_dir) {
  LastOpened() = GameStore().Open(data_dir + "/" + kStoreFileName, build::kStorePassword, build::kStoreSalt);
  return LastOpened();
}

const PrefStoreOpenResult& GameStoreOpened() { return LastOpened(); }

}  // namespace motos
