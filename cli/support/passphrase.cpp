/*
 * Obtains a passphrase and turns down an empty one whichever source it came from. ReadPassphrase
 * hands the choice to TakePassphrase, which tries the file, then standard input, then the
 * terminal, and passes a failure back as text in `error`. Only ReadPassphrase prints, so each
 * failure is reported once.
 */
#include "cli/support/passphrase.h"

#include <cstring>
#include <string>

#include "cli/support/console.h"
#include "cli/support/language.h"

namespace cipherdesk::cli {
namespace {

// The sizes are compared first, so memcmp stays within both buffers.
bool SameSecret(const Secret& a, const Secret& b) {
  return a.size() == b.size() && std::memcmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The passphrase, or nullopt with `error` set when there is none.
std::optional<Secret> TakePassphrase(const SecretSource& choice, Terminal& terminal, bool confirm, std::string& error,
                                     CatalogId prompt) {
  if (choice.file) return ReadPasswordFile(*choice.file, error, SecretKind::kPassphrase);
  if (choice.fromStdin) return ReadPasswordStdin(error, SecretKind::kPassphrase);
  std::optional<Secret> passphrase = terminal.AskSecret(Text(prompt, RunLanguage()), SecretKind::kPassphrase, error);
  if (!passphrase) {
    error = Text(CatalogId::kPassphraseOptionsHint, RunLanguage(), {error});
    return std::nullopt;
  }
  // An empty first answer is not asked for again, since ReadPassphrase refuses it anyway.
  if (!confirm || passphrase->size() == 0) return passphrase;
  const std::optional<Secret> again =
      terminal.AskSecret(Text(CatalogId::kPassphraseAgainPrompt, RunLanguage()), SecretKind::kPassphrase, error);
  if (!again) return std::nullopt;
  if (!SameSecret(*passphrase, *again)) {
    error = Text(CatalogId::kPassphrasesDiffer, RunLanguage());
    return std::nullopt;
  }
  return passphrase;
}

}  // namespace

std::optional<Secret> ReadPassphrase(const SecretSource& choice, Terminal& terminal, bool confirm, CatalogId prompt) {
  std::string error;
  std::optional<Secret> passphrase = TakePassphrase(choice, terminal, confirm, error, prompt);
  // Emptiness is tested apart from failure because an empty passphrase comes back as a value, with
  // no reason of its own in `error`.
  if (passphrase && passphrase->size() == 0) {
    PrintMessage(CatalogId::kEmptyPassphrase);
    return std::nullopt;
  }
  if (!passphrase) PrintError(error);
  return passphrase;
}

}  // namespace cipherdesk::cli
