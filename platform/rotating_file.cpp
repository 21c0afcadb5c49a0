#include "platform/rotating_file.h"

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

bool RotatingFile::Append(std::string_view text) {
  if (!file_ && !Open()) return false;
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
