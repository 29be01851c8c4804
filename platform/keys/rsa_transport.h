#pragma once
// RSA key transport with PKCS #1 v1.5 padding, the one way session keys are
// wrapped and unwrapped: shared by a whole pair and a public key alone.

#include <openssl/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/keys/openssl_ptr.h"

namespace cipherdesk::cryptoapi {

// A context of the provider's library for encrypting (or decrypting) under
// `key` with PKCS #1 v1.5 padding; null when it cannot be had. Decryption
// fails on a bad padding, on every OpenSSL release.
[[nodiscard]] OpenSslPtr<EVP_PKEY_CTX> TransportContext(EVP_PKEY* key, bool encrypt);

// `message` encrypted under `key`: exactly the modulus's length, or nothing.
// Leaves the error queue empty.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> EncryptPkcs1Under(EVP_PKEY* key,
                                                                         std::span<const std::uint8_t> message);

}  // namespace cipherdesk::cryptoapi
