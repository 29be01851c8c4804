#pragma once
// The user's key pairs seen from outside the provider: their fingerprints, a
// passphrase-protected backup file of both, and the restoring of one.
//
// A backup is text: comment lines ("# ...") naming the container and the
// fingerprints, then the signature pair, the exchange pair and each
// decrypt-only key (key_store.h), each a separate "BEGIN ENCRYPTED PRIVATE
// KEY" block (PKCS #8, PBES2 with PBKDF2-HMAC-SHA256 and AES-256-CBC), so
// that `openssl pkey` alone reads every block. Errors come back as a BackupProblem: what went wrong, and
// the names and numbers a message needs to say where and why.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys/key_store.h"
#include "platform/keys/secret_bytes.h"

namespace cipherdesk::cryptoapi {

struct PairFacts {
  PairKind kind;
  std::string algorithm;  // "RSA"
  unsigned bits = 0;
  std::string fingerprint;  // "SHA256:..."
};

// A decrypt-only key as `key show` lists it.
struct KeyFacts {
  std::string algorithm;  // "RSA"
  unsigned bits = 0;
  std::string fingerprint;  // "SHA256:..."
};

[[nodiscard]] KeyFacts FactsOf(const RsaKeyPair& key);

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
    kNoContainer,      // `path`: the container's folder
    kPairMissing,      // `path`, `kind`, `file`: the pair file that is missing
    kStoreRefused,     // `path`: the store refuses the folder (links, owner, mode)
    kPairDamaged,      // `file`: not a readable RSA private key
    kPairRefused,      // `refusal`: a stored key of the wrong kind or size
    kPairUnused,       // `file`: refused, with no reason kept
    kStoreUnreadable,  // `path`, `storeError`, `systemError` when known
    kEmptyPassphrase,
    kCannotEncryptPair,    // `kind`
    kBackupExists,         // `path`: the backup to write
    kCannotWriteBackup,    // `path`, `systemError`
    kCannotOpenBackup,     // `path`, `systemError`
    kCannotReadBackup,     // `path`, `systemError` (ENOMEM: memory ran out reading a block)
    kBackupTooLarge,       // `path`
    kWrongBlockCount,      // `path`, `count`: fewer than the two pairs
    kCannotDecryptPair,    // `path`, `kind`: wrong passphrase, or damaged
    kBackupPairUnusable,   // `path`, `kind`, `refusal.key`
    kBackupPairTooCostly,  // `path`, `kind`, `derivation`: refused before deriving
    kSameKeyTwice,         // `path`
    kCannotDecryptKey,     // `path`, `count`: the decrypt-only key in block `count` (from 1)
    kBackupKeyUnusable,    // `path`, `count`, `refusal.key`
    kBackupKeyTooCostly,   // `path`, `count`, `derivation`
    // `key import` of one key from elsewhere; `file` names its form
    // ("PRIVATEKEYBLOB", "PVK", "PEM", "DER")
    kUnrecognisedKeyFile,    // `path`: neither a backup nor a private key we can read
    kPublicKeyOnly,          // `path`: holds a public key only
    kKeyFileDamaged,         // `path`, `file`
    kKeyFilePassphrase,      // `path`, `file`: wrong passphrase, or damaged
    kKeyFileUnusable,        // `path`, `refusal.key`
    kKeyFileTooCostly,       // `path`, `derivation`
    kNoPassphrase,           // the passphrase's source has said why there is none
    kOutOfMemory,            // `path`: reading it ran out of memory
    kCannotStoreKey,         // `path` (the store's folder), `storeError`
    kDecryptOnlyUnreadable,  // `file`: a decrypt-only key file that holds no usable key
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

// The decrypt-only keys, in their store's order; a file among them that
// holds no usable key is a problem (kDecryptOnlyUnreadable).
[[nodiscard]] std::optional<std::vector<KeyFacts>> DescribeDecryptOnlyKeys(const ContainerLocation& location,
                                                                           BackupProblem& problem);

// Writes a backup of both pairs and every decrypt-only key, encrypted under
// `passphrase` (not empty), to the new file `path`: 0600, whole or not at
// all, never replacing a file. Gives the facts of the pairs written, and of
// the decrypt-only keys in `decryptOnly` when given.
[[nodiscard]] std::optional<std::vector<PairFacts>> ExportBackup(const ContainerLocation& location,
                                                                 std::string_view passphrase, const std::string& path,
                                                                 BackupProblem& problem,
                                                                 std::vector<KeyFacts>* decryptOnly = nullptr);

// A pair the container holds, as an import found it: its fingerprint, why it
// cannot be read, or neither when there is none.
struct StoredPair {
  std::string fingerprint;
  std::optional<BackupProblem> problem;
};

struct ImportReport {
  enum class Outcome {
    Restored,     // the missing pairs were stored (`restored` says which)
    AlreadyHeld,  // the container holds exactly these pairs
    OtherPairs,   // it holds other (or unreadable) pairs: nothing changed
    Failed,       // `problem` says why: nothing changed
  };
  Outcome outcome = Outcome::Failed;
  BackupProblem problem;
  std::vector<PairFacts> backup;        // the backup's pairs, signature first
  std::vector<KeyFacts> decryptOnly;    // the backup's decrypt-only keys
  std::vector<StoredPair> storedPairs;  // OtherPairs: per kind
  bool restored[2] = {};                // by PairKind
  std::size_t decryptOnlyAdded = 0;     // of `decryptOnly`, stored now
};

// Reads the backup `path` with `passphrase`, checks that it holds an RSA
// signature pair and exchange pair of at least 2048 bits (and decrypt-only
// keys of at least 512), and restores them into the container (see
// RestorePairs): the missing pairs, and the decrypt-only keys the container
// does not hold yet. When anything fails, what this import stored is taken
// back.
[[nodiscard]] ImportReport ImportBackup(const ContainerLocation& location, const std::string& path,
                                        std::string_view passphrase);

// The same for a backup's text, already read from `path`.
[[nodiscard]] ImportReport ImportBackupText(const ContainerLocation& location, const std::string& path,
                                            std::string_view text, std::string_view passphrase);

// A backup's blocks looked at before its passphrase is asked for: the
// problem of the first whose key derivation is too costly or malformed, as
// ImportBackupText would report it; nothing when every block may be tried.
[[nodiscard]] std::optional<BackupProblem> RefusedBeforeThePassphrase(const std::string& path, std::string_view text);

// Whether a file's text is one of our backups: it starts with the comment
// line every backup starts with, or holds more than one encrypted block.
[[nodiscard]] bool LooksLikeBackup(std::string_view text);

// A file's whole content, for `key import`; nullopt with `problem` set.
[[nodiscard]] std::optional<SecretBytes> ReadImportFile(const std::string& path, BackupProblem& problem);

}  // namespace cipherdesk::cryptoapi
