// Keeping a damaged database aside instead of overwriting it.
#pragma once
#include <string>

namespace motos {

// Renames the file and its SQLite companions (-wal, -shm, -journal) to
// "<path>.damaged-YYYYMMDD-HHMMSS" (local time), adding "-2", "-3", ... when
// that name is taken. All or nothing: when one companion cannot be moved,
// everything is put back (a journal left behind would be replayed into the
// new file) and false comes back with the reason.
bool MoveDamagedAside(const std::string& path, std::string& target, std::string& error);

}  // namespace motos
