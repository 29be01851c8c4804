/*
 * Loads a command's password and pairs it with an exit status. LoadPassword returns at once when
 * no source was chosen; otherwise ReadChosen asks on the terminal, or reads the file or standard
 * input, and prints the reason itself when that fails. The status starts at 0 and is changed only
 * on a failure, so a caller has to look at it as well as at the secret.
 */
#include "cli/support/password_source.h"

#include <cstring>

#include "cli/support/console.h"
#include "cli/support/language.h"

namespace cipherdesk::cli {
namespace {

std::optional<Secret> AskOnTerminal(bool confirm, Terminal& terminal, bool stdinOffered, int& status) {
  // Only the other sources the command offers are suggested.
  const CatalogId noTerminal = stdinOffered ? CatalogId::kNoTerminalForPassword : CatalogId::kNoTerminalForTextPassword;
  std::string error;
  std::optional<Secret> first =
      terminal.AskSecret(Text(CatalogId::kPasswordPrompt, RunLanguage()), SecretKind::kPassword, error);
  if (!first) {
    PrintMessage(noTerminal, {error});
    status = kExitUsage;
    return std::nullopt;
  }
  // An empty first answer goes back without a second prompt; LoadPassword refuses it for every
  // source in one place.
  if (!confirm || first->size() == 0) return first;
  std::optional<Secret> second =
      terminal.AskSecret(Text(CatalogId::kConfirmPrompt, RunLanguage()), SecretKind::kPassword, error);
  if (!second) {
    PrintMessage(noTerminal, {error});
    status = kExitUsage;
    return std::nullopt;
  }
  // The size test comes first, so memcmp reads no further than either secret reaches.
  if (first->size() != second->size() || std::memcmp(first->c_str(), second->c_str(), first->size()) != 0) {
    PrintMessage(CatalogId::kPasswordsDiffer);
    status = kExitFailure;
    return std::nullopt;
  }
  return first;
}

std::optional<Secret> ReadChosen(const SecretSource& choice, bool confirm, Terminal& terminal, bool stdinOffered,
                                 int& status, std::string& where) {
  // The terminal wins when several sources are set, then the file, then standard input. `where`
  // receives the source's display name for the message about an empty password.
  if (choice.ask) {
    where = Text(CatalogId::kTheTerminal, RunLanguage());
    return AskOnTerminal(confirm, terminal, stdinOffered, status);
  }
  std::string error;
  std::optional<Secret> secret = choice.file ? ReadPasswordFile(*choice.file, error) : ReadPasswordStdin(error);
  if (!secret) {
    PrintError(error);
    status = kExitFailure;
  }
  where = choice.file ? Text(CatalogId::kQuotedName, RunLanguage(), {*choice.file})
                      : Text(CatalogId::kStandardInput, RunLanguage());
  return secret;
}

}  // namespace

LoadedPassword LoadPassword(const SecretSource& choice, bool confirm, Terminal& terminal, bool stdinOffered) {
  // No source is not an error: the result has status 0 and no secret, which differs from a failure
  // only by the status.
  if (!choice.Given()) return {};
  int status = 0;
  std::string where;
  std::optional<Secret> secret = ReadChosen(choice, confirm, terminal, stdinOffered, status, where);
  if (secret && secret->size() == 0) {
    PrintMessage(CatalogId::kEmptyPassword, {where});
    return {kExitUsage, std::nullopt};
  }
  return {status, std::move(secret)};
}

}  // namespace cipherdesk::cli
