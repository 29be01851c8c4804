#pragma once
// A passphrase as a recipient: the file key wrapped under scrypt of the
// passphrase (N = 2^work factor, r = 8, p = 1) salted with
// "age-encryption.org/v1/scrypt" and 16 random bytes:
//
//   -> scrypt <salt, base64> <work factor, decimal>
//   <ChaCha20-Poly1305 of the file key, base64>
//
// Its stanza is the header's only one, so that a passphrase file never
// opens for anyone else too.

#include <string>
#include <string_view>

#include "format/age/recipient.h"

namespace cipherdesk::age {

inline constexpr std::string_view kScryptStanzaType = "scrypt";
// age's own: about a second on a laptop.
inline constexpr int kDefaultWorkFactor = 18;
// What a reader takes unless told otherwise, as age does: 2^22 takes 4 GiB.
inline constexpr int kDefaultMaxWorkFactor = 22;

// The passphrase is copied and wiped with the object.
class ScryptRecipient final : public Recipient {
 public:
  explicit ScryptRecipient(std::string_view passphrase, int workFactor = kDefaultWorkFactor);
  ~ScryptRecipient() override;
  ScryptRecipient(const ScryptRecipient&) = delete;
  ScryptRecipient& operator=(const ScryptRecipient&) = delete;

  [[nodiscard]] std::optional<Failure> Wrap(const FileKey& fileKey, std::vector<Stanza>& stanzas) const override;
  [[nodiscard]] bool MustBeAlone() const noexcept override { return true; }

 private:
  std::string passphrase_;
  int workFactor_;
};

class ScryptIdentity final : public Identity {
 public:
  explicit ScryptIdentity(std::string_view passphrase, int maxWorkFactor = kDefaultMaxWorkFactor);
  ~ScryptIdentity() override;
  ScryptIdentity(const ScryptIdentity&) = delete;
  ScryptIdentity& operator=(const ScryptIdentity&) = delete;

  [[nodiscard]] std::optional<Failure> Unwrap(std::span<const Stanza> stanzas,
                                              std::optional<FileKey>& fileKey) const override;

 private:
  std::string passphrase_;
  int maxWorkFactor_;
};

}  // namespace cipherdesk::age
