#pragma once
// Which keystream rule key-header data was written under, as far as the key
// that opens it tells. The format does not say: our own encryptions, and
// `encrypt -r` for a PEM key, run one keystream over the whole data; the
// platform, and `encrypt -r` for a platform PUBLICKEYBLOB, restart it at
// every chunk. The key decides where only one writer can have used it:
// - a 40-bit session key, or a decrypt-only key under 2048 bits (which
//   `encrypt -r` refuses): the platform's, certainly;
// - the container's own exchange pair: ours, barring a sender who turned
//   its public key into a PUBLICKEYBLOB (a slight doubt);
// - a decrypt-only key of 2048 bits or more: the platform's or a sender's
//   here, either rule (a real doubt).
// Where it cannot tell, the check for sense (sense/plaintext_check.h) does.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/cryptoapi/key_rules.h"

namespace cipherdesk::cli {

enum class RuleDoubt { kNone, kSlight, kReal };

struct KeystreamGuess {
  bool opened = false;  // a key of the user's container opens it
  bool byDecryptOnlyKey = false;
  std::string fingerprint;  // of the key that opens it
  std::size_t sessionKeyBits = 0;
  bool restarted = false;  // the rule the key gives: the platform's
  RuleDoubt doubt = RuleDoubt::kNone;
};

// `blob`: the SIMPLEBLOB after the data's 4-byte length, whole. Nothing
// opened (opened false) when no key of the container opens it, or there is
// no container.
[[nodiscard]] KeystreamGuess GuessKeystream(std::span<const std::uint8_t> blob);

// The rule to import the data's key with: the guessed one or the other.
[[nodiscard]] cryptoapi::ImportedKeystream ImportedAs(bool restarted);

}  // namespace cipherdesk::cli
