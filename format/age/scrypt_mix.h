#pragma once
// scrypt's memory-hard core, ROMix over BlockMix with Salsa20/8 (RFC 7914
// sections 3 to 5), written for SSE2: OpenSSL's own runs Salsa20/8 one word
// at a time, about half the speed of what age itself does, where a
// passphrase costs a second by design. The PBKDF2 steps around it are
// OpenSSL's (primitives.cpp).

#include <cstddef>
#include <cstdint>

namespace cipherdesk::age {

// Mixes `block` (128 * r bytes, little-endian words as PBKDF2 gives them)
// in place with N = `n` (a power of two) and `work` (n * 128 * r bytes,
// 16-byte aligned) as the table. The table is wiped afterwards.
void ScryptMix(std::uint8_t* block, std::uint32_t r, std::uint64_t n, void* work) noexcept;

}  // namespace cipherdesk::age
