// `cipherdesk-cli key show [FILE]`: the key container's name, folder and
// both pairs' fingerprints; or a public key file's.

#include <cerrno>
#include <cstdio>

#include "cli/command.h"
#include "cli/commands/commands.h"
#include "cli/support/catalog.h"
#include "cli/support/console.h"
#include "cli/support/default_container.h"
#include "cli/support/escaped.h"
#include "cli/support/language.h"
#include "cli/support/pair_lines.h"
#include "cli/support/public_key_file.h"
#include "cli/support/standard_io.h"

namespace cipherdesk::cli {
namespace {

class KeyShowCommand final : public Command {
 public:
  std::string_view Name() const override { return "key show"; }

  CommandHelp Help() const override {
    return {CatalogId::kHelpKeyShowSummary,
            {},
            {{"cipherdesk-cli key show", {}}, {"cipherdesk-cli key show bob.pub", CatalogId::kHelpCommentCheckKey}},
            {CatalogId::kHelpFingerprintNote}};
  }

  void DeclareOptions(OptionList& options) override {
    options.OptionalPositional("FILE", CatalogId::kHelpShowFile, file_);
  }

  int Run() override { return RunKeyShow(file_); }

 private:
  // Stays without a value when no FILE is given, and that is what makes RunKeyShow describe the
  // container instead.
  std::optional<std::string> file_;
};

// A public key file as `key show` has the container: its name, then the key.
int ShowPublicKeyFile(const std::string& file) {
  const std::optional<cryptoapi::RsaPublicKey> key = ReadPublicKeyFile(file);
  if (!key) return kExitFailure;
  // The labels are padded to eleven columns, like those for the container below: "file" takes
  // seven spaces and "public" five. Only the file name comes from outside, so only it is escaped.
  const std::string text = "file       " + Escaped(file) + "\npublic     RSA " + std::to_string(key->Bits()) + "  " +
                           key->Fingerprint() + "\n";
  if (!WriteStandardOutput(text)) return kExitFailure;
  return kExitSuccess;
}

}  // namespace

std::unique_ptr<Command> MakeKeyShowCommand() { return std::make_unique<KeyShowCommand>(); }

// Reads and prints, in this order: the container, its two pairs, then the decrypt-only keys. The
// text is put together first and written in one go, so a failure to describe the pairs leaves no
// half of a listing behind.
int RunKeyShow(const std::optional<std::string>& file) {
  if (file) return ShowPublicKeyFile(*file);
  const std::optional<cryptoapi::ContainerLocation> location = DefaultContainerOrSay();
  if (!location) return kExitFailure;
  const std::string folder = cryptoapi::ContainerFolderPath(*location);
  // Only a missing container is answered here, with the folder where it would be. Any other result
  // goes on to DescribePairs, which gives the problem to print.
  if (cryptoapi::CheckContainer(*location) == NTE_BAD_KEYSET) {
    PrintMessage(CatalogId::kNoKeyContainerYet, {folder});
    return kExitFailure;
  }
  cryptoapi::BackupProblem problem;
  const std::optional<std::vector<cryptoapi::PairFacts>> pairs = cryptoapi::DescribePairs(*location, problem);
  if (!pairs) {
    PrintError(BackupProblemText(problem, RunLanguage()));
    return kExitFailure;
  }
  std::string text = "container  " + Escaped(location->name) + "\nfolder     " + Escaped(folder) + "\n";
  for (const cryptoapi::PairFacts& pair : *pairs) text += PairLine(pair) + "\n";
  // A failure here is held back, not returned at once: the pairs are known by now and are still
  // worth showing. `problem` keeps the reason until the text is out, so nothing in between may
  // reuse it.
  const std::optional<std::vector<cryptoapi::KeyFacts>> decryptOnly =
      cryptoapi::DescribeDecryptOnlyKeys(*location, problem);
  if (decryptOnly) {
    for (const cryptoapi::KeyFacts& key : *decryptOnly) text += DecryptOnlyLine(key) + "\n";
  }
  // The flush is part of the check, because fwrite may only have filled the buffer. The reason is
  // taken from errno, so no other call may come between the failure and the message.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    PrintMessage(CatalogId::kCannotWriteOutput, {Text(CatalogId::kStandardOutput, RunLanguage()), SystemReason(errno)});
    return kExitFailure;
  }
  // The listing above was printed without the decrypt-only keys, so the run has to end as a
  // failure, or a script would take it for complete.
  if (!decryptOnly) {
    PrintError(BackupProblemText(problem, RunLanguage()));
    return kExitFailure;
  }
  return kExitSuccess;
}

}  // namespace cipherdesk::cli
