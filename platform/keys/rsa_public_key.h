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

// Why a key is not one to wrap a session key under. The procedures would
// take any RSA key; a file handed over may hold one made to fail: an
// exponent of 1 sends the session key in the clear, and a modulus that is
// even, negative or too short gives data that nobody can decrypt, or anyone.
enum class WrappingFlaw {
  kNone,
  kTooShort,          // fewer than kMinWrappingBits
  kTooLong,           // more than kMaxBits
  kBadModulus,        // not a positive odd number
  kEvenExponent,      // no RSA key has one
  kSmallExponent,     // below kMinWrappingExponent
  kFailsPublicCheck,  // refused by OpenSSL's own public key check
};

class RsaPublicKey {
 public:
  // Wrapping a session key for a recipient takes at least as strong a key
  // as the user's own pairs.
  static constexpr unsigned kMinWrappingBits = 2048;
  static constexpr unsigned kMaxBits = 16384;
  // The exponent every current key has; a smaller one (3, 1) lets a
  // short message through the padding too easily.
  static constexpr unsigned long kMinWrappingExponent = 65537;

  // The first "BEGIN PUBLIC KEY" block of `pem`; lines before it (our
  // comment lines) and blocks of any other kind are passed over, and nothing
  // is decrypted: no passphrase is asked for. Nullopt for anything that is
  // not an RSA public key.
  [[nodiscard]] static std::optional<RsaPublicKey> FromPem(std::string_view pem);
  // BLOBHEADER (06 02 00 00, CALG_RSA_KEYX), RSAPUBKEY ("RSA1", bit length,
  // exponent) and the modulus, little-endian: exactly that long.
  [[nodiscard]] static std::optional<RsaPublicKey> FromPublicKeyBlob(std::span<const std::uint8_t> blob);
  // The public half of a key pair's DER SubjectPublicKeyInfo.
  [[nodiscard]] static std::optional<RsaPublicKey> FromDer(std::span<const std::uint8_t> der);

  [[nodiscard]] std::string ToPem() const;
  [[nodiscard]] std::vector<std::uint8_t> ToPublicKeyBlob() const;

  [[nodiscard]] unsigned Bits() const;

  // Whether the key may wrap a session key: RSA of kMinWrappingBits to
  // kMaxBits bits with a positive odd modulus, an odd exponent of at least
  // kMinWrappingExponent, and what EVP_PKEY_public_check says. One check for
  // every way a recipient comes in.
  [[nodiscard]] WrappingFlaw FlawForWrapping() const;
  // The public exponent in decimal, for messages.
  [[nodiscard]] std::string ExponentText() const;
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
  // Read from an encoding whose modulus is a negative INTEGER: the numbers
  // the key exports carry no sign, so it is kept from the encoding.
  bool negativeModulus_ = false;
};

}  // namespace cipherdesk::cryptoapi
