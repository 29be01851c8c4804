#include "platform/keys/key_backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/kernel/fd_io.h"
#include "platform/kernel/file_checks.h"
#include "platform/kernel/path_walk.h"
#include "platform/kernel/unique_fd.h"
#include "platform/keys/derivation_cost_check.h"
#include "platform/keys/new_file_writer.h"
#include "platform/keys/openssl_backend.h"
#include "platform/keys/store_location.h"

namespace cipherdesk::cryptoapi {
namespace {

constexpr PairKind kKinds[2] = {PairKind::Signature, PairKind::Exchange};
constexpr std::string_view kBegin = "-----BEGIN ENCRYPTED PRIVATE KEY-----";
constexpr std::string_view kEnd = "-----END ENCRYPTED PRIVATE KEY-----";
constexpr std::string_view kBackupFirstLine = "# cipherdesk key backup";
// Two blocks of 16384-bit keys are about 25 KiB, and a decrypt-only key of
// the platform's well under 2 KiB; anything far larger is not a backup of
// ours, nor a single key.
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

std::string_view AsText(const SecretBytes& content) {
  return {reinterpret_cast<const char*>(content.data()), content.size()};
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

KeyFacts FactsOf(const RsaKeyPair& key) { return KeyFacts{"RSA", key.Bits(), key.Fingerprint()}; }

namespace {

// Every decrypt-only key, or nullopt with `problem` set. A file among them
// that holds no usable key is a problem, not skipped: a listing or a backup
// that quietly left a key out would be found wanting too late.
std::optional<std::vector<DecryptOnlyKey>> AllDecryptOnlyKeys(const ContainerLocation& location,
                                                              BackupProblem& problem) {
  Outcome<DecryptOnlyKeys> kept = LoadDecryptOnlyKeys(location);
  if (!kept.ok()) {
    problem = StoreProblem(kept.error(), location, PairKind::Exchange);
    return std::nullopt;
  }
  if (!kept.value().unreadable.empty()) {
    problem = Problem(What::kDecryptOnlyUnreadable);
    problem.file = kept.value().unreadable.front();
    return std::nullopt;
  }
  return std::move(kept.value().keys);
}

}  // namespace

std::optional<std::vector<KeyFacts>> DescribeDecryptOnlyKeys(const ContainerLocation& location,
                                                             BackupProblem& problem) {
  const std::optional<std::vector<DecryptOnlyKey>> kept = AllDecryptOnlyKeys(location, problem);
  if (!kept) return std::nullopt;
  std::vector<KeyFacts> facts;
  for (const DecryptOnlyKey& key : *kept) facts.push_back(FactsOf(key.key));
  return facts;
}

std::optional<std::vector<PairFacts>> ExportBackup(const ContainerLocation& location, std::string_view passphrase,
                                                   const std::string& path, BackupProblem& problem,
                                                   std::vector<KeyFacts>* decryptOnly) {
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
  const std::optional<std::vector<DecryptOnlyKey>> kept = AllDecryptOnlyKeys(location, problem);
  if (!kept) return std::nullopt;
  std::vector<KeyFacts> keptFacts;
  for (const DecryptOnlyKey& key : *kept) {
    std::optional<std::string> pem = key.key.ToEncryptedPem(passphrase);
    if (!pem) {
      problem = PairProblem(What::kCannotEncryptPair, {}, PairKind::Exchange);
      return std::nullopt;
    }
    blocks += *pem;
    keptFacts.push_back(FactsOf(key.key));
  }
  std::string text = std::string(kBackupFirstLine) + " of the key container '" + location.name + "'\n";
  text += keptFacts.empty()
              ? "# The signature pair, then the exchange pair: each an encrypted PKCS #8 private key\n"
              : "# The signature pair, the exchange pair, then the decrypt-only keys: each an encrypted PKCS #8\n"
                "# private key\n";
  text += "# (PBES2: PBKDF2-HMAC-SHA256, " + std::to_string(RsaKeyPair::kPassphraseIterations) +
          " iterations; AES-256-CBC), readable by `openssl pkey`.\n";
  text += "# Restore with `cipherdesk-cli key import FILE`.\n";
  for (const PairFacts& pair : facts) {
    text += std::string("# ") + PairKindName(pair.kind) + " RSA " + std::to_string(pair.bits) + " " + pair.fingerprint +
            "\n";
  }
  for (const KeyFacts& key : keptFacts) {
    text += "# decrypt-only RSA " + std::to_string(key.bits) + " " + key.fingerprint + "\n";
  }
  text += blocks;

  const int written = WriteNewFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (written == EEXIST) {
    problem = Problem(What::kBackupExists, path);
    return std::nullopt;
  }
  if (written != 0) {
    problem = SystemProblem(What::kCannotWriteBackup, path, written);
    return std::nullopt;
  }
  if (decryptOnly != nullptr) *decryptOnly = std::move(keptFacts);
  return facts;
}

bool LooksLikeBackup(std::string_view text) {
  return text.starts_with(kBackupFirstLine) || EncryptedBlocks(text).size() > 1;
}

std::optional<SecretBytes> ReadImportFile(const std::string& path, BackupProblem& problem) {
  const kernel::UniqueFd file = kernel::OpenWalked(path, O_RDONLY | O_NOCTTY);
  if (!file.Valid()) {
    problem = SystemProblem(What::kCannotOpenBackup, path, errno);
    return std::nullopt;
  }
  // One byte more than the limit tells an over-long file.
  SecretBytes content(kMaxBackupBytes + 1);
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

ImportReport ImportBackup(const ContainerLocation& location, const std::string& path, std::string_view passphrase) {
  ImportReport report;
  std::optional<SecretBytes> content = ReadImportFile(path, report.problem);
  if (!content) return report;
  return ImportBackupText(location, path, AsText(*content), passphrase);
}

namespace {

// A problem with block `index` of a backup: one of the pairs, or a
// decrypt-only key (its place counted from 1).
BackupProblem BlockProblem(What what, const std::string& path, std::size_t index) {
  BackupProblem problem = PairProblem(what, path, kKinds[index < 2 ? index : 1]);
  problem.count = index - 1;
  return problem;
}

BackupProblem DerivationProblem(const std::string& path, std::size_t index, const KeyDerivationCost& cost) {
  BackupProblem problem = BlockProblem(index < 2 ? What::kBackupPairTooCostly : What::kBackupKeyTooCostly, path, index);
  problem.derivation = cost;
  return problem;
}

// Reads block `index` of a backup: the pairs need kMinBits, decrypt-only
// keys kMinDecryptOnlyBits. nullopt with the report's problem set.
std::optional<RsaKeyPair> ReadBackupBlock(std::string_view block, std::size_t index, const std::string& path,
                                          std::string_view passphrase, ImportReport& report) {
  const bool pair = index < 2;
  UnusableKey unusable;
  KeyDerivationCost tooCostly;
  std::optional<RsaKeyPair> key = RsaKeyPair::FromEncryptedPem(
      block, passphrase, &unusable, &tooCostly, pair ? RsaKeyPair::kMinBits : RsaKeyPair::kMinDecryptOnlyBits);
  if (key) return key;
  if (unusable.outOfMemory) {
    // Neither a wrong passphrase nor damage: the backup may be sound.
    report.problem = SystemProblem(What::kCannotReadBackup, path, ENOMEM);
    return std::nullopt;
  }
  What what = pair ? What::kCannotDecryptPair : What::kCannotDecryptKey;
  if (!unusable.algorithm.empty()) what = pair ? What::kBackupPairUnusable : What::kBackupKeyUnusable;
  if (tooCostly.kind != KeyDerivationCost::Kind::kNone) {
    report.problem = DerivationProblem(path, index, tooCostly);
    return std::nullopt;
  }
  report.problem = BlockProblem(what, path, index);
  report.problem.refusal.key = unusable;
  return std::nullopt;
}

// Stores the decrypt-only keys the container does not hold yet; on a failure
// takes back what this import stored and says why.
bool RestoreDecryptOnlyKeys(const ContainerLocation& location, const std::vector<RsaKeyPair>& keys,
                            ImportReport& report) {
  std::vector<const RsaKeyPair*> added;
  for (const RsaKeyPair& key : keys) {
    const DWORD error = AddDecryptOnlyKey(location, key);
    if (error == NTE_EXISTS) continue;
    if (error != 0) {
      for (const RsaKeyPair* undo : added) RemoveDecryptOnlyKey(location, *undo);
      report.problem = Problem(What::kCannotStoreKey, ContainerFolderPath(location) + "/" + kDecryptOnlyFolder);
      report.problem.storeError = error;
      if (error == NTE_FAIL || error == NTE_NO_MEMORY) report.problem.systemError = LastStoreSystemError();
      return false;
    }
    added.push_back(&key);
  }
  report.decryptOnlyAdded = added.size();
  return true;
}

}  // namespace

std::optional<BackupProblem> RefusedBeforeThePassphrase(const std::string& path, std::string_view text) {
  const std::optional<RefusedDerivation> refused = FirstRefusedDerivation(text);
  if (!refused) return std::nullopt;
  return DerivationProblem(path, refused->block, refused->cost);
}

ImportReport ImportBackupText(const ContainerLocation& location, const std::string& path, std::string_view text,
                              std::string_view passphrase) {
  ImportReport report;
  const std::vector<std::string_view> blocks = EncryptedBlocks(text);
  if (blocks.size() < 2) {
    report.problem = Problem(What::kWrongBlockCount, path);
    report.problem.count = blocks.size();
    return report;
  }
  std::optional<RsaKeyPair> pairs[2];
  std::vector<RsaKeyPair> decryptOnly;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    std::optional<RsaKeyPair> key = ReadBackupBlock(blocks[i], i, path, passphrase, report);
    if (!key) return report;
    if (i < 2) {
      report.backup.push_back(FactsOf(kKinds[i], *key));
      pairs[i] = std::move(key);
    } else {
      report.decryptOnly.push_back(FactsOf(*key));
      decryptOnly.push_back(std::move(*key));
    }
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
  if (!RestoreDecryptOnlyKeys(location, decryptOnly, report)) {
    for (int i = 0; i < 2; ++i) {
      if (restored.restored[i]) RemovePair(location, kKinds[i]);
    }
    return report;
  }
  report.restored[0] = restored.restored[0];
  report.restored[1] = restored.restored[1];
  const bool stored = restored.restored[0] || restored.restored[1] || report.decryptOnlyAdded > 0;
  report.outcome = stored ? ImportReport::Outcome::Restored : ImportReport::Outcome::AlreadyHeld;
  return report;
}

}  // namespace cipherdesk::cryptoapi
