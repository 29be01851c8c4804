#include "format/age/scrypt.h"

#include <array>

#include "format/age/base64.h"
#include "format/age/primitives.h"
#include "platform/kernel/wipe.h"

namespace cipherdesk::age {
namespace {

constexpr std::string_view kSaltLabel = "age-encryption.org/v1/scrypt";
constexpr std::size_t kSaltSize = 16;

Failure StanzaFailure(FailureDetail detail, std::int64_t figure = 0) {
  return Failure{FailureClass::kHeader, detail, figure};
}

// The work factor as the stanza must write it: decimal digits, no leading
// zero, from 1 up; -1 otherwise. Nine digits at most, far past any limit.
int ParseWorkFactor(std::string_view text) {
  if (text.empty() || text.size() > 9 || text[0] == '0') return -1;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// scrypt of the passphrase under the labelled salt.
bool WrapKey(const std::string& passphrase, std::span<const std::uint8_t> salt, int workFactor, primitives::Key& key) {
  std::string labelled(kSaltLabel);
  labelled.append(reinterpret_cast<const char*>(salt.data()), salt.size());
  return primitives::Scrypt(passphrase, {reinterpret_cast<const std::uint8_t*>(labelled.data()), labelled.size()},
                            workFactor, key);
}

void Wipe(std::string& text) { kernel::WipeMemory(text.data(), text.size()); }

}  // namespace

ScryptRecipient::ScryptRecipient(std::string_view passphrase, int workFactor)
    : passphrase_(passphrase), workFactor_(workFactor) {}

ScryptRecipient::~ScryptRecipient() { Wipe(passphrase_); }

std::optional<Failure> ScryptRecipient::Wrap(const FileKey& fileKey, std::vector<Stanza>& stanzas) const {
  if (passphrase_.empty()) return Failure{FailureClass::kKeyText, FailureDetail::kPassphraseEmpty};
  std::array<std::uint8_t, kSaltSize> salt{};
  if (!primitives::RandomBytes(salt)) return Failure{FailureClass::kSystem, FailureDetail::kRandom};
  primitives::Key key{};
  const bool derived = WrapKey(passphrase_, salt, workFactor_, key);
  std::optional<std::vector<std::uint8_t>> body;
  if (derived) body = SealFileKey(key, fileKey);
  kernel::WipeMemory(key.data(), key.size());
  if (!body) return Failure{FailureClass::kSystem, FailureDetail::kCrypto};
  stanzas.push_back(Stanza{{std::string(kScryptStanzaType), EncodeBase64Unpadded(salt), std::to_string(workFactor_)},
                           std::move(*body)});
  return std::nullopt;
}

ScryptIdentity::ScryptIdentity(std::string_view passphrase, int maxWorkFactor)
    : passphrase_(passphrase), maxWorkFactor_(maxWorkFactor) {}

ScryptIdentity::~ScryptIdentity() { Wipe(passphrase_); }

std::optional<Failure> ScryptIdentity::Unwrap(std::span<const Stanza> stanzas, std::optional<FileKey>& fileKey) const {
  for (const Stanza& stanza : stanzas) {
    if (stanza.arguments[0] != kScryptStanzaType) continue;
    if (stanza.arguments.size() != 3) return StanzaFailure(FailureDetail::kScryptStanza);
    const std::optional<std::vector<std::uint8_t>> salt = DecodeBase64Unpadded(stanza.arguments[1]);
    if (!salt || salt->size() != kSaltSize) return StanzaFailure(FailureDetail::kScryptStanza);
    const int workFactor = ParseWorkFactor(stanza.arguments[2]);
    if (workFactor < 0) return StanzaFailure(FailureDetail::kWorkFactorMalformed);
    if (workFactor > maxWorkFactor_) return StanzaFailure(FailureDetail::kWorkFactorTooHigh, workFactor);
    if (stanza.body.size() != FileKey::kSize + primitives::kTagSize) return StanzaFailure(FailureDetail::kFileKeySize);
    primitives::Key key{};
    const bool derived = WrapKey(passphrase_, *salt, workFactor, key);
    if (derived) fileKey = OpenFileKey(key, stanza.body);
    kernel::WipeMemory(key.data(), key.size());
    if (!derived) return Failure{FailureClass::kSystem, FailureDetail::kCrypto};
    if (fileKey) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace cipherdesk::age
