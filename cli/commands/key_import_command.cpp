// `cipherdesk-cli key import FILE`: both key pairs restored from a backup;
// a stored pair is never replaced.

#include "cli/command.h"
#include "cli/commands/commands.h"
#include "cli/support/catalog.h"
#include "cli/support/console.h"
#include "cli/support/default_container.h"
#include "cli/support/key_notes.h"
#include "cli/support/language.h"
#include "cli/support/pair_lines.h"
#include "cli/support/passphrase.h"
#include "cli/support/secret.h"
#include "cli/support/shared_options.h"
#include "cli/support/terminal.h"
#include "platform/keys/foreign_key_import.h"
#include "platform/keys/rsa_key.h"

namespace cipherdesk::cli {
namespace {

using cryptoapi::ImportReport;

// Takes the file and the passphrase source from the command line. It does not ask which kind of
// file it was given; RunKeyImport finds that out from the content.
class KeyImportCommand final : public Command {
 public:
  std::string_view Name() const override { return "key import"; }

  CommandHelp Help() const override {
    return {CatalogId::kHelpKeyImportSummary,
            {},
            {{"cipherdesk-cli key import keys.backup", CatalogId::kHelpCommentNewMachine},
             {"cipherdesk-cli key import exchange.privblob", CatalogId::kHelpCommentPlatformKey}},
            {CatalogId::kHelpImportNote}};
  }

  void DeclareOptions(OptionList& options) override {
    options.Positional("FILE", CatalogId::kHelpImportFile, file_);
    DeclarePassphraseOptions(options, passphrase_);
  }

  int Run() override { return RunKeyImport(file_, passphrase_, ControllingTerminal()); }

 private:
  std::string file_;
  SecretSource passphrase_;
};

// "signature" or "exchange" in the run's language.
std::string PairName(cryptoapi::PairKind kind) {
  // Every kind other than Signature gets the exchange name, so a further kind would need its own
  // case here.
  return Text(kind == cryptoapi::PairKind::Signature ? CatalogId::kSignaturePairName : CatalogId::kExchangePairName,
              RunLanguage());
}

// A pair the container holds, as an import compared it.
std::string StoredPairText(const cryptoapi::StoredPair& pair) {
  // The problem is looked at first, so that a pair that could not be read is not shown as one that
  // does not exist. Only then does an empty fingerprint mean that the container holds no such
  // pair.
  if (pair.problem) return BackupProblemText(*pair.problem, RunLanguage());
  return pair.fingerprint.empty() ? Text(CatalogId::kNoPair, RunLanguage()) : pair.fingerprint;
}

}  // namespace

std::unique_ptr<Command> MakeKeyImportCommand() { return std::make_unique<KeyImportCommand>(); }

namespace {

// Turns the outcome of a backup import into messages and an exit status. Finding the same pairs
// already held counts as success, so importing a backup twice does not fail; other pairs in the
// container do.
int ReportBackupImport(const ImportReport& report, const std::string& file,
                       const cryptoapi::ContainerLocation& location) {
  const std::string folder = cryptoapi::ContainerFolderPath(location);
  switch (report.outcome) {
    case ImportReport::Outcome::Restored:
      PrintMessage(CatalogId::kRestored, {file, location.name, folder});
      PrintPairs(report.backup, report.decryptOnly);
      // Two numbers are given because they can differ: how many decrypt-only keys the backup has,
      // and how many of them were added. With three in the backup and one held before, the message
      // gets 3 and 2.
      if (!report.decryptOnly.empty()) {
        PrintMessage(CatalogId::kDecryptOnlyRestored,
                     {std::to_string(report.decryptOnly.size()), std::to_string(report.decryptOnlyAdded)});
      }
      return kExitSuccess;
    case ImportReport::Outcome::AlreadyHeld:
      PrintMessage(CatalogId::kAlreadyHeld, {location.name});
      PrintPairs(report.backup, report.decryptOnly);
      return kExitSuccess;
    case ImportReport::Outcome::OtherPairs: {
      PrintMessage(CatalogId::kHoldsOtherPairs, {location.name, folder});
      // The lists are matched by position, so entry i of both must be the same kind of pair; the
      // name shown is taken from the backup's entry. The loop ends with the shorter list: two
      // backup pairs against one stored entry give one line.
      for (std::size_t i = 0; i < report.backup.size() && i < report.storedPairs.size(); ++i) {
        PrintMessage(CatalogId::kPairsCompared, {PairName(report.backup[i].kind), StoredPairText(report.storedPairs[i]),
                                                 report.backup[i].fingerprint});
      }
      PrintMessage(CatalogId::kMoveAside, {folder, folder});
      return kExitFailure;
    }
    // Leaves the switch for the shared failure message below it. There is no default case, so a
    // compiler that checks switches over enums can point out an outcome added later.
    case ImportReport::Outcome::Failed:
      break;
  }
  PrintMessage(CatalogId::kNothingChanged, {BackupProblemText(report.problem, RunLanguage())});
  return kExitFailure;
}

// The counterpart of ReportBackupImport for a single key from elsewhere. Such a key is kept for
// decrypting only and never becomes one of the container's own pairs.
int ReportForeignKeyImport(const cryptoapi::ForeignKeyReport& report, const std::string& file,
                           const cryptoapi::ContainerLocation& location) {
  using Outcome = cryptoapi::ForeignKeyReport::Outcome;
  switch (report.outcome) {
    case Outcome::kAdded:
      PrintMessage(CatalogId::kKeyImported,
                   {report.key.algorithm + " " + std::to_string(report.key.bits), file, location.name});
      // No pairs, one decrypt-only key: the empty first list keeps the new key from being shown as
      // a pair.
      PrintPairs({}, {report.key});
      // A key below the minimum size is still added and the import still succeeds, since older
      // data may need it; the user gets a warning on top.
      if (report.key.bits < cryptoapi::RsaKeyPair::kMinBits) {
        PrintMessage(CatalogId::kWeakImportedKey, {std::to_string(report.key.bits)});
      }
      return kExitSuccess;
    case Outcome::kAlreadyHeld:
      // The key can be held in two ways, as one of the container's own pairs or among the
      // decrypt-only keys. Nothing had to be added in either case, so both are a success.
      if (report.heldAsPair) {
        PrintMessage(CatalogId::kKeyIsOwnPair, {file, location.name});
      } else {
        PrintMessage(CatalogId::kKeyAlreadyKept, {location.name, file});
      }
      return kExitSuccess;
    case Outcome::kFailed:
      break;
  }
  // A passphrase that could not be had was reported where it was asked for.
  if (report.problem.what != cryptoapi::BackupProblem::What::kNoPassphrase) {
    PrintMessage(CatalogId::kNothingChanged, {BackupProblemText(report.problem, RunLanguage())});
  }
  return kExitFailure;
}

}  // namespace

// The file is read once, and its content decides the way: a backup, or else one key in another
// form. Both ways work on the bytes read here, so a file replaced in the meantime cannot be judged
// as one kind and imported as the other.
int RunKeyImport(const std::string& file, const SecretSource& choice, Terminal& terminal) {
  const std::optional<cryptoapi::ContainerLocation> location = DefaultContainerOrSay();
  if (!location) return kExitFailure;
  cryptoapi::BackupProblem problem;
  const std::optional<cryptoapi::SecretBytes> content = cryptoapi::ReadImportFile(file, problem);
  if (!content) {
    PrintMessage(CatalogId::kNothingChanged, {BackupProblemText(problem, RunLanguage())});
    return kExitFailure;
  }
  // A view into `content`, not a copy, so no further copy of key material is made. It is valid
  // only as long as `content` lives.
  const std::string_view text(reinterpret_cast<const char*>(content->data()), content->size());
  if (cryptoapi::LooksLikeBackup(text)) {
    // Here a value means refusal and nullopt means go on, the reverse of the other calls in this
    // function. Asking first spares the user from typing a passphrase for a backup that would be
    // turned down anyway.
    if (const std::optional<cryptoapi::BackupProblem> refused = cryptoapi::RefusedBeforeThePassphrase(file, text)) {
      PrintMessage(CatalogId::kNothingChanged, {BackupProblemText(*refused, RunLanguage())});
      return kExitFailure;
    }
    const std::optional<Secret> passphrase = ReadPassphrase(choice, terminal, false);
    if (!passphrase) return kExitFailure;
    return ReportBackupImport(cryptoapi::ImportBackupText(*location, file, text, View(*passphrase)), file, *location);
  }
  // One key from elsewhere; a passphrase is asked for only if it is protected.
  const cryptoapi::PassphraseSource passphrase = [&]() -> std::optional<cryptoapi::SecretBytes> {
    const std::optional<Secret> secret = ReadPassphrase(choice, terminal, false, CatalogId::kKeyPassphrasePrompt);
    // ReadPassphrase has already said why, so this passes on only the absence.
    // ReportForeignKeyImport stays silent for kNoPassphrase for the same reason.
    if (!secret) return std::nullopt;
    // Copies exactly size() bytes and leaves out the terminating zero: "abc" becomes three bytes.
    // A zero at the end would make it a different passphrase.
    return cryptoapi::SecretBytes(secret->c_str(), secret->c_str() + secret->size());
  };
  // The callback holds `choice` and `terminal` by reference, so it may be called only while this
  // function is running.
  return ReportForeignKeyImport(cryptoapi::ImportForeignKey(*location, file, *content, passphrase), file, *location);
}

}  // namespace cipherdesk::cli
