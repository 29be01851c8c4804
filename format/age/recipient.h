#pragma once
// What a file is encrypted to and what decrypts it: a recipient wraps the
// file key into stanzas, an identity unwraps it from the stanzas it
// recognises.

#include <optional>
#include <span>
#include <vector>

#include "format/age/failure.h"
#include "format/age/file_key.h"
#include "format/age/header.h"

namespace cipherdesk::age {

class Recipient {
 public:
  virtual ~Recipient() = default;
  // Appends this recipient's stanzas for `fileKey`.
  [[nodiscard]] virtual std::optional<Failure> Wrap(const FileKey& fileKey, std::vector<Stanza>& stanzas) const = 0;
  // Whether its stanza must be the header's only one (a passphrase's).
  [[nodiscard]] virtual bool MustBeAlone() const noexcept { return false; }
};

class Identity {
 public:
  virtual ~Identity() = default;
  // Sets `fileKey` when one of the stanzas of this identity's type opens
  // under it; a failure when such a stanza is malformed (a header failure).
  // Neither: no stanza is this identity's.
  [[nodiscard]] virtual std::optional<Failure> Unwrap(std::span<const Stanza> stanzas,
                                                      std::optional<FileKey>& fileKey) const = 0;
};

// Seals and opens a file key under a wrapping key with the all-zero nonce,
// as the X25519 and scrypt stanzas do.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> SealFileKey(std::span<const std::uint8_t, 32> wrapKey,
                                                                   const FileKey& fileKey);
// nullopt when the tag is wrong (another identity's stanza).
[[nodiscard]] std::optional<FileKey> OpenFileKey(std::span<const std::uint8_t, 32> wrapKey,
                                                 std::span<const std::uint8_t> body);

}  // namespace cipherdesk::age
