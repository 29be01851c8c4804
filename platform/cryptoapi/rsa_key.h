#pragma once
// An RSA key pair as the key container keeps it: generated here or read from
// PKCS #8 PEM, and used for PKCS #1 v1.5 (block type 2) key transport.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/cryptoapi/secret_bytes.h"

struct evp_pkey_st;

namespace cipherdesk::cryptoapi {

class RsaKeyPair {
 public:
  static constexpr unsigned kDefaultBits = 3072;
  // Key files outside this range are treated as damaged.
  static constexpr unsigned kMinBits = 512;
  static constexpr unsigned kMaxBits = 16384;

  // A new pair with public exponent 65537.
  [[nodiscard]] static std::optional<RsaKeyPair> Generate(unsigned bits = kDefaultBits);

  // Reads an unencrypted PEM private key. Anything that is not a working RSA
  // private key of a supported size gives nullopt; no input can prompt for a
  // password.
  [[nodiscard]] static std::optional<RsaKeyPair> FromPem(std::string_view pem);

  // Unencrypted PKCS #8 PEM ("BEGIN PRIVATE KEY").
  [[nodiscard]] std::optional<SecretBytes> ToPem() const;

  [[nodiscard]] std::size_t ModulusBytes() const;

  // PKCS #1 v1.5 encryption under the public key. The result is big-endian
  // and exactly ModulusBytes() long.
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> EncryptPkcs1(
      std::span<const std::uint8_t> message) const;

  // PKCS #1 v1.5 decryption of a big-endian ciphertext. Any padding error
  // gives nullopt (never a substitute message), so a damaged key blob is
  // reported as damaged.
  [[nodiscard]] std::optional<SecretBytes> DecryptPkcs1(std::span<const std::uint8_t> ciphertext) const;

 private:
  explicit RsaKeyPair(std::shared_ptr<evp_pkey_st> key) : key_(std::move(key)) {}
  [[nodiscard]] bool WrapsAndUnwraps() const;

  // Shared: copies of a pair (one per key handle) use one immutable key.
  std::shared_ptr<evp_pkey_st> key_;
};

}  // namespace cipherdesk::cryptoapi
