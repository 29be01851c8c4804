#pragma once
// The per-user key store on disk: one folder per container, one PKCS #8 PEM
// file per key pair (signature.pem, exchange.pem).
//
// Like ssh with strict modes, the store refuses (NTE_PERM, nothing read or
// written) when cipherdesk/, keys/, the container folder or a pair file is a
// symbolic link, is not owned by the effective user, or grants any group or
// other permission. Folders are made 0700 and files 0600 from the start.
//
// A pair file appears whole or not at all: it is written to a temporary file
// in the container folder, synced, and linked to its name without ever
// replacing a file already there. Writers serialise on an flock of the
// container folder; readers need no lock.
//
// Errors: a missing store or container NTE_BAD_KEYSET; a missing pair
// NTE_NO_KEY; a pair file that is not a readable RSA private key of a
// supported size (or not a regular file) NTE_KEYSET_ENTRY_BAD; an I/O
// failure NTE_FAIL.

#include <string>

#include "platform/cryptoapi/outcome.h"
#include "platform/cryptoapi/rsa_key.h"
#include "platform/kernel/error_codes.h"

namespace cipherdesk::cryptoapi {

enum class PairKind { Signature, Exchange };

[[nodiscard]] const char* PairFileName(PairKind kind);

struct ContainerLocation {
  std::string dataHome;  // the store is dataHome/cipherdesk/keys
  std::string name;      // already checked by IsSafeContainerName
};

// Creates the container folder (and missing folders above it). NTE_EXISTS if
// it is already there. 0 on success.
[[nodiscard]] DWORD CreateContainer(const ContainerLocation& location);

// 0 if the container exists and passes the ownership and mode checks.
[[nodiscard]] DWORD CheckContainer(const ContainerLocation& location);

[[nodiscard]] Outcome<RsaKeyPair> LoadPair(const ContainerLocation& location, PairKind kind);

// The stored pair of this kind, generated and stored first if missing. Under
// the container lock it looks again, so a pair another process stored in the
// meantime is kept and returned. A damaged pair file is never replaced.
[[nodiscard]] Outcome<RsaKeyPair> LoadOrCreatePair(const ContainerLocation& location, PairKind kind);

}  // namespace cipherdesk::cryptoapi
