/*
 * Gives the key commands their shared steps: finding the default container, obtaining a backup's
 * passphrase and formatting key lines. ReadPassphrase lets TakePassphrase pick the source and fill
 * in an error text, then does all the reporting itself, so a caller that gets nullopt has no
 * message to add. PairLine and DecryptOnlyLine pad their first column to one width, and PrintPairs
 * puts both kinds of line on standard error.
 */
#include "cli/key_steps.h"

#include "cli/key_notes.h"

#include <cstdio>
#include <cstring>

#include "cli/catalog.h"
#include "cli/console.h"
#include "cli/language.h"

namespace cipherdesk::cli {
namespace {

// The sizes are compared first, so memcmp never reads past the shorter secret.
bool SameSecret(const Secret& a, const Secret& b) {
  return a.size() == b.size() && std::memcmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The passphrase, or nullopt with `error` set when there is none.
std::optional<Secret> TakePassphrase(const SecretSource& choice, Terminal& terminal, bool confirm, std::string& error,
                                     Say prompt) {
  // A file wins over standard input, and `confirm` plays no part for either: only the terminal
  // asks twice.
  if (choice.file) return ReadPasswordFile(*choice.file, error, SecretKind::kPassphrase);
  if (choice.fromStdin) return ReadPasswordStdin(error, SecretKind::kPassphrase);
  std::optional<Secret> passphrase = terminal.AskSecret(Text(prompt, RunLanguage()), SecretKind::kPassphrase, error);
  if (!passphrase) {
    // The terminal's own error is wrapped in a hint about the passphrase options.
    error = Text(Say::kPassphraseOptionsHint, RunLanguage(), {error});
    return std::nullopt;
  }
  // An empty answer goes back without a second prompt, since ReadPassphrase refuses it anyway.
  if (!confirm || passphrase->size() == 0) return passphrase;
  const std::optional<Secret> again =
      terminal.AskSecret(Text(Say::kPassphraseAgainPrompt, RunLanguage()), SecretKind::kPassphrase, error);
  if (!again) return std::nullopt;
  if (!SameSecret(*passphrase, *again)) {
    error = Text(Say::kPassphrasesDiffer, RunLanguage());
    return std::nullopt;
  }
  return passphrase;
}

}  // namespace

void DeclarePassphraseOptions(OptionList& options, SecretSource& choice) {
  options.Value("--passphrase-file", "FILE", Say::kHelpPassphraseFile, choice.file);
  options.Flag("--passphrase-stdin", Say::kHelpPassphraseStdin, choice.fromStdin).Excluding("--passphrase-file");
}

std::optional<cryptoapi::ContainerLocation> DefaultContainerOrSay() {
  if (!KeyWorkPossible()) return std::nullopt;
  std::optional<cryptoapi::ContainerLocation> location = cryptoapi::DefaultContainerLocation();
  if (!location) Tell(Say::kNoDataFolder);
  return location;
}

std::optional<Secret> ReadPassphrase(const SecretSource& choice, Terminal& terminal, bool confirm, Say prompt) {
  std::string error;
  std::optional<Secret> passphrase = TakePassphrase(choice, terminal, confirm, error, prompt);
  // An empty passphrase has its own message and leaves `error` unset, so it returns before the
  // general error is printed.
  if (passphrase && passphrase->size() == 0) {
    Tell(Say::kEmptyPassphrase);
    return std::nullopt;
  }
  if (!passphrase) PrintError(error);
  return passphrase;
}

std::string PairLine(const cryptoapi::PairFacts& pair) {
  std::string line = cryptoapi::PairKindName(pair.kind);
  // Pads the kind to 11 characters: `exchange` (8) gets three spaces and `signature` (9) two. A
  // name longer than 11 would be cut.
  line.resize(11, ' ');
  return line + pair.algorithm + " " + std::to_string(pair.bits) + "  " + pair.fingerprint;
}

std::string DecryptOnlyLine(const cryptoapi::KeyFacts& key) {
  std::string line = "imported";
  // Same width as in PairLine, so that both kinds of line stay aligned.
  line.resize(11, ' ');
  return line + key.algorithm + " " + std::to_string(key.bits) + "  " + key.fingerprint + "  " +
         Text(Say::kDecryptOnlyLine, RunLanguage());
}

void PrintPairs(const std::vector<cryptoapi::PairFacts>& pairs, const std::vector<cryptoapi::KeyFacts>& decryptOnly) {
  for (const cryptoapi::PairFacts& pair : pairs) {
    const std::string line = "  " + PairLine(pair) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  for (const cryptoapi::KeyFacts& key : decryptOnly) {
    const std::string line = "  " + DecryptOnlyLine(key) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  std::fflush(stderr);
}

}  // namespace cipherdesk::cli
