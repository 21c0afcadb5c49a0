#include "platform/rotating_file.h"

#include <sys/statvfs.h>

#include <filesystem>
#include <system_error>

namespace motos {
namespace fs = std::filesystem;

RotatingFile::RotatingFile(std::string path, std::uint64_t limit) : path_(std::move(path)), limit_(limit) {}

RotatingFile::~RotatingFile() {
  if (file_) std::fclose(file_);
}

void RotatingFile::Rotate() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  std::error_code ec;
  fs::rename(path_, path_ + ".1", ec);  // replaces the older previous file
  size_ = 0;
}

bool RotatingFile::Open() {
  if (path_.empty()) return false;
  std::error_code ec;
  const auto existing = fs::file_size(path_, ec);
  size_ = ec ? 0 : existing;
  // What is there belongs to earlier runs: rotating it loses nothing of ours.
  if (!opened_once_ && limit_ > 0 && size_ >= limit_) Rotate();
  opened_once_ = true;
  file_ = std::fopen(path_.c_str(), "a");
  return file_ != nullptr;
}

// Looked at every 16 KB written, and every 32 lines while holding back: a
// statvfs per line would cost more than the line.
bool RotatingFile::RoomOnDisk(std::size_t more) {
  constexpr std::uint64_t kCheckEveryBytes = 16 * 1024;
  constexpr int kCheckEveryHeld = 32;
  if (reserve_ == 0) return true;
  const bool due = !checked_once_ || (holding_back_ ? ++appends_held_ >= kCheckEveryHeld
                                                    : since_check_ + more >= kCheckEveryBytes);
  if (!due) return !holding_back_;
  checked_once_ = true;
  since_check_ = 0;
  appends_held_ = 0;
  std::string folder = fs::path(path_).parent_path().string();
  if (folder.empty()) folder = ".";
  struct statvfs disk{};
  if (statvfs(folder.c_str(), &disk) != 0) return !holding_back_;
  const std::uint64_t free_bytes = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
  const bool room = free_bytes >= reserve_ + more;
  if (!room && !holding_back_ && file_) {
    // One short line, so the gap in the file has its reason.
    std::fputs("(this file stops here while the disk is nearly full: its space is kept for the saved game)\n", file_);
    std::fflush(file_);
  }
  holding_back_ = !room;
  return room;
}

bool RotatingFile::Append(std::string_view text) {
  if (!file_ && !Open()) return false;
  if (!RoomOnDisk(text.size())) return false;
  since_check_ += text.size();
  if (limit_ > 0 && size_ > 0 && size_ + text.size() > limit_ && !rotated_in_session_) {
    rotated_in_session_ = true;
    Rotate();
    if (!Open()) return false;
  }
  const bool ok = std::fwrite(text.data(), 1, text.size(), file_) == text.size();
  std::fflush(file_);
  size_ += text.size();
  return ok;
}

}  // namespace motos
