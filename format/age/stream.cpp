#include "format/age/stream.h"

namespace cipherdesk::age {

bool DerivePayloadKey(const FileKey& fileKey, std::span<const std::uint8_t, kPayloadNonceSize> nonce,
                      primitives::Key& payloadKey) noexcept {
  return primitives::HkdfSha256(fileKey.bytes, nonce, "payload", payloadKey);
}

primitives::Nonce ChunkNonce(std::uint64_t counter, bool last) noexcept {
  primitives::Nonce nonce{};
  // A 64-bit counter fills the low 8 of the 11 counter bytes: more chunks
  // than any file has.
  for (std::size_t i = 0; i < 8; ++i) nonce[10 - i] = static_cast<std::uint8_t>(counter >> (8 * i));
  nonce[11] = last ? 1 : 0;
  return nonce;
}

}  // namespace cipherdesk::age
