#pragma once
// Someone else's RSA public key: what a recipient hands out so that data can
// be wrapped for them. It only ever encrypts; it comes as a PEM
// SubjectPublicKeyInfo (what `key export --public` writes, or openssl's
// `-pubout`) or as the platform's PUBLICKEYBLOB, and goes out as either.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct evp_pkey_st;

namespace cipherdesk::cryptoapi {

class RsaPublicKey {
 public:
  // Wrapping a session key for a recipient takes at least as strong a key
  // as the user's own pairs.
  static constexpr unsigned kMinWrappingBits = 2048;
  static constexpr unsigned kMaxBits = 16384;

  // The first "BEGIN PUBLIC KEY" block of `pem`; lines before it (our
  // comment lines) are passed over. Nullopt for anything that is not an
  // RSA public key of 512 to kMaxBits bits.
  [[nodiscard]] static std::optional<RsaPublicKey> FromPem(std::string_view pem);
  // BLOBHEADER (06 02 00 00, CALG_RSA_KEYX), RSAPUBKEY ("RSA1", bit length,
  // exponent) and the modulus, little-endian: exactly that long.
  [[nodiscard]] static std::optional<RsaPublicKey> FromPublicKeyBlob(std::span<const std::uint8_t> blob);
  // The public half of a key pair's DER SubjectPublicKeyInfo.
  [[nodiscard]] static std::optional<RsaPublicKey> FromDer(std::span<const std::uint8_t> der);

  [[nodiscard]] std::string ToPem() const;
  [[nodiscard]] std::vector<std::uint8_t> ToPublicKeyBlob() const;

  [[nodiscard]] unsigned Bits() const;
  [[nodiscard]] std::size_t ModulusBytes() const;
  // "SHA256:" and the unpadded base64 of the SHA-256 of the DER
  // SubjectPublicKeyInfo, as for the user's own pairs.
  [[nodiscard]] std::string Fingerprint() const;

  // PKCS #1 v1.5 encryption, big-endian, exactly ModulusBytes() long.
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> EncryptPkcs1(std::span<const std::uint8_t> message) const;

 private:
  explicit RsaPublicKey(std::shared_ptr<evp_pkey_st> key) : key_(std::move(key)) {}
  // Takes ownership of `key` and keeps it if it is RSA of a size we take.
  static std::optional<RsaPublicKey> Accept(evp_pkey_st* key);
  [[nodiscard]] std::vector<std::uint8_t> Der() const;

  std::shared_ptr<evp_pkey_st> key_;
};

}  // namespace cipherdesk::cryptoapi
