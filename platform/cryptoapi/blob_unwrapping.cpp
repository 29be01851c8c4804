/*
 * Turns a SIMPLEBLOB into a session key by matching its length to an RSA modulus and then
 * decrypting. The location overload of UnwrapSimpleBlob opens the container and hands over to the
 * other, which sends the exchange pair through UnwrapWithPair and then tries the decrypt-only keys
 * itself. Along the way it notes whether a key had the right length, and that decides which error
 * the caller sees.
 */
#include "platform/cryptoapi/blob_unwrapping.h"

#include <optional>

#include "platform/cryptoapi/provider_names.h"
#include "platform/cryptoapi/provider_objects.h"
#include "platform/cryptoapi/simple_blob.h"

namespace cipherdesk::cryptoapi {
namespace {

// Shortest session key a SIMPLEBLOB may carry: 40 bits, the old export limit.
constexpr std::size_t kMinSessionKeyBytes = 5;

bool FitsModulus(const RsaKeyPair& key, std::span<const std::uint8_t> blob) {
  return blob.size() == kSimpleBlobHeaderBytes + key.ModulusBytes();
}

}  // namespace

unsigned WrappingKeyBits(std::size_t blobLength) {
  // The comparison keeps the unsigned subtraction from wrapping: 12 bytes or fewer give 0, while
  // 396 give 384 * 8 = 3072.
  return blobLength > kSimpleBlobHeaderBytes ? static_cast<unsigned>((blobLength - kSimpleBlobHeaderBytes) * 8) : 0;
}

bool HoldsKeyForBlob(const ContainerLocation& location, std::size_t blobLength) {
  const auto fits = [&](const RsaKeyPair& key) { return blobLength == kSimpleBlobHeaderBytes + key.ModulusBytes(); };
  // An exchange pair that cannot be loaded is passed over whatever the reason. Only lengths are
  // compared, so true does not promise that the blob will decrypt.
  Outcome<RsaKeyPair> exchange = LoadPair(location, PairKind::Exchange);
  if (exchange.ok() && fits(exchange.value())) return true;
  Outcome<DecryptOnlyKeys> kept = LoadDecryptOnlyKeys(location);
  if (!kept.ok()) return false;
  for (const DecryptOnlyKey& key : kept.value().keys) {
    if (fits(key.key)) return true;
  }
  return false;
}

Outcome<UnwrappedKey> UnwrapWithPair(const RsaKeyPair& pair, std::span<const std::uint8_t> blob) {
  // UnwrapSimpleBlob relies on this code to tell a key of the wrong length from one that fits but
  // fails.
  if (!FitsModulus(pair, blob)) return Failure{NTE_BAD_LEN};
  std::optional<SecretBytes> key = pair.DecryptPkcs1(BigEndianWrappedKey(blob));
  if (!key || key->size() < kMinSessionKeyBytes || key->size() > SessionKey::kMaxKeyBytes) {
    return Failure{NTE_BAD_DATA};
  }
  return UnwrappedKey{std::move(*key), kOwnRc4Rules, false, pair.Fingerprint()};
}

Outcome<UnwrappedKey> UnwrapSimpleBlob(const ContainerLocation& location, std::span<const std::uint8_t> blob) {
  Outcome<std::shared_ptr<const OpenedContainer>> container = OpenContainer(location);
  if (!container.ok()) return Failure{container.error()};
  return UnwrapSimpleBlob(*container.value(), blob);
}

Outcome<UnwrappedKey> UnwrapSimpleBlob(const OpenedContainer& container, std::span<const std::uint8_t> blob) {
  bool someKeyFits = false;
  Outcome<RsaKeyPair> exchange = LoadPair(container, PairKind::Exchange);
  // A missing exchange pair is no obstacle, as a decrypt-only key may still fit; other store
  // errors end the search.
  if (!exchange.ok() && exchange.error() != NTE_NO_KEY) return Failure{exchange.error()};
  if (exchange.ok()) {
    Outcome<UnwrappedKey> unwrapped = UnwrapWithPair(exchange.value(), blob);
    if (unwrapped.ok()) return unwrapped;
    someKeyFits = unwrapped.error() != NTE_BAD_LEN;
  }

  Outcome<DecryptOnlyKeys> kept = LoadDecryptOnlyKeys(container);
  if (!kept.ok()) return Failure{kept.error()};
  for (const DecryptOnlyKey& candidate : kept.value().keys) {
    if (!FitsModulus(candidate.key, blob)) continue;
    someKeyFits = true;
    std::optional<SecretBytes> key = candidate.key.DecryptPkcs1(BigEndianWrappedKey(blob));
    // Several keys can share a modulus length, so a failed decryption moves on to the next one.
    if (!key) continue;
    // Only 5-byte and 16-byte keys have platform rules; a result of, say, 7 bytes is dropped and
    // the search continues.
    if (const std::optional<Rc4KeyRules> rules = PlatformRulesOfKey(key->size())) {
      return UnwrappedKey{std::move(*key), *rules, true, candidate.key.Fingerprint()};
    }
  }
  if (someKeyFits) return Failure{NTE_BAD_DATA};
  return Failure{exchange.ok() ? NTE_BAD_LEN : NTE_NO_KEY};
}

}  // namespace cipherdesk::cryptoapi
