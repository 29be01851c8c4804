#pragma once
// The user's key pairs seen from outside the provider: their fingerprints, a
// passphrase-protected backup file of both, and the restoring of one.
//
// A backup is text: comment lines ("# ...") naming the container and both
// fingerprints, then the signature pair and the exchange pair, each a
// separate "BEGIN ENCRYPTED PRIVATE KEY" block (PKCS #8, PBES2 with
// PBKDF2-HMAC-SHA256 and AES-256-CBC), so that `openssl pkey` alone reads
// every block. Errors come back as one line of text naming what, where and
// why.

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

// The user's default container; nullopt when no data folder can be found.
[[nodiscard]] std::optional<ContainerLocation> DefaultContainerLocation();

// "signature" or "exchange".
[[nodiscard]] const char* PairKindName(PairKind kind);

// One line on why the container or one of its pairs could not be used,
// after a store error of the key store (key_store.h).
[[nodiscard]] std::string StoreProblem(DWORD error, const ContainerLocation& location, PairKind kind);

// Both stored pairs, signature first.
[[nodiscard]] std::optional<std::vector<PairFacts>> DescribePairs(const ContainerLocation& location,
                                                                  std::string& error);

// Writes a backup of both pairs, encrypted under `passphrase` (not empty), to
// the new file `path`: 0600, whole or not at all, never replacing a file.
// Gives the facts of the pairs written.
[[nodiscard]] std::optional<std::vector<PairFacts>> ExportBackup(const ContainerLocation& location,
                                                                 std::string_view passphrase,
                                                                 const std::string& path, std::string& error);

struct ImportReport {
  enum class Outcome {
    Restored,      // the missing pairs were stored (`restored` says which)
    AlreadyHeld,   // the container holds exactly these pairs
    OtherPairs,    // it holds other (or unreadable) pairs: nothing changed
    Failed,        // `error` says why: nothing changed
  };
  Outcome outcome = Outcome::Failed;
  std::string error;
  std::vector<PairFacts> backup;          // the backup's pairs, signature first
  std::vector<std::string> storedPairs;   // OtherPairs: per kind, the stored fingerprint or the problem
  bool restored[2] = {};                  // by PairKind
};

// Reads the backup `path` with `passphrase`, checks that it holds an RSA
// signature pair and exchange pair of at least 2048 bits, and restores them
// into the container (see RestorePairs).
[[nodiscard]] ImportReport ImportBackup(const ContainerLocation& location, const std::string& path,
                                        std::string_view passphrase);

}  // namespace cipherdesk::cryptoapi
