// One running game per player folder. Two copies on one folder would both
// save, and the last to save would silently overwrite the other's progress,
// so the game holds an exclusive lock on the folder for the whole process.
//
// The default lock is a file DIR/motos.lock held with flock(): the kernel
// lets go of it when the process ends in any way, so a crash leaves no stale
// lock behind. A platform without flock installs its own provider.
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace motos {

// The lock file inside the player's folder.
inline constexpr const char kFolderLockFileName[] = "motos.lock";

class FolderLock {
 public:
  virtual ~FolderLock() = default;  // lets go of the lock
};

struct FolderLockResult {
  enum class Status {
    kHeld,         // this process holds the folder
    kInUse,        // another running copy holds it
    kUnavailable,  // no lock can be taken here (a read-only folder): the
                   // caller goes on, as nothing can be written there anyway
  };
  Status status = Status::kUnavailable;
  std::unique_ptr<FolderLock> lock;  // set for kHeld
  std::string detail;                // kInUse: who holds it ("process 1234"); else why not
};

using FolderLockProvider = std::function<FolderLockResult(const std::string& folder)>;

// Takes the lock of `folder` without waiting.
FolderLockResult TakeFolderLock(const std::string& folder);
// Installs the platform's way to lock a folder; null restores the default.
void SetFolderLockProvider(FolderLockProvider provider);

// The one line a second copy prints, naming the folder in use.
std::string FolderInUseMessage(const std::string& folder, const FolderLockResult& result);

}  // namespace motos
