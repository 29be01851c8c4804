/*
 * Declares the options that several commands share, tying each to a field of the caller's own
 * choice object.
 */
#include "cli/support/shared_options.h"

namespace cipherdesk::cli {

void DeclarePasswordOptions(OptionList& options, SecretSource& choice, bool allowStdin, bool encrypting) {
  options.Flag("-p,--password", encrypting ? CatalogId::kHelpPasswordTwice : CatalogId::kHelpPasswordOnce, choice.ask);
  options.Value("--password-file", "FILE", CatalogId::kHelpPasswordFile, choice.file).Excluding("--password");
  if (allowStdin) {
    // The exclusions sit on the later options and name the earlier ones; together they leave at
    // most one source for the password.
    options.Flag("--password-stdin", CatalogId::kHelpPasswordStdin, choice.fromStdin)
        .Excluding("--password")
        .Excluding("--password-file");
  }
}

void DeclareCompat(OptionList& options, CompatChoice& compat) {
  // Stored as typed; CheckCompat has to judge it before CompatRules reads it.
  options.Value("--compat", "WHICH", CatalogId::kHelpCompat, compat.value);
}

void DeclareQuiet(OptionList& options, bool& quiet) { options.Flag("-q,--quiet", CatalogId::kHelpQuiet, quiet); }

void DeclarePassphraseOptions(OptionList& options, SecretSource& choice) {
  // Neither option touches `choice.ask`, which stays as the caller set it.
  options.Value("--passphrase-file", "FILE", CatalogId::kHelpPassphraseFile, choice.file);
  options.Flag("--passphrase-stdin", CatalogId::kHelpPassphraseStdin, choice.fromStdin).Excluding("--passphrase-file");
}

}  // namespace cipherdesk::cli
