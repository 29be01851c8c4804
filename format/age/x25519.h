#pragma once
// age's native keys: an X25519 recipient ("age1...", the public key) and
// its identity ("AGE-SECRET-KEY-1...", the secret scalar). A file key is
// wrapped under HKDF-SHA-256 of the X25519 secret shared with a new
// ephemeral key, salted with the ephemeral share and the recipient:
//
//   -> X25519 <ephemeral share, base64>
//   <ChaCha20-Poly1305 of the file key, base64>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "format/age/failure.h"
#include "format/age/recipient.h"

namespace cipherdesk::age {

inline constexpr std::string_view kX25519StanzaType = "X25519";
inline constexpr std::string_view kRecipientHumanPart = "age";
inline constexpr std::string_view kIdentityHumanPart = "age-secret-key-";

using X25519Key = std::array<std::uint8_t, 32>;

class X25519Recipient final : public Recipient {
 public:
  explicit X25519Recipient(const X25519Key& publicKey) : publicKey_(publicKey) {}
  // "age1..." in lower case (Bech32 takes upper case too, never mixed).
  [[nodiscard]] static Result<X25519Recipient> Parse(std::string_view text);
  [[nodiscard]] std::string Encode() const;
  [[nodiscard]] const X25519Key& PublicKey() const noexcept { return publicKey_; }

  [[nodiscard]] std::optional<Failure> Wrap(const FileKey& fileKey, std::vector<Stanza>& stanzas) const override;

  friend bool operator==(const X25519Recipient& a, const X25519Recipient& b) { return a.publicKey_ == b.publicKey_; }

 private:
  X25519Key publicKey_;
};

class X25519Identity final : public Identity {
 public:
  // A new random identity.
  [[nodiscard]] static Result<X25519Identity> Generate();
  // "AGE-SECRET-KEY-1..." (Bech32: lower case too, never mixed).
  [[nodiscard]] static Result<X25519Identity> Parse(std::string_view text);
  [[nodiscard]] static Result<X25519Identity> FromSecret(const X25519Key& secret);

  X25519Identity(const X25519Identity&) = default;
  X25519Identity& operator=(const X25519Identity&) = default;
  ~X25519Identity() override;

  // The secret in age's text form: the caller wipes it when done.
  [[nodiscard]] std::string Encode() const;
  [[nodiscard]] X25519Recipient Recipient() const { return X25519Recipient(publicKey_); }

  [[nodiscard]] std::optional<Failure> Unwrap(std::span<const Stanza> stanzas,
                                              std::optional<FileKey>& fileKey) const override;

 private:
  X25519Identity() = default;
  X25519Key secret_{};
  X25519Key publicKey_{};
};

}  // namespace cipherdesk::age
