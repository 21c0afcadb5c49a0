// The texts of one save bound together. Each sealed text carries, in its
// associated data, the number of the save that wrote it and a digest of the
// whole set of texts of that save; the store's meta table holds both. A text
// grafted from another save, a text deleted, or every text deleted no longer
// matches, and the store reads as damaged.
//
// Stores written before this (meta without "binding_version") seal each text
// with its key name alone; they are read that way and bound at their next save.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace motos {

// The meta table's entries of the binding (apart from "schema_version").
inline constexpr const char kBindingVersionName[] = "binding_version";
inline constexpr const char kSaveNumberName[] = "save_number";
inline constexpr const char kSetDigestName[] = "set_digest";
// 0: texts sealed one by one (earlier builds); 1: bound by save number and set digest.
inline constexpr int kBindingVersion = 1;

using SetDigest = std::array<unsigned char, 32>;

struct SaveBinding {
  int version = 0;
  std::int64_t save_number = 0;
  SetDigest digest{};
};

// A digest of every key and text of a save (the map's order is the keys' order).
SetDigest DigestOfSet(const std::map<std::string, std::string>& texts);

// The associated data sealing `key` under `binding`.
std::vector<unsigned char> BoundAssociatedData(const std::string& key, const SaveBinding& binding);

}  // namespace motos
