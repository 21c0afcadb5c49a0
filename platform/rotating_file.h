// An append-only text file of bounded size with one previous file beside it.
//
//   RotatingFile log("DIR/motos.log", 1 << 20);
//   log.Append("a line\n");
//
// When the file has reached its limit it becomes "PATH.1" (replacing the
// older one) and a new file starts. That happens at opening and at most once
// more per process, so this process's lines are always in PATH or PATH.1:
// a runaway session grows past the limit rather than lose its own lines.
// Not thread-safe: the owner locks.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace motos {

class RotatingFile {
 public:
  RotatingFile() = default;
  RotatingFile(std::string path, std::uint64_t limit);
  ~RotatingFile();
  RotatingFile(const RotatingFile&) = delete;
  RotatingFile& operator=(const RotatingFile&) = delete;

  // Writes and flushes; false when the file cannot be written.
  bool Append(std::string_view text);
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
};

}  // namespace motos
