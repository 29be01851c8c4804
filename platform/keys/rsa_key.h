#pragma once
// An RSA key pair as the key container keeps it: generated here or read from
// PKCS #8 PEM, and used for PKCS #1 v1.5 (block type 2) key transport.
//
// Copies share one key. A pair read from PEM holds its public key at once
// and makes its private key only when a private operation first needs it
// (unwrapping, writing the key out): knowing a pair, its size and its
// fingerprint, and wrapping under it, never build the private key.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys/secret_bytes.h"

struct evp_pkey_st;

namespace cipherdesk::cryptoapi {

// A private key that was read whole but is not one we use: another
// algorithm, or an RSA key outside kMinBits..kMaxBits.
struct UnusableKey {
  std::string algorithm;  // "RSA", "EC", ...
  unsigned bits = 0;
  unsigned minBits = 2048;  // the least the refusing reader takes
  // Not read at all because memory ran out on the way (algorithm is then
  // empty): the data may well be sound.
  bool outOfMemory = false;
};

// The key derivation an encrypted block names, when it costs more than we
// are willing to run (see RsaKeyPair::kMaxPassphraseIterations): the block is
// damaged, or was made to keep us busy for hours before failing; or when its
// parameters are malformed, so that no derivation can run with them.
struct KeyDerivationCost {
  enum class Kind {
    kNone,        // not refused for its cost
    kIterations,  // PBKDF2, or a PKCS #5 v1 or PKCS #12 scheme: `iterations`
    kScrypt,      // `n`, `r`, `p`
    kMalformed,   // a count of zero or below, an scrypt N that is not a power of two
  };
  Kind kind = Kind::kNone;
  std::uint64_t iterations = 0;
  std::uint64_t n = 0;
  std::uint64_t r = 0;
  std::uint64_t p = 0;
};

class RsaKeyPair {
 public:
  static constexpr unsigned kDefaultBits = 3072;
  // Anything shorter is refused: 2048 bits is the least NIST still accepts,
  // and a weaker stored key would quietly weaken everything wrapped under it.
  static constexpr unsigned kMinBits = 2048;
  static constexpr unsigned kMaxBits = 16384;
  // Keys brought in only to open old data (decrypt-only keys, never used to
  // wrap) may be as short as the platform's Base provider made them.
  static constexpr unsigned kMinDecryptOnlyBits = 512;

  // Key derivation of the passphrase-protected form: PBKDF2-HMAC-SHA256 with
  // this many iterations (OWASP's figure), then AES-256-CBC (PBES2).
  static constexpr unsigned kPassphraseIterations = 600000;

  // The most costly derivations an encrypted block may name; anything more is
  // refused before it runs. Every backup we write (600000 iterations) or
  // `openssl pkcs8 -topk8` writes by default (2048 iterations, or scrypt
  // N=16384 r=8 p=1) is far below them; at them a block costs a few seconds
  // of derivation, and beyond them without bound (2^31 PBKDF2 iterations:
  // several minutes a block; scrypt with a large p: hours) before any answer.
  static constexpr std::uint64_t kMaxPassphraseIterations = 10'000'000;  // about 17 times ours
  // scrypt's N*r*p, which its time grows with: 64 times openssl's default.
  // Its memory (about 128*N*r bytes) is held to OpenSSL's own ceiling.
  static constexpr std::uint64_t kMaxScryptWork = std::uint64_t{1} << 23;

  // A new pair with public exponent 65537. When `stop` is given and becomes
  // true, the generation gives up soon after (nullopt).
  [[nodiscard]] static std::optional<RsaKeyPair> Generate(unsigned bits = kDefaultBits,
                                                          const std::atomic<bool>* stop = nullptr);

  // Reads an unencrypted PEM private key. Anything that is not a working RSA
  // private key of a supported size gives nullopt; no input can prompt for a
  // password. A key that was read but is not usable is described in
  // `unusable`, when given. A two-prime RSA key in PKCS #8 or PKCS #1 form is
  // read as its numbers, checked against each other (see
  // rsa_private_numbers.h); anything else goes through OpenSSL's key decoder
  // and one round trip through both halves.
  // `minBits` is kMinBits for the container's pairs, kMinDecryptOnlyBits for
  // decrypt-only keys.
  [[nodiscard]] static std::optional<RsaKeyPair> FromPem(std::string_view pem, UnusableKey* unusable = nullptr,
                                                         unsigned minBits = kMinBits);

  // Reads one "BEGIN ENCRYPTED PRIVATE KEY" block (PKCS #8, any PBES2 or
  // PKCS #5 scheme OpenSSL reads) with `passphrase`, under the same rules.
  // A wrong passphrase and a damaged block both give nullopt. A block whose
  // key derivation costs more than the limits above, or is malformed, gives
  // nullopt at once, without running it, and is described in `tooCostly`,
  // when given.
  [[nodiscard]] static std::optional<RsaKeyPair> FromEncryptedPem(std::string_view pem, std::string_view passphrase,
                                                                  UnusableKey* unusable = nullptr,
                                                                  KeyDerivationCost* tooCostly = nullptr,
                                                                  unsigned minBits = kMinBits);

  // Takes over a private key decoded elsewhere (see foreign_key_file.h) under
  // the same rules.
  [[nodiscard]] static std::optional<RsaKeyPair> FromDecoded(evp_pkey_st* key, UnusableKey* unusable, unsigned minBits);

  // Unencrypted PKCS #8 PEM ("BEGIN PRIVATE KEY").
  [[nodiscard]] std::optional<SecretBytes> ToPem() const;

  // Encrypted PKCS #8 PEM ("BEGIN ENCRYPTED PRIVATE KEY"): PBES2 with
  // PBKDF2-HMAC-SHA256 (kPassphraseIterations, a random 16-byte salt) and
  // AES-256-CBC, which `openssl pkey` reads.
  [[nodiscard]] std::optional<std::string> ToEncryptedPem(std::string_view passphrase) const;

  [[nodiscard]] unsigned Bits() const;

  // The public key's DER SubjectPublicKeyInfo.
  [[nodiscard]] std::vector<std::uint8_t> PublicKeyDer() const;

  // "SHA256:" and the unpadded base64 of the SHA-256 of PublicKeyDer(), the
  // form ssh shows.
  [[nodiscard]] std::string Fingerprint() const;

  // The SHA-256 of PublicKeyDer() in lower-case hex: a name safe in a path.
  [[nodiscard]] std::string FingerprintHex() const;

  // The same public key (and so, for pairs we accept, the same pair).
  [[nodiscard]] bool SamePairAs(const RsaKeyPair& other) const {
    return halves_ == other.halves_ || PublicKeyDer() == other.PublicKeyDer();
  }

  [[nodiscard]] std::size_t ModulusBytes() const;

  // PKCS #1 v1.5 encryption under the public key. The result is big-endian
  // and exactly ModulusBytes() long.
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> EncryptPkcs1(std::span<const std::uint8_t> message) const;

  // PKCS #1 v1.5 decryption of a big-endian ciphertext. Any padding error
  // gives nullopt (never a substitute message), so a damaged key blob is
  // reported as damaged.
  [[nodiscard]] std::optional<SecretBytes> DecryptPkcs1(std::span<const std::uint8_t> ciphertext) const;

 private:
  struct Halves;
  explicit RsaKeyPair(std::shared_ptr<Halves> halves) : halves_(std::move(halves)) {}
  // Both halves at once: a key generated or decoded whole.
  static RsaKeyPair Whole(evp_pkey_st* key);
  // Takes ownership of `key` and keeps it if it is a working RSA pair of
  // minBits..kMaxBits.
  static std::optional<RsaKeyPair> Accept(evp_pkey_st* key, UnusableKey* unusable, unsigned minBits);
  [[nodiscard]] evp_pkey_st* PublicKey() const;
  // Made on first use; null if it cannot be.
  [[nodiscard]] evp_pkey_st* PrivateKey() const;
  [[nodiscard]] std::vector<std::uint8_t> PublicKeyDigest() const;
  // The outcome of a round trip through both halves.
  enum class Trial { kWorks, kFails, kOutOfMemory };
  [[nodiscard]] Trial TrialRun() const;

  // Shared: copies of a pair (one per key handle) use one key.
  std::shared_ptr<Halves> halves_;
};

}  // namespace cipherdesk::cryptoapi
