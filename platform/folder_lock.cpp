#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace motos {
namespace {

class FlockLock final : public FolderLock {
 public:
  explicit FlockLock(int fd) : fd_(fd) {}
  ~FlockLock() override { ::close(fd_); }  // closing the last descriptor releases the lock

 private:
  int fd_;
};

// Who holds the lock, from the process number its holder wrote in the file.
std::string Holder(int fd) {
  char buf[32] = {};
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return "";
  std::string pid;
  for (ssize_t i = 0; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i) pid += buf[i];
  return pid.empty() ? "" : "process " + pid;
}

FolderLockResult FlockFolder(const std::string& folder) {
  FolderLockResult result;
  const std::string path = folder + "/" + kFolderLockFileName;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  bool writable = fd >= 0;
  // A read-only folder that already has the file: a shared look is still a lock.
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.detail = "cannot open " + path + " (" + std::strerror(errno) + ")";
    return result;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    if (err == EWOULDBLOCK) {
      result.status = FolderLockResult::Status::kInUse;
      result.detail = Holder(fd);
    } else {
      result.detail = "cannot lock " + path + " (" + std::strerror(err) + ")";
    }
    ::close(fd);
    return result;
  }
  if (writable) {
    // For the message of a second copy; a full disk only loses the number.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
  }
  result.status = FolderLockResult::Status::kHeld;
  result.lock = std::make_unique<FlockLock>(fd);
  return result;
}

FolderLockProvider& Provider() {
  static FolderLockProvider provider;
  return provider;
}

}  // namespace

FolderLockResult TakeFolderLock(const std::string& folder) {
  if (Provider()) return Provider()(folder);
  return FlockFolder(folder);
}

void SetFolderLockProvider(FolderLockProvider provider) { Provider() = std::move(provider); }

std::string FolderInUseMessage(const std::string& folder, const FolderLockResult& result) {
  std::string line = "the player folder " + folder + " is in use by another running copy of motos";
  if (!result.detail.empty()) line += " (" + result.detail + ")";
  return line + "; close it first";
}

}  // namespace motos
