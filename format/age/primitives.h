#pragma once
// The cryptographic primitives age is made of, on OpenSSL 3's libcrypto,
// which stays inside primitives.cpp: random bytes, HKDF-SHA-256,
// HMAC-SHA-256, scrypt, X25519 and ChaCha20-Poly1305. Each says false when
// the library fails; none throws.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace cipherdesk::age::primitives {

inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;
using Key = std::array<std::uint8_t, kKeySize>;
using Nonce = std::array<std::uint8_t, kNonceSize>;

[[nodiscard]] bool RandomBytes(std::span<std::uint8_t> out) noexcept;

// HKDF-Extract with `salt` (empty: none) and HKDF-Expand with `info`, into
// `out`.
[[nodiscard]] bool HkdfSha256(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt,
                              std::string_view info, std::span<std::uint8_t> out) noexcept;

[[nodiscard]] bool HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data,
                              std::span<std::uint8_t, 32> out) noexcept;

// scrypt with N = 2^logN, r = 8, p = 1, as age uses it.
[[nodiscard]] bool Scrypt(std::string_view passphrase, std::span<const std::uint8_t> salt, int logN,
                          std::span<std::uint8_t> out) noexcept;
// scrypt with any N (a power of two), r and p; false also when its table
// cannot be had.
[[nodiscard]] bool ScryptGeneral(std::string_view passphrase, std::span<const std::uint8_t> salt, std::uint64_t n,
                                 std::uint32_t r, std::uint32_t p, std::span<std::uint8_t> out) noexcept;

// The public key (u coordinate) of an X25519 secret scalar.
[[nodiscard]] bool X25519Public(std::span<const std::uint8_t, 32> secret, std::span<std::uint8_t, 32> out) noexcept;

enum class ExchangeResult { kDone, kZeroSecret, kFailed };
// X25519(secret, peer); kZeroSecret when the peer is a low-order point, so
// that the shared secret would be all zeros.
[[nodiscard]] ExchangeResult X25519(std::span<const std::uint8_t, 32> secret, std::span<const std::uint8_t, 32> peer,
                                    std::span<std::uint8_t, 32> out) noexcept;

[[nodiscard]] bool EqualInConstantTime(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept;

// ChaCha20-Poly1305 (RFC 8439) under one key for many messages, without
// associated data. `in` and `out` may be the same bytes.
class Aead {
 public:
  Aead() noexcept;
  ~Aead();
  Aead(const Aead&) = delete;
  Aead& operator=(const Aead&) = delete;

  // Keeps a copy of `key`, wiped with this object.
  void SetKey(std::span<const std::uint8_t, kKeySize> key) noexcept;

  // `size` bytes of `in` into `out`, then the tag: out has size + kTagSize.
  [[nodiscard]] bool Seal(const Nonce& nonce, const std::uint8_t* in, std::size_t size, std::uint8_t* out) noexcept;
  // `size` bytes of `in` (the tag included) into size - kTagSize bytes of
  // `out`; false when the tag is wrong (out's bytes are then not to be used)
  // or the library fails.
  [[nodiscard]] bool Open(const Nonce& nonce, const std::uint8_t* in, std::size_t size, std::uint8_t* out) noexcept;

 private:
  [[nodiscard]] bool Ready() const noexcept { return context_ != nullptr; }
  void* context_;  // EVP_CIPHER_CTX
  Key key_{};
};

}  // namespace cipherdesk::age::primitives
