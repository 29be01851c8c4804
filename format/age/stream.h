#pragma once
// The payload: a 16-byte nonce, then the plaintext in chunks of 64 KiB,
// each sealed with ChaCha20-Poly1305 under the payload key (HKDF-SHA-256 of
// the file key, salted with the nonce) and a nonce of its own: the chunk's
// number, 11 bytes big-endian, and a byte that is 1 for the last chunk and
// 0 before it. Only the last chunk may be shorter than 64 KiB, and it is
// empty only when the whole payload is.

#include <cstddef>
#include <cstdint>
#include <span>

#include "format/age/file_key.h"
#include "format/age/primitives.h"

namespace cipherdesk::age {

inline constexpr std::size_t kPayloadNonceSize = 16;
inline constexpr std::size_t kChunkSize = 64 * 1024;
inline constexpr std::size_t kSealedChunkSize = kChunkSize + primitives::kTagSize;

[[nodiscard]] bool DerivePayloadKey(const FileKey& fileKey, std::span<const std::uint8_t, kPayloadNonceSize> nonce,
                                    primitives::Key& payloadKey) noexcept;

[[nodiscard]] primitives::Nonce ChunkNonce(std::uint64_t counter, bool last) noexcept;

}  // namespace cipherdesk::age
