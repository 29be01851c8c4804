#include "platform/cryptoapi/key_backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/cryptoapi/new_file_writer.h"
#include "platform/cryptoapi/openssl_backend.h"
#include "platform/cryptoapi/store_location.h"
#include "platform/kernel/fd_io.h"
#include "platform/kernel/file_checks.h"
#include "platform/kernel/unique_fd.h"

namespace cipherdesk::cryptoapi {
namespace {

constexpr PairKind kKinds[2] = {PairKind::Signature, PairKind::Exchange};
constexpr std::string_view kBegin = "-----BEGIN ENCRYPTED PRIVATE KEY-----";
constexpr std::string_view kEnd = "-----END ENCRYPTED PRIVATE KEY-----";
// Two blocks of 16384-bit keys are about 25 KiB; anything far larger is not
// a backup of ours.
constexpr std::size_t kMaxBackupBytes = 256 * 1024;

PairFacts FactsOf(PairKind kind, const RsaKeyPair& pair) {
  return PairFacts{kind, "RSA", pair.Bits(), pair.Fingerprint()};
}

using What = BackupProblem::What;

BackupProblem Problem(What what, std::string path = {}) {
  BackupProblem problem;
  problem.what = what;
  problem.path = std::move(path);
  return problem;
}

BackupProblem SystemProblem(What what, std::string path, int systemError) {
  BackupProblem problem = Problem(what, std::move(path));
  problem.systemError = systemError;
  return problem;
}

BackupProblem PairProblem(What what, std::string path, PairKind kind) {
  BackupProblem problem = Problem(what, std::move(path));
  problem.kind = kind;
  return problem;
}

// The whole file, or nullopt with `problem` set.
std::optional<std::string> ReadBackupFile(const std::string& path, BackupProblem& problem) {
  const kernel::UniqueFd file = kernel::OpenFile(path.c_str(), O_RDONLY | O_NOCTTY);
  if (!file.Valid()) {
    problem = SystemProblem(What::kCannotOpenBackup, path, errno);
    return std::nullopt;
  }
  // One byte more than the limit tells an over-long file.
  std::string content(kMaxBackupBytes + 1, '\0');
  const ssize_t got = kernel::ReadFull(file.Get(), content.data(), content.size());
  if (got < 0) {
    problem = SystemProblem(What::kCannotReadBackup, path, errno);
    return std::nullopt;
  }
  if (static_cast<std::size_t>(got) > kMaxBackupBytes) {
    problem = Problem(What::kBackupTooLarge, path);
    return std::nullopt;
  }
  content.resize(static_cast<std::size_t>(got));
  return content;
}

// The encrypted blocks in order, each from its BEGIN line to its END line.
std::vector<std::string_view> EncryptedBlocks(std::string_view text) {
  std::vector<std::string_view> blocks;
  std::size_t from = 0;
  while ((from = text.find(kBegin, from)) != std::string_view::npos) {
    const std::size_t end = text.find(kEnd, from);
    if (end == std::string_view::npos) {
      blocks.push_back(text.substr(from));  // cut short; fails to decode
      break;
    }
    blocks.push_back(text.substr(from, end + kEnd.size() - from));
    from = end + kEnd.size();
  }
  return blocks;
}

}  // namespace

std::optional<ContainerLocation> DefaultContainerLocation() {
  std::optional<std::string> dataHome = ResolveDataHome();
  std::optional<std::string> name = DefaultContainerName();
  if (!dataHome || !name || !IsSafeContainerName(*name)) return std::nullopt;
  return ContainerLocation{std::move(*dataHome), std::move(*name)};
}

bool CryptographyAvailable() { return Backend() != nullptr; }

const char* PairKindName(PairKind kind) { return kind == PairKind::Signature ? "signature" : "exchange"; }

BackupProblem StoreProblem(DWORD error, const ContainerLocation& location, PairKind kind) {
  BackupProblem problem = PairProblem(What::kStoreUnreadable, ContainerFolderPath(location), kind);
  problem.file = problem.path + "/" + PairFileName(kind);
  problem.storeError = error;
  if (error == NTE_FAIL || error == NTE_NO_MEMORY) problem.systemError = LastStoreSystemError();
  switch (error) {
    case NTE_BAD_KEYSET:
      problem.what = What::kNoContainer;
      break;
    case NTE_NO_KEY:
      problem.what = What::kPairMissing;
      break;
    case NTE_PERM:
      problem.what = What::kStoreRefused;
      break;
    case NTE_KEYSET_ENTRY_BAD:
      problem.what = What::kPairDamaged;
      break;
    case NTE_BAD_KEY:
      if (const std::optional<KeyRefusal> refusal = LastKeyRefusal()) {
        problem.what = What::kPairRefused;
        problem.refusal = *refusal;
      } else {
        problem.what = What::kPairUnused;
      }
      break;
    default:
      break;
  }
  return problem;
}

std::optional<std::vector<PairFacts>> DescribePairs(const ContainerLocation& location, BackupProblem& problem) {
  std::vector<PairFacts> facts;
  for (PairKind kind : kKinds) {
    Outcome<RsaKeyPair> pair = LoadPair(location, kind);
    if (!pair.ok()) {
      problem = StoreProblem(pair.error(), location, kind);
      return std::nullopt;
    }
    facts.push_back(FactsOf(kind, pair.value()));
  }
  return facts;
}

std::optional<std::vector<PairFacts>> ExportBackup(const ContainerLocation& location, std::string_view passphrase,
                                                   const std::string& path, BackupProblem& problem) {
  if (passphrase.empty()) {
    problem = Problem(What::kEmptyPassphrase);
    return std::nullopt;
  }
  std::vector<PairFacts> facts;
  std::string blocks;
  for (PairKind kind : kKinds) {
    Outcome<RsaKeyPair> pair = LoadPair(location, kind);
    if (!pair.ok()) {
      problem = StoreProblem(pair.error(), location, kind);
      return std::nullopt;
    }
    std::optional<std::string> pem = pair.value().ToEncryptedPem(passphrase);
    if (!pem) {
      problem = PairProblem(What::kCannotEncryptPair, {}, kind);
      return std::nullopt;
    }
    blocks += *pem;
    facts.push_back(FactsOf(kind, pair.value()));
  }
  std::string text = "# cipherdesk key backup of the key container '" + location.name + "'\n";
  text += "# The signature pair, then the exchange pair: each an encrypted PKCS #8 private key\n";
  text += "# (PBES2: PBKDF2-HMAC-SHA256, " + std::to_string(RsaKeyPair::kPassphraseIterations) +
          " iterations; AES-256-CBC), readable by `openssl pkey`.\n";
  text += "# Restore with `cipherdesk-cli key import FILE`.\n";
  for (const PairFacts& pair : facts) {
    text += std::string("# ") + PairKindName(pair.kind) + " RSA " + std::to_string(pair.bits) + " " +
            pair.fingerprint + "\n";
  }
  text += blocks;

  const int written = WriteNewFile(
      path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (written == EEXIST) {
    problem = Problem(What::kBackupExists, path);
    return std::nullopt;
  }
  if (written != 0) {
    problem = SystemProblem(What::kCannotWriteBackup, path, written);
    return std::nullopt;
  }
  return facts;
}

ImportReport ImportBackup(const ContainerLocation& location, const std::string& path, std::string_view passphrase) {
  ImportReport report;
  std::optional<std::string> text = ReadBackupFile(path, report.problem);
  if (!text) return report;
  const std::vector<std::string_view> blocks = EncryptedBlocks(*text);
  if (blocks.size() != 2) {
    report.problem = Problem(What::kWrongBlockCount, path);
    report.problem.count = blocks.size();
    return report;
  }
  std::optional<RsaKeyPair> pairs[2];
  for (int i = 0; i < 2; ++i) {
    UnusableKey unusable;
    KeyDerivationCost tooCostly;
    pairs[i] = RsaKeyPair::FromEncryptedPem(blocks[i], passphrase, &unusable, &tooCostly);
    if (!pairs[i]) {
      if (unusable.outOfMemory) {
        // Neither a wrong passphrase nor damage: the backup may be sound.
        report.problem = SystemProblem(What::kCannotReadBackup, path, ENOMEM);
        return report;
      }
      What what = What::kCannotDecryptPair;
      if (!unusable.algorithm.empty()) what = What::kBackupPairUnusable;
      if (tooCostly.kind != KeyDerivationCost::Kind::kNone) what = What::kBackupPairTooCostly;
      report.problem = PairProblem(what, path, kKinds[i]);
      report.problem.refusal.key = unusable;
      report.problem.derivation = tooCostly;
      return report;
    }
    report.backup.push_back(FactsOf(kKinds[i], *pairs[i]));
  }
  if (pairs[0]->SamePairAs(*pairs[1])) {
    report.problem = Problem(What::kSameKeyTwice, path);
    return report;
  }

  RestoreResult restored = RestorePairs(location, *pairs[0], *pairs[1]);
  if (restored.conflict) {
    report.outcome = ImportReport::Outcome::OtherPairs;
    for (int i = 0; i < 2; ++i) {
      if (restored.stored[i]) {
        report.storedPairs.push_back({restored.stored[i]->Fingerprint(), std::nullopt});
      } else if (restored.storedError[i] == NTE_NO_KEY) {
        report.storedPairs.push_back({});
      } else {
        report.storedPairs.push_back({{}, StoreProblem(restored.storedError[i], location, kKinds[i])});
      }
    }
    return report;
  }
  if (restored.error != 0) {
    report.problem = StoreProblem(restored.error, location, PairKind::Signature);
    return report;
  }
  report.restored[0] = restored.restored[0];
  report.restored[1] = restored.restored[1];
  report.outcome = restored.restored[0] || restored.restored[1] ? ImportReport::Outcome::Restored
                                                                : ImportReport::Outcome::AlreadyHeld;
  return report;
}

}  // namespace cipherdesk::cryptoapi
