#include "cli/support/shared_options.h"

namespace cipherdesk::cli {

void DeclarePasswordOptions(OptionList& options, SecretSource& choice, bool allowStdin, bool encrypting) {
  options.Flag("-p,--password", encrypting ? Say::kHelpPasswordTwice : Say::kHelpPasswordOnce, choice.ask);
  options.Value("--password-file", "FILE", Say::kHelpPasswordFile, choice.file).Excluding("--password");
  if (allowStdin) {
    options.Flag("--password-stdin", Say::kHelpPasswordStdin, choice.fromStdin)
        .Excluding("--password")
        .Excluding("--password-file");
  }
}

void DeclareCompat(OptionList& options, CompatChoice& compat) {
  options.Value("--compat", "WHICH", Say::kHelpCompat, compat.value);
}

void DeclareQuiet(OptionList& options, bool& quiet) { options.Flag("-q,--quiet", Say::kHelpQuiet, quiet); }

void DeclarePassphraseOptions(OptionList& options, SecretSource& choice) {
  options.Value("--passphrase-file", "FILE", Say::kHelpPassphraseFile, choice.file);
  options.Flag("--passphrase-stdin", Say::kHelpPassphraseStdin, choice.fromStdin).Excluding("--passphrase-file");
}

}  // namespace cipherdesk::cli
