// `cipherdesk-cli key import FILE`: both key pairs restored from a backup;
// a stored pair is never replaced.

#include "cli/catalog.h"
#include "cli/console.h"
#include "cli/key_steps.h"
#include "cli/language.h"

namespace cipherdesk::cli {
namespace {

using cryptoapi::ImportReport;

class KeyImportCommand final : public Command {
 public:
  std::string_view Name() const override { return "key import"; }

  CommandHelp Help() const override {
    return {"Restore both key pairs from a backup into your key container (a stored pair is never replaced)",
            "",
            {},
            {}};
  }

  void DeclareOptions(OptionList& options) override {
    options.Positional("FILE", "The backup made by `key export`", file_);
    DeclarePassphraseOptions(options, passphrase_);
  }

  int Run() override { return RunKeyImport(file_, passphrase_, ControllingTerminal()); }

 private:
  std::string file_;
  SecretSource passphrase_;
};

// "signature" or "exchange" in the run's language.
std::string PairName(cryptoapi::PairKind kind) {
  return Text(kind == cryptoapi::PairKind::Signature ? Say::kSignaturePairName : Say::kExchangePairName,
              RunLanguage());
}

// A pair the container holds, as an import compared it.
std::string StoredPairText(const cryptoapi::StoredPair& pair) {
  if (pair.problem) return BackupProblemText(*pair.problem, RunLanguage());
  return pair.fingerprint.empty() ? Text(Say::kNoPair, RunLanguage()) : pair.fingerprint;
}

}  // namespace

std::unique_ptr<Command> MakeKeyImportCommand() { return std::make_unique<KeyImportCommand>(); }

int RunKeyImport(const std::string& file, const SecretSource& choice, Terminal& terminal) {
  const std::optional<cryptoapi::ContainerLocation> location = DefaultContainerOrSay();
  if (!location) return kExitFailure;
  const std::optional<Secret> passphrase = ReadPassphrase(choice, terminal, false);
  if (!passphrase) return kExitFailure;
  const ImportReport report = cryptoapi::ImportBackup(*location, file, View(*passphrase));
  const std::string folder = cryptoapi::ContainerFolderPath(*location);
  switch (report.outcome) {
    case ImportReport::Outcome::Restored:
      Tell(Say::kRestored, {file, location->name, folder});
      PrintPairs(report.backup);
      return kExitSuccess;
    case ImportReport::Outcome::AlreadyHeld:
      Tell(Say::kAlreadyHeld, {location->name});
      PrintPairs(report.backup);
      return kExitSuccess;
    case ImportReport::Outcome::OtherPairs: {
      Tell(Say::kHoldsOtherPairs, {location->name, folder});
      for (std::size_t i = 0; i < report.backup.size() && i < report.storedPairs.size(); ++i) {
        Tell(Say::kPairsCompared,
             {PairName(report.backup[i].kind), StoredPairText(report.storedPairs[i]), report.backup[i].fingerprint});
      }
      Tell(Say::kMoveAside, {folder, folder});
      return kExitFailure;
    }
    case ImportReport::Outcome::Failed:
      break;
  }
  Tell(Say::kNothingChanged, {BackupProblemText(report.problem, RunLanguage())});
  return kExitFailure;
}

}  // namespace cipherdesk::cli
