#pragma once
// What the command line chooses for one run of a procedure over its own
// streams (CipherProcedures::EncryptStreams, DecryptStreams). The window
// never makes these choices: its procedures run with the defaults, which are
// the procedures' own steps exactly.

#include <optional>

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
};

}  // namespace cipherdesk
