#pragma once
// How a provider uses RC4 keys. The data format leaves three things to the
// provider: how long its keys are, what its key derivation adds to the hash,
// and whether the keystream carries over from one final-flagged call to the
// next. Ours runs one keystream over the whole data with 128-bit keys; the
// platform's providers start the keystream again after every final-flagged
// call, so that every 1000-byte chunk of their data shares one keystream.

#include <cstddef>

namespace cipherdesk::cryptoapi {

struct Rc4KeyRules {
  std::size_t keyBytes = 16;        // random or derived key bytes (a SIMPLEBLOB carries these)
  std::size_t saltBytes = 0;        // zero bytes after them in the RC4 key, never carried
  bool restartsAfterFinal = false;  // keystream back to its start after Final = TRUE

  friend bool operator==(const Rc4KeyRules&, const Rc4KeyRules&) = default;
};

// This program's own provider.
inline constexpr Rc4KeyRules kOwnRc4Rules{16, 0, false};
// The platform's default provider for PROV_RSA_FULL (the Strong and Enhanced
// providers): 128-bit keys, no salt, restarted per call.
inline constexpr Rc4KeyRules kPlatformDefaultRc4Rules{16, 0, true};
// The platform's Base provider: 40-bit keys used with 11 zero salt bytes,
// restarted per call.
inline constexpr Rc4KeyRules kPlatformBaseRc4Rules{5, 11, true};

// How the keystream of a key that a SIMPLEBLOB brings in runs. The key that
// unwraps it decides (blob_unwrapping.h) unless the caller knows better: the
// data alone does not say whether its writer restarted the keystream.
enum class ImportedKeystream {
  kAsUnwrapped,  // as the unwrapping key's rules have it
  kContinuous,   // one keystream over the whole data, as ours
  kRestarted,    // restarted after every final-flagged call, as the platform's
};

// A context's rules chosen by its caller (CryptSetProvParam with
// PP_KEYSTREAM_RULES) rather than by which provider answers it: for a run
// whose procedures read and write under different rules at the same time.
struct KeystreamRules {
  Rc4KeyRules made = kOwnRc4Rules;  // for the keys it generates and derives
  ImportedKeystream imported = ImportedKeystream::kAsUnwrapped;

  friend bool operator==(const KeystreamRules&, const KeystreamRules&) = default;
};

}  // namespace cipherdesk::cryptoapi
