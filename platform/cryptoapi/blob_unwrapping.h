#pragma once
// Which key of a container opens a SIMPLEBLOB, and how the key it carries is
// to be used. The container's own exchange pair is tried first; failing
// that, each decrypt-only key (key_store.h) whose modulus is as long as the
// blob's wrapped key. A key unwrapped by the exchange pair is used under our
// own rules; one unwrapped by a decrypt-only key is the platform's, used
// under the platform's rules: its keystream restarts after every final call,
// and a 5-byte (40-bit) key takes the Base provider's 11 zero salt bytes.

#include <cstdint>
#include <span>
#include <string>

#include "platform/cryptoapi/key_rules.h"
#include "platform/keys/key_store.h"
#include "platform/keys/outcome.h"
#include "platform/keys/secret_bytes.h"

namespace cipherdesk::cryptoapi {

struct UnwrappedKey {
  SecretBytes key;  // as the blob carries it, without salt
  Rc4KeyRules rules;
  bool byDecryptOnlyKey = false;
  std::string fingerprint;  // of the key that unwrapped it
};

// The blob's header must already have passed CheckSimpleBlobHeader.
// NTE_BAD_LEN: no key of the container is as long as the wrapped key
// (NTE_NO_KEY when the container has no exchange pair either);
// NTE_BAD_DATA: none of those that are unwraps it to a session key
// (5 to 16 bytes from the exchange pair, 5 or 16 from a decrypt-only key);
// store errors (NTE_BAD_KEYSET, NTE_PERM, ...) as the store gives them.
[[nodiscard]] Outcome<UnwrappedKey> UnwrapSimpleBlob(const ContainerLocation& location,
                                                     std::span<const std::uint8_t> blob);
[[nodiscard]] Outcome<UnwrappedKey> UnwrapSimpleBlob(const OpenedContainer& container,
                                                     std::span<const std::uint8_t> blob);

// The same with one given pair, used as the exchange pair is (our rules).
[[nodiscard]] Outcome<UnwrappedKey> UnwrapWithPair(const RsaKeyPair& pair, std::span<const std::uint8_t> blob);

// Whether the container holds a key (its exchange pair or a decrypt-only
// key) as long as a SIMPLEBLOB of this length was wrapped for.
[[nodiscard]] bool HoldsKeyForBlob(const ContainerLocation& location, std::size_t blobLength);

// The size in bits of the RSA key a SIMPLEBLOB of this length was wrapped
// under: its wrapped key is as long as the modulus.
[[nodiscard]] unsigned WrappingKeyBits(std::size_t blobLength);

}  // namespace cipherdesk::cryptoapi
