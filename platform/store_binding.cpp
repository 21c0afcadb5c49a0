/*
 * Hashes a save's texts into one digest and lays out the associated data that ties a sealed text
 * to its key, save number and digest. DigestOfSet comes first, since its result belongs in the
 * binding that BoundAssociatedData reads. Both byte layouts must stay fixed: changed bytes no
 * longer match what was sealed before.
 */
#include "platform/store_binding.h"

#include <sodium.h>

namespace motos {

namespace {
void HashSized(crypto_generichash_state& state, const std::string& text) {
  const std::uint64_t size = text.size();  // keeps ("ab","c") apart from ("a","bc")
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(&size), sizeof size);
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}
}  // namespace

SetDigest DigestOfSet(const std::map<std::string, std::string>& texts) {
  crypto_generichash_state state;
  SetDigest digest{};
  // Unkeyed; the length given here must equal the one given to crypto_generichash_final.
  crypto_generichash_init(&state, nullptr, 0, digest.size());
  const std::string label = "motos save set";
  HashSized(state, label);
  for (const auto& entry : texts) {
    HashSized(state, entry.first);
    HashSized(state, entry.second);
  }
  crypto_generichash_final(&state, digest.data(), digest.size());
  return digest;
}

std::vector<unsigned char> BoundAssociatedData(const std::string& key, const SaveBinding& binding) {
  std::vector<unsigned char> ad(key.begin(), key.end());
  ad.push_back(0);
  const std::string tag = "bound-" + std::to_string(binding.version);
  ad.insert(ad.end(), tag.begin(), tag.end());
  ad.push_back(0);
  // Highest byte first whatever the machine's byte order: save 258 ends in 1, 2.
  for (int shift = 56; shift >= 0; shift -= 8) ad.push_back(static_cast<unsigned char>(binding.save_number >> shift));
  ad.insert(ad.end(), binding.digest.begin(), binding.digest.end());
  return ad;
}

}  // namespace motos
