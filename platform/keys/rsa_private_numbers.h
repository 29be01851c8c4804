#pragma once
// The numbers of an RSA private key (RFC 8017, appendix A.1.2) as a PEM file
// holds them, read with OpenSSL's PEM and DER decoders but without building a
// key object, and checked against each other.
//
// Building a key through OpenSSL's key decoders and trying it out with one
// private-key operation costs milliseconds a file; reading the numbers and
// checking their arithmetic costs microseconds, and tells a damaged file as
// surely: a changed byte in any of them breaks n = p * q, one of the exponent
// relations or the CRT coefficient. The numbers live in BIGNUMs that are
// wiped when freed.

#include <openssl/bn.h>

#include <memory>
#include <optional>
#include <string_view>

namespace cipherdesk::cryptoapi {

struct BigNumberWiper {
  void operator()(BIGNUM* number) const { BN_clear_free(number); }
};
using SecretNumber = std::unique_ptr<BIGNUM, BigNumberWiper>;

struct RsaPrivateNumbers {
  SecretNumber n, e, d, p, q, dp, dq, qinv;
};

// The numbers of the first PEM block of `pem` when it is an unencrypted
// "PRIVATE KEY" (PKCS #8 with the rsaEncryption algorithm) or "RSA PRIVATE
// KEY" (PKCS #1, two primes) block whose numbers belong together. Nothing for
// anything else (another algorithm or form, an encrypted block, damage, a
// key OpenSSL's RSA would not use as it stands), which the caller hands to
// OpenSSL's full key decoder to judge.
[[nodiscard]] std::optional<RsaPrivateNumbers> ReadConsistentRsaNumbers(std::string_view pem);

}  // namespace cipherdesk::cryptoapi
