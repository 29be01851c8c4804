#pragma once
// What a run chooses for the procedures: given with each call over the
// caller's own streams (CipherProcedures::EncryptStreams, DecryptStreams), or
// once, when the procedures are made, for their file and text variants. The
// window never makes these choices: its procedures run with the defaults,
// which are the procedures' own steps exactly. Nothing of a run is switched
// for the process: each choice goes down to the provider's own channels.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/cryptoapi/key_rules.h"

namespace cipherdesk {

struct ProcedureChoices {
  // The key container setup (InitUser) first, with its messages, creating
  // what is missing. A decryption on the command line makes no keys.
  bool setUpKeys = true;
  // The password mode on a context of no key container (CRYPT_VERIFYCONTEXT):
  // a password needs no key store, and finds none missing.
  bool withoutKeyStore = false;
  // An empty source is data too: its encryption is the key header alone
  // (nothing in the password mode), and decrypts back to nothing.
  bool emptySource = false;
  // The context's keystream rules, for a run that reads or writes under
  // other rules than the provider would choose (PP_KEYSTREAM_RULES).
  std::optional<cryptoapi::KeystreamRules> keystream;
  // The provider the run's contexts name (CryptAcquireContextA): null, ours;
  // one of platform/cryptoapi/provider_names.h to read and write as the
  // platform's own providers do.
  const char* provider = nullptr;
  // The PUBLICKEYBLOB of the key the key header is wrapped for, imported as
  // the exchange key (CryptImportKey) in place of the user's own pair; empty:
  // the user's own, as always.
  std::vector<std::uint8_t> recipient;
};

}  // namespace cipherdesk
