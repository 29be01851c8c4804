#include "cli/key_commands.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "cli/language.h"
#include "cli/secret.h"
#include "crypto/cipher_procedures.h"
#include "platform/cryptoapi/foreign_key_import.h"
#include "platform/cryptoapi/key_backup.h"

namespace cipherdesk::cli {
namespace {

using cryptoapi::ContainerLocation;
using cryptoapi::ForeignKeyReport;
using cryptoapi::ImportReport;
using cryptoapi::KeyFacts;
using cryptoapi::PairFacts;
using cryptoapi::PairKind;

// "signature" and "exchange" in one column, as in `exchange   RSA 3072  SHA256:...`.
std::string PairLine(const PairFacts& pair) {
  std::string line = cryptoapi::PairKindName(pair.kind);
  line.resize(11, ' ');
  return line + pair.algorithm + " " + std::to_string(pair.bits) + "  " + pair.fingerprint;
}

// A decrypt-only key in the same columns: `imported   RSA 512  SHA256:...  decrypt only`.
std::string DecryptOnlyLine(const KeyFacts& key) {
  std::string line = "imported";
  line.resize(11, ' ');
  return line + key.algorithm + " " + std::to_string(key.bits) + "  " + key.fingerprint + "  " +
         Text(Say::kDecryptOnlyLine, RunLanguage());
}

void PrintPairs(const std::vector<PairFacts>& pairs, const std::vector<KeyFacts>& decryptOnly = {}) {
  for (const PairFacts& pair : pairs) {
    const std::string line = "  " + PairLine(pair) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  for (const KeyFacts& key : decryptOnly) {
    const std::string line = "  " + DecryptOnlyLine(key) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  std::fflush(stderr);
}

std::optional<ContainerLocation> DefaultContainerOrSay() {
  std::optional<ContainerLocation> location = cryptoapi::DefaultContainerLocation();
  if (!location) Tell(Say::kNoDataFolder);
  return location;
}

bool SameSecret(const Secret& a, const Secret& b) {
  return a.size() == b.size() && std::memcmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The passphrase from where the user chose, asked twice on the terminal
// when `confirm`; nullopt with `error` set when there is none.
std::optional<Secret> TakePassphrase(const PassphraseChoice& choice, Terminal& terminal, bool confirm,
                                     std::string& error, Say prompt) {
  if (choice.file) return ReadPasswordFile(*choice.file, error, SecretKind::kPassphrase);
  if (choice.fromStdin) return ReadPasswordStdin(error, SecretKind::kPassphrase);
  std::optional<Secret> passphrase = terminal.AskSecret(Text(prompt, RunLanguage()), SecretKind::kPassphrase, error);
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
std::optional<Secret> ReadPassphrase(const PassphraseChoice& choice, Terminal& terminal, bool confirm,
                                     Say prompt = Say::kPassphrasePrompt) {
  std::string error;
  std::optional<Secret> passphrase = TakePassphrase(choice, terminal, confirm, error, prompt);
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

int ReportBackupImport(const ImportReport& report, const std::string& file, const ContainerLocation& location) {
  const std::string folder = cryptoapi::ContainerFolderPath(location);
  switch (report.outcome) {
    case ImportReport::Outcome::Restored:
      Tell(Say::kRestored, {file, location.name, folder});
      PrintPairs(report.backup, report.decryptOnly);
      if (!report.decryptOnly.empty()) {
        Tell(Say::kDecryptOnlyRestored,
             {std::to_string(report.decryptOnly.size()), std::to_string(report.decryptOnlyAdded)});
      }
      return kExitSuccess;
    case ImportReport::Outcome::AlreadyHeld:
      Tell(Say::kAlreadyHeld, {location.name});
      PrintPairs(report.backup, report.decryptOnly);
      return kExitSuccess;
    case ImportReport::Outcome::OtherPairs: {
      Tell(Say::kHoldsOtherPairs, {location.name, folder});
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

int ReportForeignKeyImport(const ForeignKeyReport& report, const std::string& file,
                           const ContainerLocation& location) {
  switch (report.outcome) {
    case ForeignKeyReport::Outcome::kAdded:
      Tell(Say::kKeyImported, {report.key.algorithm + " " + std::to_string(report.key.bits), file, location.name});
      PrintPairs({}, {report.key});
      if (report.key.bits < cryptoapi::RsaKeyPair::kMinBits) {
        Tell(Say::kWeakImportedKey, {std::to_string(report.key.bits)});
      }
      return kExitSuccess;
    case ForeignKeyReport::Outcome::kAlreadyHeld:
      if (report.heldAsPair) {
        Tell(Say::kKeyIsOwnPair, {file, location.name});
      } else {
        Tell(Say::kKeyAlreadyKept, {location.name, file});
      }
      return kExitSuccess;
    case ForeignKeyReport::Outcome::kFailed:
      break;
  }
  // A passphrase that could not be had was reported where it was asked for.
  if (report.problem.what != cryptoapi::BackupProblem::What::kNoPassphrase) {
    Tell(Say::kNothingChanged, {BackupProblemText(report.problem, RunLanguage())});
  }
  return kExitFailure;
}

}  // namespace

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
  const std::optional<std::vector<KeyFacts>> decryptOnly = cryptoapi::DescribeDecryptOnlyKeys(*location, problem);
  if (decryptOnly) {
    for (const KeyFacts& key : *decryptOnly) text += DecryptOnlyLine(key) + "\n";
  }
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
  std::vector<KeyFacts> decryptOnly;
  const std::optional<std::vector<PairFacts>> pairs =
      cryptoapi::ExportBackup(*location, View(*passphrase), out, problem, &decryptOnly);
  if (!pairs) {
    PrintError(BackupProblemText(problem, RunLanguage()));
    return kExitFailure;
  }
  Tell(Say::kBackedUp, {location->name, out});
  PrintPairs(*pairs, decryptOnly);
  return kExitSuccess;
}

int RunKeyImport(const std::string& file, const PassphraseChoice& choice, Terminal& terminal) {
  const std::optional<ContainerLocation> location = DefaultContainerOrSay();
  if (!location) return kExitFailure;
  cryptoapi::BackupProblem problem;
  const std::optional<cryptoapi::SecretBytes> content = cryptoapi::ReadImportFile(file, problem);
  if (!content) {
    Tell(Say::kNothingChanged, {BackupProblemText(problem, RunLanguage())});
    return kExitFailure;
  }
  const std::string_view text(reinterpret_cast<const char*>(content->data()), content->size());
  if (cryptoapi::LooksLikeBackup(text)) {
    const std::optional<Secret> passphrase = ReadPassphrase(choice, terminal, false);
    if (!passphrase) return kExitFailure;
    return ReportBackupImport(cryptoapi::ImportBackupText(*location, file, text, View(*passphrase)), file, *location);
  }
  // One key from elsewhere; a passphrase is asked for only if it is protected.
  const cryptoapi::PassphraseSource passphrase = [&]() -> std::optional<cryptoapi::SecretBytes> {
    const std::optional<Secret> secret = ReadPassphrase(choice, terminal, false, Say::kKeyPassphrasePrompt);
    if (!secret) return std::nullopt;
    return cryptoapi::SecretBytes(secret->c_str(), secret->c_str() + secret->size());
  };
  return ReportForeignKeyImport(cryptoapi::ImportForeignKey(*location, file, *content, passphrase), file,
                                *location);
}

KeyNotes::KeyNotes(bool alwaysHint, bool quiet)
    : alwaysHint_(alwaysHint), quiet_(quiet), readyBefore_(KeyContainerReady()) {
  cryptoapi::ClearKeyRefusal();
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
  if (quiet_ || (!alwaysHint_ && readyBefore_)) return;
  if (!KeyContainerReady()) return;
  const std::optional<ContainerLocation> location = cryptoapi::DefaultContainerLocation();
  if (!location) return;
  Tell(Say::kKeyContainerBackup, {cryptoapi::ContainerFolderPath(*location)});
}

}  // namespace cipherdesk::cli
