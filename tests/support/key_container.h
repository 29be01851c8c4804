#pragma once
// The user's default key container as every suite sets it up: its name, the
// cached pairs planted in it, and the sizes of the key header its exchange
// pair makes.

#include <cstddef>
#include <filesystem>
#include <string>

namespace cipherdesk::testing {

// The effective user's login name, which names the default container.
// Throws when the user database has no entry for the user.
[[nodiscard]] std::string LoginName();

// Both cached pairs of `variant` (see key_cache.h) in keyStore/container/, as
// the provider would have stored them; `variant` picks another user's keys.
void PlantKeyContainer(const std::filesystem::path& keyStore, const std::string& container = LoginName(),
                       unsigned variant = 0);

// The SIMPLEBLOB that an RSA-3072 exchange key wraps a session key in: 12
// header bytes and the 384-byte wrapped key.
inline constexpr std::size_t kBlobLength = 396;
// Its four-byte little-endian length, which starts the key-header form.
inline const std::string kBlobLengthBytes{"\x8C\x01\x00\x00", 4};
// The length and the blob: what comes before the ciphertext.
inline constexpr std::size_t kKeyHeaderLength = 4 + kBlobLength;

}  // namespace cipherdesk::testing
