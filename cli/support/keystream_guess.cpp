#include "cli/support/keystream_guess.h"

#include <optional>

#include "platform/cryptoapi/blob_unwrapping.h"
#include "platform/keys/key_backup.h"
#include "platform/keys/rsa_public_key.h"

namespace cipherdesk::cli {
namespace {

// The session keys that both we and the platform's default provider make;
// the Base provider's are 40 bits, and only the platform writes those.
constexpr std::size_t kFullSessionKeyBytes = 16;

}  // namespace

KeystreamGuess GuessKeystream(std::span<const std::uint8_t> blob) {
  KeystreamGuess guess;
  const std::optional<cryptoapi::ContainerLocation> location = cryptoapi::DefaultContainerLocation();
  if (!location) return guess;
  const cryptoapi::Outcome<cryptoapi::UnwrappedKey> unwrapped = cryptoapi::UnwrapSimpleBlob(*location, blob);
  if (!unwrapped.ok()) return guess;
  const cryptoapi::UnwrappedKey& key = unwrapped.value();
  guess.opened = true;
  guess.byDecryptOnlyKey = key.byDecryptOnlyKey;
  guess.fingerprint = key.fingerprint;
  guess.sessionKeyBits = key.key.size() * 8;
  guess.restarted = key.rules.restartsAfterFinal;
  const bool anyoneCouldWrite = key.key.size() == kFullSessionKeyBytes;
  if (!key.byDecryptOnlyKey) {
    guess.doubt = anyoneCouldWrite ? RuleDoubt::kSlight : RuleDoubt::kNone;
  } else if (anyoneCouldWrite && cryptoapi::WrappingKeyBits(blob.size()) >= cryptoapi::RsaPublicKey::kMinWrappingBits) {
    // `encrypt -r` writes for such keys only.
    guess.doubt = RuleDoubt::kReal;
  }
  return guess;
}

cryptoapi::ImportedKeystream ImportedAs(bool restarted) {
  return restarted ? cryptoapi::ImportedKeystream::kRestarted : cryptoapi::ImportedKeystream::kContinuous;
}

}  // namespace cipherdesk::cli
