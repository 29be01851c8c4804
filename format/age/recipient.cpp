#include "format/age/recipient.h"

#include "format/age/primitives.h"

namespace cipherdesk::age {

std::optional<std::vector<std::uint8_t>> SealFileKey(std::span<const std::uint8_t, 32> wrapKey,
                                                     const FileKey& fileKey) {
  primitives::Aead aead;
  aead.SetKey(wrapKey);
  std::vector<std::uint8_t> body(FileKey::kSize + primitives::kTagSize);
  if (!aead.Seal(primitives::Nonce{}, fileKey.bytes.data(), fileKey.bytes.size(), body.data())) return std::nullopt;
  return body;
}

std::optional<FileKey> OpenFileKey(std::span<const std::uint8_t, 32> wrapKey, std::span<const std::uint8_t> body) {
  if (body.size() != FileKey::kSize + primitives::kTagSize) return std::nullopt;
  primitives::Aead aead;
  aead.SetKey(wrapKey);
  FileKey fileKey;
  if (!aead.Open(primitives::Nonce{}, body.data(), body.size(), fileKey.bytes.data())) return std::nullopt;
  return fileKey;
}

}  // namespace cipherdesk::age
