/*
 * Picks a free name, renames the main file first, then carries over whichever companions exist,
 * undoing the finished renames if one fails. The target name is written out before the first
 * rename, so the caller gets it even when false comes back.
 */
#include "platform/damaged_file.h"

#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

namespace motos {
namespace fs = std::filesystem;
namespace {
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// A name is taken as soon as one companion of it exists, so the moved database is not paired with
// another one's journal.
bool AnyExists(const std::string& base) {
    std::error_code ec;
    if (fs::exists(base, ec)) return true;
    for (const char* suffix : kCompanions)
        if (fs::exists(base + suffix, ec)) return true;
    return false;
}

}  // namespace

bool MoveDamagedAside(const std::string& path, std::string& target, std::string& error) {
    char stamp[32] = "unknown-time";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".damaged-" + stamp;
    target = base;
    // With the plain name and "-2" both taken, n reaches 3 and "-3" is tried next.
    for (int n = 2; AnyExists(target); ++n) target = base + "-" + std::to_string(n);

    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    std::vector<std::string> moved;
    for (const char* suffix : kCompanions) {
        const std::string companion = path + suffix;
        if (!fs::exists(companion, ec)) continue;
        fs::rename(companion, target + suffix, ec);
        if (ec) {
            // A journal left behind would be replayed into the new file, so
            // put everything back as it was rather than go on without it.
            error = "cannot move " + companion + ": " + ec.message();
            // The reason was stored first because these renames overwrite ec.
            for (const std::string& done : moved) fs::rename(target + done, path + done, ec);
            fs::rename(target, path, ec);
            return false;
        }
        moved.push_back(suffix);
    }
    return true;
}

}  // namespace motos
