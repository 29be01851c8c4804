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
// A key file is read and decoded once a run (key_file_memo.h): every context
// looks its pairs up again, and only the checks on the file repeat.
//
// Errors: a missing store or container NTE_BAD_KEYSET; a missing pair
// NTE_NO_KEY; a pair file that is not a readable RSA private key of a
// supported size (or not a regular file) NTE_KEYSET_ENTRY_BAD; a pair file
// that holds a readable private key that is not RSA, or an RSA key under
// 2048 bits, NTE_BAD_KEY (with the reason kept, see LastKeyRefusal); memory
// that ran out while a pair was read or parsed NTE_NO_MEMORY, never a
// damaged pair; another I/O failure NTE_FAIL. For the last two the system's
// error number is kept (LastStoreSystemError).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/error_codes.h"
#include "platform/kernel/unique_fd.h"
#include "platform/keys/outcome.h"
#include "platform/keys/rsa_key.h"

namespace cipherdesk::cryptoapi {

enum class PairKind { Signature, Exchange };

[[nodiscard]] const char* PairFileName(PairKind kind);

struct ContainerLocation {
  std::string dataHome;  // the store is dataHome/cipherdesk/keys
  std::string name;      // already checked by IsSafeContainerName

  bool operator==(const ContainerLocation&) const = default;
};

// dataHome/cipherdesk/keys/name, for messages.
[[nodiscard]] std::string ContainerFolderPath(const ContainerLocation& location);

// A stored pair refused with NTE_BAD_KEY: its file and what it holds.
struct KeyRefusal {
  std::string file;
  UnusableKey key;
};

// Why the last stored pair this thread refused with NTE_BAD_KEY was refused;
// nothing when none was since the last ClearKeyRefusal(). The procedures
// report the failing step as usual; this tells the user what to do about it.
[[nodiscard]] std::optional<KeyRefusal> LastKeyRefusal();
void ClearKeyRefusal();

// The errno behind this thread's last NTE_FAIL or NTE_NO_MEMORY of the store
// (EMFILE, ENOMEM, EIO...), for a message that says what happened; 0 when
// none was kept.
[[nodiscard]] int LastStoreSystemError();

// Creates the container folder (and missing folders above it). NTE_EXISTS if
// it is already there. 0 on success.
[[nodiscard]] DWORD CreateContainer(const ContainerLocation& location);

// 0 if the container exists and passes the ownership and mode checks.
[[nodiscard]] DWORD CheckContainer(const ContainerLocation& location);

// A container folder opened once it passed its checks, with the folders
// above it: a provider context works in the folder it checked when it was
// acquired, for the one call it lives, and checks only the key files again
// at each use. Everything that takes a location opens and checks anew.
class OpenedContainer {
 public:
  OpenedContainer(ContainerLocation location, kernel::UniqueFd folder)
      : location_(std::move(location)), folder_(std::move(folder)) {}

  [[nodiscard]] const ContainerLocation& location() const { return location_; }
  [[nodiscard]] int folder() const { return folder_.Get(); }

 private:
  ContainerLocation location_;
  kernel::UniqueFd folder_;
};

// The container, checked and opened; errors as CheckContainer's. The last
// container opened is kept with the folders on its way: opening it again
// checks the data home as always and looks at cipherdesk/, keys/ and the
// container through the folder above each, and hands out the one already
// open when all three are as they were.
[[nodiscard]] Outcome<std::shared_ptr<const OpenedContainer>> OpenContainer(const ContainerLocation& location);

[[nodiscard]] Outcome<RsaKeyPair> LoadPair(const ContainerLocation& location, PairKind kind);
[[nodiscard]] Outcome<RsaKeyPair> LoadPair(const OpenedContainer& container, PairKind kind);

// True when the container holds no file for a pair of this kind. Nothing is
// read, and no refusal is kept.
[[nodiscard]] bool PairMissing(const OpenedContainer& container, PairKind kind);

// The stored pair of this kind, generated and stored first if missing. Under
// the container lock it looks again, so a pair another process stored in the
// meantime is kept and returned. A damaged pair file is never replaced.
// `madeAhead`, when given, is asked for the new pair first (see
// pairs_ahead.h); a pair is generated here only when it has none. With
// `unit`, a signature pair made for a container that has neither pair opens
// the unit of the two (pair_unit.h), held in `unit` until the exchange pair
// is stored; a caller that makes both pairs keeps it for as long.
[[nodiscard]] Outcome<RsaKeyPair> LoadOrCreatePair(
    const ContainerLocation& location, PairKind kind,
    const std::function<std::optional<RsaKeyPair>()>& madeAhead = nullptr, kernel::UniqueFd* unit = nullptr);

// What RestorePairs found and did.
struct RestoreResult {
  DWORD error = 0;        // the store could not be used (nothing written)
  bool conflict = false;  // a stored pair is another one, or unreadable: nothing written
  bool restored[2] = {};  // by PairKind: written now
  // By PairKind: what the store held before, or why it could not be read
  // (NTE_NO_KEY: nothing).
  std::optional<RsaKeyPair> stored[2];
  DWORD storedError[2] = {};
};

// Puts both pairs into the container, making it (and the store) first if
// missing. Under the container lock it reads what is stored; a pair already
// there must be the same one, and anything else stored (another pair, a
// damaged or refused file) is a conflict: a stored pair is never replaced.
// Only missing pairs are written, and if the second write fails the first is
// taken back, so the container ends as it was or with both pairs; two new
// pairs are one unit (pair_unit.h), which a run that dies between the two
// writes leaves as missing.
[[nodiscard]] RestoreResult RestorePairs(const ContainerLocation& location, const RsaKeyPair& signature,
                                         const RsaKeyPair& exchange);

// Decrypt-only keys: RSA private keys that came from elsewhere (above all the
// platform's own exchange pairs) and are kept to open what was wrapped for
// them. They unwrap, never wrap: new data is always wrapped under the
// container's own exchange pair. Each lives in the container's folder under
// decrypt-only/, a PKCS #8 PEM file named after the SHA-256 of its public
// key, written and checked as the pair files are; RSA of 512 to 16384 bits.
inline constexpr const char* kDecryptOnlyFolder = "decrypt-only";

struct DecryptOnlyKey {
  std::string file;  // its path, for messages
  RsaKeyPair key;
};

struct DecryptOnlyKeys {
  std::vector<DecryptOnlyKey> keys;     // in the order of their file names
  std::vector<std::string> unreadable;  // paths of files that hold no usable key
};

// Nothing when the container has none; NTE_BAD_KEYSET without a container,
// NTE_PERM for a folder or file the store refuses.
[[nodiscard]] Outcome<DecryptOnlyKeys> LoadDecryptOnlyKeys(const ContainerLocation& location);
[[nodiscard]] Outcome<DecryptOnlyKeys> LoadDecryptOnlyKeys(const OpenedContainer& container);

// Stores `key` as a decrypt-only key, making the container (and the store
// above it) and its decrypt-only/ folder first if missing. 0 when stored,
// NTE_EXISTS when it is there already.
[[nodiscard]] DWORD AddDecryptOnlyKey(const ContainerLocation& location, const RsaKeyPair& key);

// Takes a decrypt-only key out again (an import that failed half-way).
void RemoveDecryptOnlyKey(const ContainerLocation& location, const RsaKeyPair& key);

// Takes back a pair an import stored moments ago, under the container lock.
void RemovePair(const ContainerLocation& location, PairKind kind);

}  // namespace cipherdesk::cryptoapi
