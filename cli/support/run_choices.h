#pragma once
// The choices the command line's runs make for the procedures
// (crypto/procedure_choices.h): the keystream rules passed to each run
// rather than switched for the process, so that a recrypt can read under
// the platform's rules while it writes under ours; no key setup before a
// decryption, which makes no keys; and empty data taken as data.

#include "cli/support/compat_option.h"
#include "crypto/procedure_choices.h"
#include "platform/cryptoapi/key_rules.h"

namespace cipherdesk::cli {

// The rules --compat names (checked before, CheckCompat); ours without it.
[[nodiscard]] cryptoapi::Rc4KeyRules CompatRules(const CompatChoice& compat);

// An encryption: the key setup first, as always. `platformRecipient`: the
// data is for a key that came from the platform (a PUBLICKEYBLOB), and is
// written under its default provider's rules, which its CryptDecrypt reads.
[[nodiscard]] ProcedureChoices EncryptionChoices(const CompatChoice& compat, bool platformRecipient = false);

// A decryption: no key setup, a password on no key store, and the data's
// key imported with `imported`.
[[nodiscard]] ProcedureChoices DecryptionChoices(
    const CompatChoice& compat, cryptoapi::ImportedKeystream imported = cryptoapi::ImportedKeystream::kAsUnwrapped);

}  // namespace cipherdesk::cli
