// `cipherdesk-cli key export --out FILE`: both key pairs, encrypted under a
// passphrase, into a new file.

#include <sys/stat.h>

#include "cli/catalog.h"
#include "cli/console.h"
#include "cli/key_steps.h"
#include "cli/language.h"

namespace cipherdesk::cli {
namespace {

class KeyExportCommand final : public Command {
 public:
  std::string_view Name() const override { return "key export"; }

  CommandHelp Help() const override {
    return {"Write both key pairs, encrypted under a passphrase, to a new file (never replaced)", "", {}, {}};
  }

  void DeclareOptions(OptionList& options) override {
    options.RequiredValue("--out", "FILE", "The backup file to create", out_);
    DeclarePassphraseOptions(options, passphrase_);
  }

  int Run() override { return RunKeyExport(out_, passphrase_, ControllingTerminal()); }

 private:
  std::string out_;
  SecretSource passphrase_;
};

}  // namespace

std::unique_ptr<Command> MakeKeyExportCommand() { return std::make_unique<KeyExportCommand>(); }

int RunKeyExport(const std::string& out, const SecretSource& choice, Terminal& terminal) {
  const std::optional<cryptoapi::ContainerLocation> location = DefaultContainerOrSay();
  if (!location) return kExitFailure;
  cryptoapi::BackupProblem problem;
  // Before asking anything: a passphrase typed twice for nothing helps no one.
  if (!cryptoapi::DescribePairs(*location, problem)) {
    PrintError(BackupProblemText(problem, RunLanguage()));
    return kExitFailure;
  }
  struct stat status {};
  if (::lstat(out.c_str(), &status) == 0) {
    // Checked again, safely, when the file is linked into place.
    Tell(Say::kBackupExists, {out});
    return kExitFailure;
  }
  const std::optional<Secret> passphrase = ReadPassphrase(choice, terminal, true);
  if (!passphrase) return kExitFailure;
  std::vector<cryptoapi::KeyFacts> decryptOnly;
  const std::optional<std::vector<cryptoapi::PairFacts>> pairs =
      cryptoapi::ExportBackup(*location, View(*passphrase), out, problem, &decryptOnly);
  if (!pairs) {
    PrintError(BackupProblemText(problem, RunLanguage()));
    return kExitFailure;
  }
  Tell(Say::kBackedUp, {location->name, out});
  PrintPairs(*pairs, decryptOnly);
  return kExitSuccess;
}

}  // namespace cipherdesk::cli
