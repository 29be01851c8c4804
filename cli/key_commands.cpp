#include "cli/key_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "cli/language.h"
#include "cli/secret.h"
#include "crypto/cipher_procedures.h"
#include "platform/cryptoapi/key_backup.h"
#include "platform/cryptoapi/new_file_writer.h"
#include "platform/cryptoapi/store_location.h"

namespace cipherdesk::cli {
namespace {

using cryptoapi::ContainerLocation;
using cryptoapi::ImportReport;
using cryptoapi::PairFacts;
using cryptoapi::PairKind;

// "signature" and "exchange" in one column, as in `exchange   RSA 3072  SHA256:...`.
std::string PairLine(const PairFacts& pair) {
  std::string line = cryptoapi::PairKindName(pair.kind);
  line.resize(11, ' ');
  return line + pair.algorithm + " " + std::to_string(pair.bits) + "  " + pair.fingerprint;
}

void PrintPairs(const std::vector<PairFacts>& pairs) {
  for (const PairFacts& pair : pairs) {
    const std::string line = "  " + PairLine(pair) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  std::fflush(stderr);
}

std::optional<ContainerLocation> DefaultContainerOrSay() {
  if (!KeyWorkPossible()) return std::nullopt;
  std::optional<ContainerLocation> location = cryptoapi::DefaultContainerLocation();
  if (!location) Tell(Say::kNoDataFolder);
  return location;
}

// A file the run wrote whose folder could not be synced: written, with a
// warning. A bare name is a pair file of the container in `folder`.
void WarnOfUnsyncedFolder(const std::string& folder) {
  const std::optional<cryptoapi::UnsyncedFolder> unsynced = cryptoapi::TakeUnsyncedFolder();
  if (!unsynced) return;
  const std::string file = unsynced->file.find('/') == std::string::npos ? folder + "/" + unsynced->file : unsynced->file;
  Tell(Say::kFolderNotSynced, {file, SystemReason(unsynced->error)});
}

bool SameSecret(const Secret& a, const Secret& b) {
  return a.size() == b.size() && std::memcmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The passphrase from where the user chose, asked twice on the terminal
// when `confirm`; nullopt with `error` set when there is none.
std::optional<Secret> TakePassphrase(const PassphraseChoice& choice, Terminal& terminal, bool confirm,
                                     std::string& error) {
  if (choice.file) return ReadPasswordFile(*choice.file, error, SecretKind::kPassphrase);
  if (choice.fromStdin) return ReadPasswordStdin(error, SecretKind::kPassphrase);
  std::optional<Secret> passphrase =
      terminal.AskSecret(Text(Say::kPassphrasePrompt, RunLanguage()), SecretKind::kPassphrase, error);
  if (!passphrase) {
    error = Text(Say::kPassphraseOptionsHint, RunLanguage(), {error});
    return std::nullopt;
  }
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

// The same, after saying why there is none; an empty one is refused.
std::optional<Secret> ReadPassphrase(const PassphraseChoice& choice, Terminal& terminal, bool confirm) {
  std::string error;
  std::optional<Secret> passphrase = TakePassphrase(choice, terminal, confirm, error);
  if (passphrase && passphrase->size() == 0) {
    Tell(Say::kEmptyPassphrase);
    return std::nullopt;
  }
  if (!passphrase) PrintError(error);
  return passphrase;
}

// "signature" or "exchange" in the run's language.
std::string PairName(PairKind kind) {
  return Text(kind == PairKind::Signature ? Say::kSignaturePairName : Say::kExchangePairName, RunLanguage());
}

// A pair the container holds, as an import compared it.
std::string StoredPairText(const cryptoapi::StoredPair& pair) {
  if (pair.problem) return BackupProblemText(*pair.problem, RunLanguage());
  return pair.fingerprint.empty() ? Text(Say::kNoPair, RunLanguage()) : pair.fingerprint;
}

std::string_view View(const Secret& secret) { return {secret.c_str(), secret.size()}; }

}  // namespace

bool KeyWorkPossible() {
  if (!cryptoapi::CryptographyAvailable()) {
    Tell(Say::kNoCryptography);
    return false;
  }
  if (!cryptoapi::DefaultContainerName()) {
    Tell(Say::kNoLoginName, {std::to_string(::geteuid())});
    return false;
  }
  return true;
}

int RunKeyShow() {
  const std::optional<ContainerLocation> location = DefaultContainerOrSay();
  if (!location) return kExitFailure;
  const std::string folder = cryptoapi::ContainerFolderPath(*location);
  if (cryptoapi::CheckContainer(*location) == NTE_BAD_KEYSET) {
    Tell(Say::kNoKeyContainerYet, {folder});
    return kExitFailure;
  }
  cryptoapi::BackupProblem problem;
  const std::optional<std::vector<PairFacts>> pairs = cryptoapi::DescribePairs(*location, problem);
  if (!pairs) {
    PrintError(BackupProblemText(problem, RunLanguage()));
    return kExitFailure;
  }
  std::string text = "container  " + location->name + "\nfolder     " + folder + "\n";
  for (const PairFacts& pair : *pairs) text += PairLine(pair) + "\n";
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    Tell(Say::kCannotWriteOutput, {Text(Say::kStandardOutput, RunLanguage()), SystemReason(errno)});
    return kExitFailure;
  }
  return kExitSuccess;
}

int RunKeyExport(const std::string& out, const PassphraseChoice& choice, Terminal& terminal) {
  const std::optional<ContainerLocation> location = DefaultContainerOrSay();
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
  const std::optional<std::vector<PairFacts>> pairs =
      cryptoapi::ExportBackup(*location, View(*passphrase), out, problem);
  if (!pairs) {
    PrintError(BackupProblemText(problem, RunLanguage()));
    return kExitFailure;
  }
  Tell(Say::kBackedUp, {location->name, out});
  WarnOfUnsyncedFolder(cryptoapi::ContainerFolderPath(*location));
  PrintPairs(*pairs);
  return kExitSuccess;
}

int RunKeyImport(const std::string& file, const PassphraseChoice& choice, Terminal& terminal) {
  const std::optional<ContainerLocation> location = DefaultContainerOrSay();
  if (!location) return kExitFailure;
  const std::optional<Secret> passphrase = ReadPassphrase(choice, terminal, false);
  if (!passphrase) return kExitFailure;
  const ImportReport report = cryptoapi::ImportBackup(*location, file, View(*passphrase));
  const std::string folder = cryptoapi::ContainerFolderPath(*location);
  switch (report.outcome) {
    case ImportReport::Outcome::Restored:
      Tell(Say::kRestored, {file, location->name, folder});
      WarnOfUnsyncedFolder(folder);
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

KeyNotes::KeyNotes(bool alwaysHint, bool quiet)
    : alwaysHint_(alwaysHint), quiet_(quiet), readyBefore_(KeyContainerReady()) {
  cryptoapi::ClearKeyRefusal();
  (void)cryptoapi::TakeUnsyncedFolder();
}

KeyNotes::~KeyNotes() {
  try {
    Print();
  } catch (...) {
    // Only notes: the command's outcome stands as it is.
  }
}

void KeyNotes::Print() const {
  if (const std::optional<cryptoapi::KeyRefusal> refusal = cryptoapi::LastKeyRefusal()) {
    PrintError(KeyRefusalText(*refusal, RunLanguage()));
  }
  if (const std::optional<ContainerLocation> location = cryptoapi::DefaultContainerLocation()) {
    WarnOfUnsyncedFolder(cryptoapi::ContainerFolderPath(*location));
  }
  if (quiet_ || (!alwaysHint_ && readyBefore_)) return;
  if (!KeyContainerReady()) return;
  const std::optional<ContainerLocation> location = cryptoapi::DefaultContainerLocation();
  if (!location) return;
  Tell(Say::kKeyContainerBackup, {cryptoapi::ContainerFolderPath(*location)});
}

}  // namespace cipherdesk::cli
