#include "platform/keys/foreign_key_import.h"

namespace cipherdesk::cryptoapi {
namespace {

using What = BackupProblem::What;
using Status = ForeignKeyReading::Status;

BackupProblem ReadingProblem(const ForeignKeyReading& reading, const std::string& path) {
  BackupProblem problem;
  problem.path = path;
  problem.file = KeyFileFormName(reading.form);
  switch (reading.status) {
    case Status::kUnrecognised:
      problem.what = What::kUnrecognisedKeyFile;
      break;
    case Status::kPublicOnly:
      problem.what = What::kPublicKeyOnly;
      break;
    case Status::kDamaged:
      problem.what = What::kKeyFileDamaged;
      break;
    case Status::kWrongPassphrase:
      problem.what = What::kKeyFilePassphrase;
      break;
    case Status::kNoPassphrase:
      problem.what = What::kNoPassphrase;
      break;
    case Status::kTooCostly:
      problem.what = What::kKeyFileTooCostly;
      problem.derivation = reading.derivation;
      break;
    case Status::kUnusable:
      problem.what = What::kKeyFileUnusable;
      problem.refusal.key = reading.unusable;
      break;
    case Status::kOutOfMemory:
      problem.what = What::kOutOfMemory;
      break;
    case Status::kRead:
      break;
  }
  return problem;
}

// Whether the container's own pair of `kind` is `key`.
bool IsOwnPair(const ContainerLocation& location, PairKind kind, const RsaKeyPair& key) {
  Outcome<RsaKeyPair> pair = LoadPair(location, kind);
  return pair.ok() && pair.value().SamePairAs(key);
}

}  // namespace

ForeignKeyReport ImportForeignKey(const ContainerLocation& location, const std::string& path,
                                  const SecretBytes& content, const PassphraseSource& passphrase) {
  ForeignKeyReport report;
  ForeignKeyReading reading = ReadForeignKey(content, passphrase);
  report.form = reading.form;
  if (reading.status != Status::kRead) {
    report.problem = ReadingProblem(reading, path);
    return report;
  }
  const RsaKeyPair& key = *reading.key;
  report.key = FactsOf(key);
  if (IsOwnPair(location, PairKind::Exchange, key) || IsOwnPair(location, PairKind::Signature, key)) {
    report.outcome = ForeignKeyReport::Outcome::kAlreadyHeld;
    report.heldAsPair = true;
    return report;
  }
  const DWORD error = AddDecryptOnlyKey(location, key);
  if (error == NTE_EXISTS) {
    report.outcome = ForeignKeyReport::Outcome::kAlreadyHeld;
    return report;
  }
  if (error != 0) {
    report.problem = StoreProblem(error, location, PairKind::Exchange);
    if (report.problem.what == What::kStoreUnreadable || report.problem.what == What::kPairMissing) {
      report.problem.what = What::kCannotStoreKey;
      report.problem.path = ContainerFolderPath(location) + "/" + kDecryptOnlyFolder;
    }
    return report;
  }
  report.outcome = ForeignKeyReport::Outcome::kAdded;
  return report;
}

}  // namespace cipherdesk::cryptoapi
