#pragma once
// A look at the key derivation an encrypted PKCS #8 block names, before
// anything runs it: the parameters come from the file, and a damaged or
// hostile one can ask for hours of work before a wrong passphrase shows.

#include <openssl/types.h>
#include <openssl/x509.h>

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/keys/rsa_key.h"

namespace cipherdesk::cryptoapi {

enum class DerivationVerdict {
  kAffordable,  // within the limits, or a scheme OpenSSL will refuse itself
  kTooCostly,   // beyond RsaKeyPair's limits: `cost` says how far
  kMalformed,   // parameters that no derivation can run with (`cost` kMalformed)
  kUnreadable,  // parameters that could not be decoded (damage, or memory that ran out)
};

[[nodiscard]] DerivationVerdict CheckDerivationCost(const X509_SIG& sealed, OSSL_LIB_CTX* library,
                                                    KeyDerivationCost& cost);

// The check above for every "BEGIN ENCRYPTED PRIVATE KEY" block of a key file,
// before anything asks for a passphrase: the first block refused as too
// costly or malformed (its place among those blocks, from 0) and why.
// Nothing is decrypted.
struct RefusedDerivation {
  std::size_t block = 0;
  KeyDerivationCost cost;
};
[[nodiscard]] std::optional<RefusedDerivation> FirstRefusedDerivation(std::string_view pem);

// Whether the block is sealed as the provider seals keys itself (PBES2:
// PBKDF2 with HMAC-SHA256, AES-256-CBC), all of which the default provider
// has: a fetch of them that fails ran short of memory, however OpenSSL
// words it ("unsupported").
[[nodiscard]] bool SealedAsOwnKeys(const X509_SIG& sealed);

}  // namespace cipherdesk::cryptoapi
