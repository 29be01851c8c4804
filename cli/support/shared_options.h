#pragma once
// The options several commands declare alike.

#include "cli/command.h"
#include "cli/support/compat_option.h"
#include "cli/support/password_source.h"

namespace cipherdesk::cli {

// -p, --password-file and (where standard input is free) --password-stdin;
// `encrypting`: -p asks twice.
void DeclarePasswordOptions(OptionList& options, SecretSource& choice, bool allowStdin, bool encrypting);
void DeclareQuiet(OptionList& options, bool& quiet);
// --compat WHICH (compat_option.h).
void DeclareCompat(OptionList& options, CompatChoice& compat);
// --passphrase-file and --passphrase-stdin.
void DeclarePassphraseOptions(OptionList& options, SecretSource& choice);

}  // namespace cipherdesk::cli
