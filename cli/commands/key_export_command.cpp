// `cipherdesk-cli key export --out FILE`: both key pairs, encrypted under a
// passphrase, into a new file; with --public, the exchange pair's public key,
// for others to encrypt for you.

#include <sys/stat.h>

#include <cerrno>
#include <span>

#include "cli/command.h"
#include "cli/commands/commands.h"
#include "cli/support/catalog.h"
#include "cli/support/console.h"
#include "cli/support/default_container.h"
#include "cli/support/key_notes.h"
#include "cli/support/language.h"
#include "cli/support/output_policy.h"
#include "cli/support/pair_lines.h"
#include "cli/support/passphrase.h"
#include "cli/support/public_key_file.h"
#include "cli/support/secret.h"
#include "cli/support/shared_options.h"
#include "cli/support/standard_io.h"
#include "cli/support/terminal.h"
#include "platform/keys/key_store.h"
#include "platform/keys/new_file_writer.h"
#include "platform/keys/rsa_public_key.h"

namespace cipherdesk::cli {
namespace {

// Holds the parsed options and picks one of two exports in Run. The work is in the free functions
// below, which take plain values and do not depend on the option parsing.
class KeyExportCommand final : public Command {
 public:
  std::string_view Name() const override { return "key export"; }

  CommandHelp Help() const override {
    return {CatalogId::kHelpKeyExportSummary,
            {},
            {{"cipherdesk-cli key export --out keys.backup", CatalogId::kHelpCommentAsksTwice},
             {"cipherdesk-cli key export --out keys.backup --passphrase-file pass", {}},
             {"cipherdesk-cli key export --public --out alice.pub", CatalogId::kHelpCommentForOthers}},
            {CatalogId::kHelpBackupNote, CatalogId::kHelpPublicNote}};
  }

  void DeclareOptions(OptionList& options) override {
    options.RequiredValue("--out", "FILE", CatalogId::kHelpOut, out_);
    DeclarePassphraseOptions(options, passphrase_);
    // The public export never reads a passphrase, so an option that names a source for one is
    // refused beside this flag instead of being ignored.
    options.Flag("--public", CatalogId::kHelpPublic, public_)
        .Excluding("--passphrase-file")
        .Excluding("--passphrase-stdin");
  }

  int Run() override {
    // The controlling terminal is asked for only on the backup path, the one that may have to
    // prompt.
    return public_ ? RunKeyExportPublic(out_) : RunKeyExport(out_, passphrase_, ControllingTerminal());
  }

 private:
  std::string out_;
  SecretSource passphrase_;
  bool public_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeKeyExportCommand() { return std::make_unique<KeyExportCommand>(); }

int RunKeyExportPublic(const std::string& out) {
  const std::optional<cryptoapi::ContainerLocation> location = DefaultContainerOrSay();
  if (!location) return kExitFailure;
  cryptoapi::BackupProblem problem;
  // The described pairs are dropped; the call is made for its verdict. It gives a precise problem
  // to print, where the load below can only end in the general message about a damaged pair.
  if (!cryptoapi::DescribePairs(*location, problem)) {
    PrintError(BackupProblemText(problem, RunLanguage()));
    return kExitFailure;
  }
  const cryptoapi::Outcome<cryptoapi::RsaKeyPair> pair = cryptoapi::LoadPair(*location, cryptoapi::PairKind::Exchange);
  const std::optional<cryptoapi::RsaPublicKey> key =
      pair.ok() ? cryptoapi::RsaPublicKey::FromDer(pair.value().PublicKeyDer()) : std::nullopt;
  // Empty in two cases, a pair that did not load and a public key that did not parse from its DER
  // form. Both end in the same message, which names the file to look at.
  if (!key) {
    PrintMessage(CatalogId::kPairDamaged, {cryptoapi::ContainerFolderPath(*location) + "/exchange.pem"});
    return kExitFailure;
  }
  // Built once, so a pipe and a file receive the same text.
  const std::string text = PublicKeyFileText(*key, location->name);
  // No secret in it: `-` hands it to a pipe, as age-keygen -y does.
  if (IsStandardStream(out)) {
    if (!WriteStandardOutput(text)) return kExitFailure;
    PrintMessage(CatalogId::kPublicKeyExported,
                 {location->name, Shown(CatalogId::kStandardOutput), key->Fingerprint()});
    return kExitSuccess;
  }
  // Returns 0 or an error number instead of setting errno. EEXIST is split off below because a
  // file that is already there calls for its own message: the export writes new files only.
  const int error =
      cryptoapi::WriteNewFile(out, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (error == EEXIST) {
    PrintMessage(CatalogId::kPublicKeyExists, {out});
    return kExitFailure;
  }
  if (error != 0) {
    PrintMessage(CatalogId::kCannotWritePublicKey, {out, SystemReason(error)});
    return kExitFailure;
  }
  PrintMessage(CatalogId::kPublicKeyExported, {location->name, out, key->Fingerprint()});
  return kExitSuccess;
}

// The order matters: container, pairs and target name are checked first, then the passphrase is
// read, and only then is anything written. Each step that fails returns before the next one
// starts.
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
  // lstat does not follow links, so a symbolic link counts as a taken name even when it points
  // nowhere. Any failure of lstat lets the run go on, not only a missing file; a folder that
  // cannot be reached is left for ExportBackup to report.
  if (::lstat(out.c_str(), &status) == 0) {
    // Checked again, safely, when the file is linked into place.
    PrintMessage(CatalogId::kBackupExists, {out});
    return kExitFailure;
  }
  // The last argument is true here and false in the import: a new passphrase is asked for twice,
  // because a slip in typing would leave a backup that no one can open.
  const std::optional<Secret> passphrase = ReadPassphrase(choice, terminal, true);
  if (!passphrase) return kExitFailure;
  std::vector<cryptoapi::KeyFacts> decryptOnly;
  // Gives back the facts of the pairs and fills `decryptOnly` on the side, so the list printed at
  // the end comes from the export itself and not from a second look at the container.
  const std::optional<std::vector<cryptoapi::PairFacts>> pairs =
      cryptoapi::ExportBackup(*location, View(*passphrase), out, problem, &decryptOnly);
  if (!pairs) {
    PrintError(BackupProblemText(problem, RunLanguage()));
    return kExitFailure;
  }
  PrintMessage(CatalogId::kBackedUp, {location->name, out});
  PrintPairs(*pairs, decryptOnly);
  return kExitSuccess;
}

}  // namespace cipherdesk::cli
