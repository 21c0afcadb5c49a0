/*
 * Hands saved games over through the transfer that was set, or through two folders when none was.
 * There, Offer writes into the exports folder and Pick reads the newest matching file of the
 * import folder, both before they return.
 */
#include "platform/save_transfer.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/engine.h"

namespace motos {
namespace fs = std::filesystem;

namespace {
SaveTransfer* g_transfer = nullptr;
// 4 MiB, or 4194304 bytes; a larger file counts as none chosen.
constexpr std::uintmax_t kMaxPickBytes = 4u << 20;
}  // namespace

SaveTransfer& TheSaveTransfer() {
  static FolderSaveTransfer folder;
  return g_transfer ? *g_transfer : folder;
}

void SetSaveTransfer(SaveTransfer* transfer) { g_transfer = transfer; }

bool FolderSaveTransfer::Offer(const std::string& file_name, const std::string& bytes, std::string* where,
                               std::string* why) {
  const fs::path dir = fs::path(Engine::Get().UserPath("exports"));
  std::error_code ec;
  fs::create_directories(dir, ec);
  const fs::path file = dir / file_name;
  // Written under another name and then renamed, so a failed write leaves an earlier export of
  // that name untouched.
  const fs::path part = dir / (file_name + ".part");
  {
    std::ofstream o(part, std::ios::binary | std::ios::trunc);
    o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the stream, so a late write error still shows in the check below.
    o.close();
    if (!o) {
      fs::remove(part, ec);
      *why = "cannot write " + file.string();
      return false;
    }
  }
  fs::rename(part, file, ec);
  if (ec) {
    fs::remove(part, ec);
    *why = "cannot write " + file.string() + ": " + ec.message();
    return false;
  }
  *where = file.string();
  return true;
}

void FolderSaveTransfer::Pick(std::function<void(const std::string& bytes)> picked, std::function<void()> none) {
  const fs::path dir = fs::path(Engine::Get().UserPath("import"));
  std::error_code ec;
  fs::path newest;
  fs::file_time_type newest_time{};
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".motos-save" || !it->is_regular_file(ec)) continue;
    auto t = it->last_write_time(ec);
    // The first match is taken whatever its time, as a default file time need not lie before real
    // ones.
    if (newest.empty() || t > newest_time) {
      newest = it->path();
      newest_time = t;
    }
  }
  // If the size cannot be read, file_size gives the largest value, which is over the limit too.
  if (newest.empty() || fs::file_size(newest, ec) > kMaxPickBytes) {
    if (none) none();
    return;
  }
  std::ifstream in(newest, std::ios::binary);
  picked(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

}  // namespace motos
