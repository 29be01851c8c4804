#include "cli/key_commands.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "cli/secret.h"
#include "crypto/cipher_procedures.h"
#include "platform/cryptoapi/key_backup.h"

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
  std::optional<ContainerLocation> location = cryptoapi::DefaultContainerLocation();
  if (!location) PrintError("cannot find your data folder: neither XDG_DATA_HOME nor HOME is an absolute path");
  return location;
}

bool SameSecret(const Secret& a, const Secret& b) {
  return a.size() == b.size() && std::memcmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The passphrase from where the user chose, asked twice on the terminal
// when `confirm`; nullopt with `error` set when there is none.
std::optional<Secret> TakePassphrase(const PassphraseChoice& choice, Terminal& terminal, bool confirm,
                                     std::string& error) {
  if (choice.file) return ReadPasswordFile(*choice.file, error);
  if (choice.fromStdin) return ReadPasswordStdin(error);
  std::optional<Secret> passphrase = terminal.AskSecret("Passphrase for the key backup: ", error);
  if (!passphrase) {
    error += " (give --passphrase-file or --passphrase-stdin instead)";
    return std::nullopt;
  }
  if (!confirm || passphrase->size() == 0) return passphrase;
  const std::optional<Secret> again = terminal.AskSecret("The same passphrase again: ", error);
  if (!again) return std::nullopt;
  if (!SameSecret(*passphrase, *again)) {
    error = "the two passphrases differ";
    return std::nullopt;
  }
  return passphrase;
}

// The same, after saying why there is none; an empty one is refused.
std::optional<Secret> ReadPassphrase(const PassphraseChoice& choice, Terminal& terminal, bool confirm) {
  std::string error;
  std::optional<Secret> passphrase = TakePassphrase(choice, terminal, confirm, error);
  if (passphrase && passphrase->size() == 0) {
    PrintError("an empty passphrase is refused: it would leave the key backup unprotected");
    return std::nullopt;
  }
  if (!passphrase) PrintError(error);
  return passphrase;
}

std::string_view View(const Secret& secret) { return {secret.c_str(), secret.size()}; }

}  // namespace

int RunKeyShow() {
  const std::optional<ContainerLocation> location = DefaultContainerOrSay();
  if (!location) return kExitFailure;
  const std::string folder = cryptoapi::ContainerFolderPath(*location);
  if (cryptoapi::CheckContainer(*location) == NTE_BAD_KEYSET) {
    PrintError("you have no key container yet (it would be '" + folder + "'); `cipherdesk-cli init` creates one");
    return kExitFailure;
  }
  std::string error;
  const std::optional<std::vector<PairFacts>> pairs = cryptoapi::DescribePairs(*location, error);
  if (!pairs) {
    PrintError(error);
    return kExitFailure;
  }
  std::string text = "container  " + location->name + "\nfolder     " + folder + "\n";
  for (const PairFacts& pair : *pairs) text += PairLine(pair) + "\n";
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    PrintError(std::string("cannot write standard output: ") + std::strerror(errno));
    return kExitFailure;
  }
  return kExitSuccess;
}

int RunKeyExport(const std::string& out, const PassphraseChoice& choice, Terminal& terminal) {
  const std::optional<ContainerLocation> location = DefaultContainerOrSay();
  if (!location) return kExitFailure;
  std::string error;
  // Before asking anything: a passphrase typed twice for nothing helps no one.
  if (!cryptoapi::DescribePairs(*location, error)) {
    PrintError(error);
    return kExitFailure;
  }
  struct stat status {};
  if (::lstat(out.c_str(), &status) == 0) {
    // Checked again, safely, when the file is linked into place.
    PrintError("'" + out + "' already exists; a key backup never replaces a file");
    return kExitFailure;
  }
  const std::optional<Secret> passphrase = ReadPassphrase(choice, terminal, true);
  if (!passphrase) return kExitFailure;
  const std::optional<std::vector<PairFacts>> pairs =
      cryptoapi::ExportBackup(*location, View(*passphrase), out, error);
  if (!pairs) {
    PrintError(error);
    return kExitFailure;
  }
  PrintError("backed up both key pairs of the key container '" + location->name + "' to '" + out + "':");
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
      PrintError("restored from '" + file + "' into the key container '" + location->name + "' (" + folder + "):");
      PrintPairs(report.backup);
      return kExitSuccess;
    case ImportReport::Outcome::AlreadyHeld:
      PrintError("the key container '" + location->name + "' already holds exactly these pairs; nothing changed:");
      PrintPairs(report.backup);
      return kExitSuccess;
    case ImportReport::Outcome::OtherPairs: {
      PrintError("the key container '" + location->name + "' (" + folder +
                 ") holds other key pairs, and a stored pair is never replaced; nothing changed");
      for (std::size_t i = 0; i < report.backup.size() && i < report.storedPairs.size(); ++i) {
        PrintError(std::string(cryptoapi::PairKindName(report.backup[i].kind)) + " pair in the container: " +
                   report.storedPairs[i] + "; in the backup: " + report.backup[i].fingerprint);
      }
      PrintError("to keep both, move the existing folder aside first (mv '" + folder + "' '" + folder +
                 ".old'), then import again");
      return kExitFailure;
    }
    case ImportReport::Outcome::Failed:
      break;
  }
  PrintError(report.error + "; nothing changed");
  return kExitFailure;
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
  const std::string refusal = cryptoapi::LastKeyRefusal();
  if (!refusal.empty()) PrintError(refusal);
  if (quiet_ || (!alwaysHint_ && readyBefore_)) return;
  if (!KeyContainerReady()) return;
  const std::optional<ContainerLocation> location = cryptoapi::DefaultContainerLocation();
  if (!location) return;
  Tell(Say::kKeyContainerBackup, {cryptoapi::ContainerFolderPath(*location)});
}

}  // namespace cipherdesk::cli
