#include "format/age/x25519.h"

#include "format/age/base64.h"
#include "format/age/bech32.h"
#include "format/age/primitives.h"
#include "platform/kernel/wipe.h"

namespace cipherdesk::age {
namespace {

constexpr std::string_view kWrapInfo = "age-encryption.org/v1/X25519";

Failure KeyFailure(FailureDetail detail) { return Failure{FailureClass::kKeyText, detail}; }
Failure StanzaFailure(FailureDetail detail) { return Failure{FailureClass::kHeader, detail}; }
Failure CryptoFailure() { return Failure{FailureClass::kSystem, FailureDetail::kCrypto}; }

// The 32 key bytes of `text` under `humanPart`, or why not.
Result<X25519Key> DecodeKey(std::string_view text, std::string_view humanPart, FailureDetail wrongType) {
  std::optional<Bech32Data> decoded = DecodeBech32(text);
  if (!decoded) return KeyFailure(FailureDetail::kBech32);
  X25519Key key{};
  const bool fits = decoded->humanPart == humanPart && decoded->bytes.size() == key.size();
  if (fits) std::copy(decoded->bytes.begin(), decoded->bytes.end(), key.begin());
  kernel::WipeMemory(decoded->bytes.data(), decoded->bytes.size());
  if (decoded->humanPart != humanPart) return KeyFailure(wrongType);
  if (!fits) return KeyFailure(FailureDetail::kKeyLength);
  return key;
}

// HKDF-SHA-256(shared, share || recipient, the X25519 info).
bool WrapKey(const X25519Key& shared, const X25519Key& share, const X25519Key& recipient, primitives::Key& key) {
  std::array<std::uint8_t, 64> salt;
  std::copy(share.begin(), share.end(), salt.begin());
  std::copy(recipient.begin(), recipient.end(), salt.begin() + 32);
  return primitives::HkdfSha256(shared, salt, kWrapInfo, key);
}

// X25519(secret, peer) into `shared`; a zero secret fails in `zeroClass`
// (a recipient that is not a key, or a stanza's share that is not one).
std::optional<Failure> Exchange(const X25519Key& secret, const X25519Key& peer, X25519Key& shared,
                                FailureClass zeroClass) {
  switch (primitives::X25519(secret, peer, shared)) {
    case primitives::ExchangeResult::kDone:
      return std::nullopt;
    case primitives::ExchangeResult::kZeroSecret:
      return Failure{zeroClass, FailureDetail::kX25519SharedSecret};
    case primitives::ExchangeResult::kFailed:
      break;
  }
  return CryptoFailure();
}

// Wipes the keys of one wrapping or unwrapping on every way out.
struct Secrets {
  X25519Key ephemeral{};
  X25519Key shared{};
  primitives::Key wrapKey{};
  ~Secrets() {
    kernel::WipeMemory(ephemeral.data(), ephemeral.size());
    kernel::WipeMemory(shared.data(), shared.size());
    kernel::WipeMemory(wrapKey.data(), wrapKey.size());
  }
};

}  // namespace

Result<X25519Recipient> X25519Recipient::Parse(std::string_view text) {
  Result<X25519Key> key = DecodeKey(text, kRecipientHumanPart, FailureDetail::kRecipientType);
  if (!key.Ok()) return key.Error();
  return X25519Recipient(key.Value());
}

std::string X25519Recipient::Encode() const { return EncodeBech32(kRecipientHumanPart, publicKey_, false); }

std::optional<Failure> X25519Recipient::Wrap(const FileKey& fileKey, std::vector<Stanza>& stanzas) const {
  Secrets secrets;
  X25519Key share{};
  if (!primitives::RandomBytes(secrets.ephemeral)) return Failure{FailureClass::kSystem, FailureDetail::kRandom};
  if (!primitives::X25519Public(secrets.ephemeral, share)) return CryptoFailure();
  if (std::optional<Failure> failure = Exchange(secrets.ephemeral, publicKey_, secrets.shared, FailureClass::kKeyText))
    return failure;
  if (!WrapKey(secrets.shared, share, publicKey_, secrets.wrapKey)) return CryptoFailure();
  std::optional<std::vector<std::uint8_t>> body = SealFileKey(secrets.wrapKey, fileKey);
  if (!body) return CryptoFailure();
  stanzas.push_back(Stanza{{std::string(kX25519StanzaType), EncodeBase64Unpadded(share)}, std::move(*body)});
  return std::nullopt;
}

Result<X25519Identity> X25519Identity::Generate() {
  X25519Key secret{};
  if (!primitives::RandomBytes(secret)) return Failure{FailureClass::kSystem, FailureDetail::kRandom};
  Result<X25519Identity> identity = FromSecret(secret);
  kernel::WipeMemory(secret.data(), secret.size());
  return identity;
}

Result<X25519Identity> X25519Identity::Parse(std::string_view text) {
  Result<X25519Key> secret = DecodeKey(text, kIdentityHumanPart, FailureDetail::kIdentityType);
  if (!secret.Ok()) return secret.Error();
  Result<X25519Identity> identity = FromSecret(secret.Value());
  kernel::WipeMemory(secret.Value().data(), secret.Value().size());
  return identity;
}

Result<X25519Identity> X25519Identity::FromSecret(const X25519Key& secret) {
  X25519Identity identity;
  identity.secret_ = secret;
  if (!primitives::X25519Public(identity.secret_, identity.publicKey_)) return CryptoFailure();
  return identity;
}

X25519Identity::~X25519Identity() { kernel::WipeMemory(secret_.data(), secret_.size()); }

std::string X25519Identity::Encode() const { return EncodeBech32(kIdentityHumanPart, secret_, true); }

std::optional<Failure> X25519Identity::Unwrap(std::span<const Stanza> stanzas, std::optional<FileKey>& fileKey) const {
  for (const Stanza& stanza : stanzas) {
    if (stanza.arguments[0] != kX25519StanzaType) continue;
    if (stanza.arguments.size() != 2) return StanzaFailure(FailureDetail::kX25519Stanza);
    const std::optional<std::vector<std::uint8_t>> shareBytes = DecodeBase64Unpadded(stanza.arguments[1]);
    X25519Key share{};
    if (!shareBytes || shareBytes->size() != share.size()) return StanzaFailure(FailureDetail::kX25519Stanza);
    std::copy(shareBytes->begin(), shareBytes->end(), share.begin());
    if (stanza.body.size() != FileKey::kSize + primitives::kTagSize) return StanzaFailure(FailureDetail::kFileKeySize);
    Secrets secrets;
    if (std::optional<Failure> failure = Exchange(secret_, share, secrets.shared, FailureClass::kHeader))
      return failure;
    if (!WrapKey(secrets.shared, share, publicKey_, secrets.wrapKey)) return CryptoFailure();
    fileKey = OpenFileKey(secrets.wrapKey, stanza.body);
    if (fileKey) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace cipherdesk::age
