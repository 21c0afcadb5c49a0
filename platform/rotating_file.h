// An append-only text file of bounded size with one previous file beside it.
//
//   RotatingFile log("DIR/motos.log", 1 << 20);
//   log.Append("a line\n");
//
// When the file has reached its limit it becomes "PATH.1" (replacing the
// older one) and a new file starts. That happens at opening and at most once
// more per process, so this process's lines are always in PATH or PATH.1:
// a runaway session grows past the limit rather than lose its own lines.
//
// It also stops growing while the disk it is on has less free space than
// kDiskReserveBytes: that space is the save's (a busy board's store is about
// 55 KB, and a save writes as much again into its journal). Lines are
// dropped then, with one line saying so, and writing resumes once there is
// room again.
// Not thread-safe: the owner locks.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace motos {

inline constexpr std::uint64_t kDiskReserveBytes = 512 * 1024;

class RotatingFile {
 public:
  RotatingFile() = default;
  RotatingFile(std::string path, std::uint64_t limit);
  ~RotatingFile();
  RotatingFile(const RotatingFile&) = delete;
  RotatingFile& operator=(const RotatingFile&) = delete;

  // Writes and flushes; false when the file cannot be written or the text
  // was dropped to leave the disk's last space to the save.
  bool Append(std::string_view text);
  // Tests: the free space to keep (kDiskReserveBytes by default).
  void set_reserve(std::uint64_t bytes) { reserve_ = bytes; }
  bool holding_back() const { return holding_back_; }
  const std::string& path() const { return path_; }
  bool is_open() const { return file_ != nullptr; }

 private:
  void Rotate();
  bool Open();
  std::string path_;
  std::uint64_t limit_ = 0;
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
  bool opened_once_ = false;
  bool rotated_in_session_ = false;
  bool RoomOnDisk(std::size_t more);
  std::uint64_t reserve_ = kDiskReserveBytes;
  std::uint64_t since_check_ = 0;  // bytes written since the free space was looked at
  int appends_held_ = 0;
  bool checked_once_ = false;
  bool holding_back_ = false;
};

}  // namespace motos
