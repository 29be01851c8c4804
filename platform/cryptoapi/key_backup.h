#pragma once
// The user's key pairs seen from outside the provider: their fingerprints, a
// passphrase-protected backup file of both, and the restoring of one.
//
// A backup is text: comment lines ("# ...") naming the container and both
// fingerprints, then the signature pair and the exchange pair, each a
// separate "BEGIN ENCRYPTED PRIVATE KEY" block (PKCS #8, PBES2 with
// PBKDF2-HMAC-SHA256 and AES-256-CBC), so that `openssl pkey` alone reads
// every block. Errors come back as a BackupProblem: what went wrong, and
// the names and numbers a message needs to say where and why.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cryptoapi/key_store.h"

namespace cipherdesk::cryptoapi {

struct PairFacts {
  PairKind kind;
  std::string algorithm;  // "RSA"
  unsigned bits = 0;
  std::string fingerprint;  // "SHA256:..."
};

// The user's default container; nullopt when no data folder can be found or
// the user has no login name (DefaultContainerName).
[[nodiscard]] std::optional<ContainerLocation> DefaultContainerLocation();

// Whether OpenSSL's providers (legacy, for RC4 and MD5, and default) could
// be loaded; without them no key or cipher works, and no failure of a key
// says anything about the key.
[[nodiscard]] bool CryptographyAvailable();

// "signature" or "exchange".
[[nodiscard]] const char* PairKindName(PairKind kind);

struct BackupProblem {
  enum class What {
    kNoContainer,        // `path`: the container's folder
    kPairMissing,        // `path`, `kind`, `file`: the pair file that is missing
    kStoreRefused,       // `path`: the store refuses the folder (links, owner, mode)
    kPairDamaged,        // `file`: not a readable RSA private key
    kPairRefused,        // `refusal`: a stored key of the wrong kind or size
    kPairUnused,         // `file`: refused, with no reason kept
    kStoreUnreadable,    // `path`, `storeError`, `systemError` when known
    kEmptyPassphrase,
    kCannotEncryptPair,  // `kind`
    kBackupExists,       // `path`: the backup to write
    kCannotWriteBackup,  // `path`, `systemError`
    kCannotOpenBackup,   // `path`, `systemError`
    kCannotReadBackup,   // `path`, `systemError` (ENOMEM: memory ran out reading a block)
    kBackupTooLarge,     // `path`
    kWrongBlockCount,    // `path`, `count`
    kCannotDecryptPair,  // `path`, `kind`: wrong passphrase, or damaged
    kBackupPairUnusable, // `path`, `kind`, `refusal.key`
    kBackupPairTooCostly, // `path`, `kind`, `derivation`: refused before deriving
    kSameKeyTwice,       // `path`
  };

  What what = What::kStoreUnreadable;
  std::string path;
  std::string file;
  PairKind kind = PairKind::Signature;
  int systemError = 0;
  DWORD storeError = 0;
  std::size_t count = 0;
  KeyRefusal refusal;
  KeyDerivationCost derivation;
};

// Why the container or one of its pairs could not be used, after a store
// error of the key store (key_store.h).
[[nodiscard]] BackupProblem StoreProblem(DWORD error, const ContainerLocation& location, PairKind kind);

// Both stored pairs, signature first.
[[nodiscard]] std::optional<std::vector<PairFacts>> DescribePairs(const ContainerLocation& location,
                                                                  BackupProblem& problem);

// Writes a backup of both pairs, encrypted under `passphrase` (not empty), to
// the new file `path`: 0600, whole or not at all, never replacing a file.
// Gives the facts of the pairs written.
[[nodiscard]] std::optional<std::vector<PairFacts>> ExportBackup(const ContainerLocation& location,
                                                                 std::string_view passphrase,
                                                                 const std::string& path, BackupProblem& problem);

// A pair the container holds, as an import found it: its fingerprint, why it
// cannot be read, or neither when there is none.
struct StoredPair {
  std::string fingerprint;
  std::optional<BackupProblem> problem;
};

struct ImportReport {
  enum class Outcome {
    Restored,      // the missing pairs were stored (`restored` says which)
    AlreadyHeld,   // the container holds exactly these pairs
    OtherPairs,    // it holds other (or unreadable) pairs: nothing changed
    Failed,        // `problem` says why: nothing changed
  };
  Outcome outcome = Outcome::Failed;
  BackupProblem problem;
  std::vector<PairFacts> backup;         // the backup's pairs, signature first
  std::vector<StoredPair> storedPairs;   // OtherPairs: per kind
  bool restored[2] = {};                  // by PairKind
};

// Reads the backup `path` with `passphrase`, checks that it holds an RSA
// signature pair and exchange pair of at least 2048 bits, and restores them
// into the container (see RestorePairs).
[[nodiscard]] ImportReport ImportBackup(const ContainerLocation& location, const std::string& path,
                                        std::string_view passphrase);

}  // namespace cipherdesk::cryptoapi
