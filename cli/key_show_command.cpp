// `cipherdesk-cli key show`: the key container's name, folder and both
// pairs' fingerprints.

#include <cerrno>
#include <cstdio>

#include "cli/catalog.h"
#include "cli/console.h"
#include "cli/key_steps.h"
#include "cli/language.h"

namespace cipherdesk::cli {
namespace {

// Keeps no state of its own: Run() hands over to RunKeyShow(), which the `key` subcommand on the
// command line parser calls as well, so both print the same.
class KeyShowCommand final : public Command {
 public:
  std::string_view Name() const override { return "key show"; }

  CommandHelp Help() const override {
    return {"Print your key container's name, folder and both pairs' fingerprints", "", {}, {}};
  }

  void DeclareOptions(OptionList& /*options*/) override {}

  int Run() override { return RunKeyShow(); }
};

}  // namespace

std::unique_ptr<Command> MakeKeyShowCommand() { return std::make_unique<KeyShowCommand>(); }

// Collects the whole report in `text` before writing any of it, so a container whose pairs cannot
// be described leaves standard output empty.
int RunKeyShow() {
  const std::optional<cryptoapi::ContainerLocation> location = DefaultContainerOrSay();
  if (!location) return kExitFailure;
  const std::string folder = cryptoapi::ContainerFolderPath(*location);
  // Only a missing container is answered here; other results go on to DescribePairs, which reports
  // through `problem`.
  if (cryptoapi::CheckContainer(*location) == NTE_BAD_KEYSET) {
    Tell(Say::kNoKeyContainerYet, {folder});
    return kExitFailure;
  }
  cryptoapi::BackupProblem problem;
  const std::optional<std::vector<cryptoapi::PairFacts>> pairs = cryptoapi::DescribePairs(*location, problem);
  if (!pairs) {
    PrintError(BackupProblemText(problem, RunLanguage()));
    return kExitFailure;
  }
  std::string text = "container  " + location->name + "\nfolder     " + folder + "\n";
  for (const cryptoapi::PairFacts& pair : *pairs) text += PairLine(pair) + "\n";
  // A failure here does not return at once: the pairs already found are still printed, and the
  // error and failing status follow after the write.
  const std::optional<std::vector<cryptoapi::KeyFacts>> decryptOnly =
      cryptoapi::DescribeDecryptOnlyKeys(*location, problem);
  if (decryptOnly) {
    for (const cryptoapi::KeyFacts& key : *decryptOnly) text += DecryptOnlyLine(key) + "\n";
  }
  // The flush is part of the check, because stdout is buffered and a full disk may show up only
  // then.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    Tell(Say::kCannotWriteOutput, {Text(Say::kStandardOutput, RunLanguage()), SystemReason(errno)});
    return kExitFailure;
  }
  if (!decryptOnly) {
    PrintError(BackupProblemText(problem, RunLanguage()));
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace cipherdesk::cli
