#include "platform/keys/key_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>

#include "platform/kernel/atomic_file.h"
#include "platform/kernel/data_home_check.h"
#include "platform/kernel/fd_io.h"
#include "platform/kernel/file_checks.h"
#include "platform/kernel/unique_fd.h"
#include "platform/kernel/unsynced_notes.h"
#include "platform/kernel/user_folders.h"
#include "platform/keys/key_file_memo.h"
#include "platform/keys/new_file_writer.h"
#include "platform/keys/pair_unit.h"
#include "platform/keys/pair_write_hook_seam.h"

namespace cipherdesk::cryptoapi {
namespace {

using kernel::UniqueFd;

// A PEM of a 16384-bit key is about 12 KiB; anything far larger is not ours.
constexpr std::size_t kMaxPairFileBytes = 64 * 1024;

thread_local std::optional<KeyRefusal> lastKeyRefusal;
thread_local int lastSystemError = 0;

DWORD StoreErrorFromErrno(int error, DWORD whenMissing) {
  lastSystemError = error;
  switch (error) {
    case ENOENT:
      return whenMissing;
    case ELOOP:    // a symbolic link where we opened with O_NOFOLLOW
    case ENOTDIR:  // something else where a folder belongs
    case EACCES:
    case EPERM:
      return NTE_PERM;
    case ENOMEM:
      return NTE_NO_MEMORY;
    default:
      return NTE_FAIL;
  }
}

DWORD StoreErrorFromCheck(const kernel::CheckedFolder& checked, DWORD whenMissing) {
  return checked.error == EPERM ? NTE_PERM : StoreErrorFromErrno(checked.error, whenMissing);
}

// The data home, checked with the folders above it: a store in a folder that
// others can change is not private, whatever its own mode says.
Outcome<UniqueFd> OpenDataHome(const std::string& path, bool createMissing) {
  kernel::CheckedFolder checked = kernel::OpenCheckedDataHome(path, createMissing);
  if (!checked.folder.Valid()) return Failure{StoreErrorFromCheck(checked, NTE_BAD_KEYSET)};
  return std::move(checked.folder);
}

// Opens parent/name as a folder that must be ours alone, making it first
// (0700) if asked to and it is missing.
Outcome<UniqueFd> OpenPrivateFolder(int parent, const std::string& parentPath, const char* name, bool createMissing) {
  kernel::CheckedFolder checked = kernel::OpenPrivateFolderAt(parent, parentPath, name, createMissing);
  if (!checked.folder.Valid()) {
    return Failure{StoreErrorFromCheck(checked, NTE_BAD_KEYSET)};
  }
  return std::move(checked.folder);
}

// The keys/ folder, checked along with cipherdesk/ above it.
Outcome<UniqueFd> OpenKeysFolder(const ContainerLocation& location, bool createMissing) {
  Outcome<UniqueFd> dataHome = OpenDataHome(location.dataHome, createMissing);
  if (!dataHome.ok()) return dataHome;
  const std::string appPath = location.dataHome + "/cipherdesk";
  Outcome<UniqueFd> app = OpenPrivateFolder(dataHome.value().Get(), location.dataHome, "cipherdesk", createMissing);
  if (!app.ok()) return app;
  return OpenPrivateFolder(app.value().Get(), appPath, "keys", createMissing);
}

Outcome<UniqueFd> OpenContainerFolder(const ContainerLocation& location) {
  Outcome<UniqueFd> keys = OpenKeysFolder(location, false);
  if (!keys.ok()) return keys;
  return OpenPrivateFolder(keys.value().Get(), location.dataHome + "/cipherdesk/keys", location.name.c_str(), false);
}

// Everything the checks of a folder look at.
bool SameFolder(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_uid == b.st_uid &&
         a.st_gid == b.st_gid;
}

bool StillAsItWas(int parent, const char* name, const struct stat& was) {
  struct stat now {};
  return ::fstatat(parent, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFolder(now, was);
}

bool StatusOf(int folder, struct stat& status) { return ::fstat(folder, &status) == 0; }

bool FileMissing(int folder, const char* name) {
  struct stat status {};
  return ::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

// The last container opened, and the folders on its way (see OpenContainer).
struct KeptContainer {
  ContainerLocation location;
  struct stat dataHome {};
  UniqueFd app;
  UniqueFd keys;
  struct stat appStatus {};
  struct stat keysStatus {};
  struct stat containerStatus {};
  std::shared_ptr<const OpenedContainer> container;
};

std::mutex keptContainerMutex;
std::optional<KeptContainer> keptContainer;

std::shared_ptr<const OpenedContainer> StillKept(const ContainerLocation& location, int dataHome,
                                                 const struct stat& dataHomeStatus) {
  std::lock_guard lock(keptContainerMutex);
  if (!keptContainer || keptContainer->location != location ||
      keptContainer->dataHome.st_dev != dataHomeStatus.st_dev ||
      keptContainer->dataHome.st_ino != dataHomeStatus.st_ino ||
      !StillAsItWas(dataHome, "cipherdesk", keptContainer->appStatus) ||
      !StillAsItWas(keptContainer->app.Get(), "keys", keptContainer->keysStatus) ||
      !StillAsItWas(keptContainer->keys.Get(), location.name.c_str(), keptContainer->containerStatus)) {
    return nullptr;
  }
  return keptContainer->container;
}

// A key file refused by the store's rules, kept for the message that says
// why (kernel::LastDataHomeRefusal).
void KeepFileRefusal(kernel::FolderRefusal::Reason reason, const std::string& path, const struct stat& status) {
  try {
    kernel::KeepRefusal(
        {reason, path, static_cast<unsigned>(status.st_uid), static_cast<unsigned>(status.st_mode & 07777)});
  } catch (...) {
    // Only the message's reason is lost.
  }
}

// Reads the key file `name` in `folder` (`path`, for messages): a PEM private
// key of minBits or more, in a private regular file of a sane size. A key
// that was read but is not usable is described in `unusable`.
Outcome<RsaKeyPair> ReadKeyFile(int folder, const char* name, const std::string& path, unsigned minBits,
                                UnusableKey& unusable, DWORD whenMissing) {
  UniqueFd file = kernel::OpenAtWithoutFollowing(folder, name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  struct stat status {};
  if (!file.Valid()) {
    const int error = errno;
    if (error == ELOOP && ::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
      KeepFileRefusal(kernel::FolderRefusal::Reason::kSymbolicLink, path, status);
    }
    return Failure{StoreErrorFromErrno(error, whenMissing)};
  }
  if (::fstat(file.Get(), &status) != 0) return Failure{NTE_FAIL};
  if (!kernel::PrivateToUser(status)) {
    KeepFileRefusal(kernel::OwnedByUser(status) ? kernel::FolderRefusal::Reason::kFileOpenToOthers
                                                : kernel::FolderRefusal::Reason::kOwnedByAnotherUser,
                    path, status);
    return Failure{NTE_PERM};
  }
  if (!S_ISREG(status.st_mode) || static_cast<std::size_t>(status.st_size) > kMaxPairFileBytes) {
    return Failure{NTE_KEYSET_ENTRY_BAD};
  }
  const KeyFileIdentity identity = IdentityOf(status, minBits);
  if (std::optional<KeyFileReading> recalled = RecalledReading(identity)) {
    unusable = recalled->unusable;
    return std::move(recalled->key);
  }
  // Read to the end rather than trusting st_size; one byte more than the
  // limit tells an over-long file.
  SecretBytes pem(kMaxPairFileBytes + 1);
  const ssize_t got = kernel::ReadFull(file.Get(), pem.data(), pem.size());
  if (got < 0) return Failure{StoreErrorFromErrno(errno, NTE_FAIL)};
  const auto filled = static_cast<std::size_t>(got);
  if (filled > kMaxPairFileBytes) return Failure{NTE_KEYSET_ENTRY_BAD};
  std::optional<RsaKeyPair> pair =
      RsaKeyPair::FromPem(std::string_view(reinterpret_cast<const char*>(pem.data()), filled), &unusable, minBits);
  if (!pair && unusable.outOfMemory) return Failure{StoreErrorFromErrno(ENOMEM, NTE_FAIL)};
  Outcome<RsaKeyPair> key =
      pair ? Outcome<RsaKeyPair>(*pair) : Failure{unusable.algorithm.empty() ? NTE_KEYSET_ENTRY_BAD : NTE_BAD_KEY};
  RememberReading(identity, KeyFileReading{key, unusable});
  return key;
}

Outcome<RsaKeyPair> ReadPairFile(const ContainerLocation& location, int folder, PairKind kind) {
  // Half of a unit nobody finished is not a pair of the container.
  if (kind == PairKind::Signature && SignatureAbandoned(folder)) return Failure{NTE_NO_KEY};
  UnusableKey unusable;
  const std::string path = ContainerFolderPath(location) + "/" + PairFileName(kind);
  Outcome<RsaKeyPair> pair = ReadKeyFile(folder, PairFileName(kind), path, RsaKeyPair::kMinBits, unusable, NTE_NO_KEY);
  if (!pair.ok() && pair.error() == NTE_BAD_KEY) {
    // Read, but weak or of another kind: the procedures see a bad key, and
    // the reason waits for whoever can show it.
    lastKeyRefusal = KeyRefusal{path, unusable};
  }
  return pair;
}

bool LockExclusively(int folder) {
  if (kernel::Lock(folder, kernel::LockKind::kExclusive, kernel::LockWait::kBlock)) return true;
  lastSystemError = errno;
  return false;
}

// Temporaries left by a writer that died. Only called under the container
// lock (which also covers decrypt-only/), when no live writer can have one
// open.
void RemoveStaleTemporaries(int folder) {
  UniqueFd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing.Valid()) return;
  DIR* dir = ::fdopendir(listing.Get());
  if (dir == nullptr) return;
  (void)listing.Release();  // closedir closes it now
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (kernel::IsTemporaryName(name) || name.starts_with(kOldTemporaryPrefix)) {
      (void)::unlinkat(folder, entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

// 0 when stored; NTE_EXISTS if a pair file of this kind is already there.
DWORD StorePairFile(const ContainerLocation& location, int folder, PairKind kind, const SecretBytes& pem) {
  ForgetKeyFileReadings();
  const int error = WriteNewFile(folder, PairFileName(kind), ContainerFolderPath(location) + "/" + PairFileName(kind),
                                 pem, ArmedPairWriteHook());
  if (error == 0) return 0;
  return error == EEXIST ? NTE_EXISTS : StoreErrorFromErrno(error, NTE_FAIL);
}

}  // namespace

std::string ContainerFolderPath(const ContainerLocation& location) {
  return location.dataHome + "/cipherdesk/keys/" + location.name;
}

std::optional<KeyRefusal> LastKeyRefusal() { return lastKeyRefusal; }

void ClearKeyRefusal() { lastKeyRefusal.reset(); }

int LastStoreSystemError() { return lastSystemError; }

const char* PairFileName(PairKind kind) { return kind == PairKind::Signature ? "signature.pem" : "exchange.pem"; }

DWORD CreateContainer(const ContainerLocation& location) {
  Outcome<UniqueFd> keys = OpenKeysFolder(location, true);
  if (!keys.ok()) return keys.error();
  if (::mkdirat(keys.value().Get(), location.name.c_str(), 0700) != 0) {
    return errno == EEXIST ? NTE_EXISTS : StoreErrorFromErrno(errno, NTE_FAIL);
  }
  (void)kernel::SyncMade(keys.value().Get(), kernel::Unsynced::Kind::kFolder, ContainerFolderPath(location));
  Outcome<UniqueFd> container =
      OpenPrivateFolder(keys.value().Get(), location.dataHome + "/cipherdesk/keys", location.name.c_str(), false);
  return container.ok() ? 0 : container.error();
}

DWORD CheckContainer(const ContainerLocation& location) {
  Outcome<std::shared_ptr<const OpenedContainer>> container = OpenContainer(location);
  return container.ok() ? 0 : container.error();
}

Outcome<std::shared_ptr<const OpenedContainer>> OpenContainer(const ContainerLocation& location) {
  Outcome<UniqueFd> dataHome = OpenDataHome(location.dataHome, false);
  if (!dataHome.ok()) return Failure{dataHome.error()};
  KeptContainer chain;
  chain.location = location;
  if (!StatusOf(dataHome.value().Get(), chain.dataHome)) return Failure{NTE_FAIL};
  if (std::shared_ptr<const OpenedContainer> kept = StillKept(location, dataHome.value().Get(), chain.dataHome)) {
    return kept;
  }

  const std::string appPath = location.dataHome + "/cipherdesk";
  Outcome<UniqueFd> app = OpenPrivateFolder(dataHome.value().Get(), location.dataHome, "cipherdesk", false);
  if (!app.ok()) return Failure{app.error()};
  Outcome<UniqueFd> keys = OpenPrivateFolder(app.value().Get(), appPath, "keys", false);
  if (!keys.ok()) return Failure{keys.error()};
  Outcome<UniqueFd> container = OpenPrivateFolder(keys.value().Get(), appPath + "/keys", location.name.c_str(), false);
  if (!container.ok()) return Failure{container.error()};
  if (!StatusOf(app.value().Get(), chain.appStatus) || !StatusOf(keys.value().Get(), chain.keysStatus) ||
      !StatusOf(container.value().Get(), chain.containerStatus)) {
    return Failure{NTE_FAIL};
  }
  chain.app = std::move(app.value());
  chain.keys = std::move(keys.value());
  chain.container = std::make_shared<const OpenedContainer>(location, std::move(container.value()));
  std::shared_ptr<const OpenedContainer> opened = chain.container;
  std::lock_guard lock(keptContainerMutex);
  keptContainer = std::move(chain);
  return opened;
}

Outcome<RsaKeyPair> LoadPair(const ContainerLocation& location, PairKind kind) {
  Outcome<std::shared_ptr<const OpenedContainer>> container = OpenContainer(location);
  if (!container.ok()) return Failure{container.error()};
  return LoadPair(*container.value(), kind);
}

Outcome<RsaKeyPair> LoadPair(const OpenedContainer& container, PairKind kind) {
  return ReadPairFile(container.location(), container.folder(), kind);
}

bool PairMissing(const OpenedContainer& container, PairKind kind) {
  return FileMissing(container.folder(), PairFileName(kind)) ||
         (kind == PairKind::Signature && SignatureAbandoned(container.folder()));
}

Outcome<RsaKeyPair> LoadOrCreatePair(const ContainerLocation& location, PairKind kind,
                                     const std::function<std::optional<RsaKeyPair>()>& madeAhead, UniqueFd* unit) {
  Outcome<UniqueFd> container = OpenContainerFolder(location);
  if (!container.ok()) return Failure{container.error()};
  const int folder = container.value().Get();
  // Held until `container` closes the folder.
  if (!LockExclusively(folder)) return Failure{NTE_FAIL};
  RemoveStaleTemporaries(folder);
  ClearAbandonedUnit(folder);

  Outcome<RsaKeyPair> stored = ReadPairFile(location, folder, kind);
  if (stored.ok() || stored.error() != NTE_NO_KEY) return stored;

  std::optional<RsaKeyPair> pair = madeAhead ? madeAhead() : std::nullopt;
  if (!pair) pair = RsaKeyPair::Generate();
  if (!pair) return Failure{NTE_FAIL};
  std::optional<SecretBytes> pem = pair->ToPem();
  if (!pem) return Failure{NTE_FAIL};
  // The first pair of a container that has neither opens a unit, which the
  // exchange pair closes.
  const bool opensUnit =
      kind == PairKind::Signature && unit != nullptr && FileMissing(folder, PairFileName(PairKind::Exchange));
  if (opensUnit) *unit = StartPairUnit(folder);
  const DWORD error = StorePairFile(location, folder, kind, *pem);
  if (error != 0 && opensUnit) FinishPairUnit(folder);
  if (error == 0 && kind == PairKind::Exchange) FinishPairUnit(folder);
  // Someone wrote the pair without taking the lock: theirs stays.
  if (error == NTE_EXISTS) return ReadPairFile(location, folder, kind);
  if (error != 0) return Failure{error};
  return *pair;
}

namespace {

std::string DecryptOnlyFileName(const RsaKeyPair& key) { return key.FingerprintHex() + ".pem"; }

std::string DecryptOnlyFolderPath(const ContainerLocation& location) {
  return ContainerFolderPath(location) + "/" + kDecryptOnlyFolder;
}

// The .pem files of an open folder, sorted; temporaries and anything else
// are left out.
std::vector<std::string> PemFileNames(int folder) {
  std::vector<std::string> names;
  UniqueFd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing.Valid()) return names;
  DIR* dir = ::fdopendir(listing.Get());
  if (dir == nullptr) return names;
  (void)listing.Release();  // closedir closes it now
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name.ends_with(".pem") && !name.starts_with(".")) names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// 0 when `key` is stored in the decrypt-only folder `folder`; NTE_EXISTS if
// it is there already.
DWORD StoreDecryptOnlyFile(const ContainerLocation& location, int folder, const RsaKeyPair& key) {
  std::optional<SecretBytes> pem = key.ToPem();
  if (!pem) {
    lastSystemError = 0;  // no system call failed
    return NTE_FAIL;
  }
  ForgetKeyFileReadings();
  const std::string name = DecryptOnlyFileName(key);
  const int error = WriteNewFile(folder, name, DecryptOnlyFolderPath(location) + "/" + name, *pem);
  if (error == 0) return 0;
  return error == EEXIST ? NTE_EXISTS : StoreErrorFromErrno(error, NTE_FAIL);
}

}  // namespace

Outcome<DecryptOnlyKeys> LoadDecryptOnlyKeys(const ContainerLocation& location) {
  Outcome<std::shared_ptr<const OpenedContainer>> container = OpenContainer(location);
  if (!container.ok()) return Failure{container.error()};
  return LoadDecryptOnlyKeys(*container.value());
}

Outcome<DecryptOnlyKeys> LoadDecryptOnlyKeys(const OpenedContainer& container) {
  const ContainerLocation& location = container.location();
  DecryptOnlyKeys result;
  Outcome<UniqueFd> folder =
      OpenPrivateFolder(container.folder(), ContainerFolderPath(location), kDecryptOnlyFolder, false);
  if (!folder.ok()) {
    if (folder.error() == NTE_BAD_KEYSET) return result;  // none kept yet
    return Failure{folder.error()};
  }
  for (const std::string& name : PemFileNames(folder.value().Get())) {
    UnusableKey unusable;
    const std::string path = DecryptOnlyFolderPath(location) + "/" + name;
    Outcome<RsaKeyPair> key =
        ReadKeyFile(folder.value().Get(), name.c_str(), path, RsaKeyPair::kMinDecryptOnlyBits, unusable, NTE_NO_KEY);
    if (key.ok()) {
      result.keys.push_back({path, std::move(key.value())});
    } else if (key.error() == NTE_PERM) {
      return Failure{NTE_PERM};  // a file open to others: the whole store is suspect
    } else {
      result.unreadable.push_back(path);
    }
  }
  return result;
}

DWORD AddDecryptOnlyKey(const ContainerLocation& location, const RsaKeyPair& key) {
  Outcome<UniqueFd> container = OpenContainerFolder(location);
  if (!container.ok() && container.error() == NTE_BAD_KEYSET) {
    const DWORD created = CreateContainer(location);
    if (created != 0 && created != NTE_EXISTS) return created;
    container = OpenContainerFolder(location);
  }
  if (!container.ok()) return container.error();
  if (!LockExclusively(container.value().Get())) return NTE_FAIL;
  const bool folderNew = FileMissing(container.value().Get(), kDecryptOnlyFolder);
  Outcome<UniqueFd> folder =
      OpenPrivateFolder(container.value().Get(), ContainerFolderPath(location), kDecryptOnlyFolder, true);
  DWORD stored = folder.ok() ? 0 : folder.error();
  if (folder.ok()) {
    RemoveStaleTemporaries(folder.value().Get());
    stored = StoreDecryptOnlyFile(location, folder.value().Get(), key);
  }
  // A folder made for the key alone goes with it: the store is as it was.
  if (stored != 0 && folderNew) (void)::unlinkat(container.value().Get(), kDecryptOnlyFolder, AT_REMOVEDIR);
  return stored;
}

void RemoveDecryptOnlyKey(const ContainerLocation& location, const RsaKeyPair& key) {
  Outcome<UniqueFd> container = OpenContainerFolder(location);
  if (!container.ok() || !LockExclusively(container.value().Get())) return;
  Outcome<UniqueFd> folder =
      OpenPrivateFolder(container.value().Get(), ContainerFolderPath(location), kDecryptOnlyFolder, false);
  if (!folder.ok()) return;
  ForgetKeyFileReadings();
  (void)::unlinkat(folder.value().Get(), DecryptOnlyFileName(key).c_str(), 0);
  (void)kernel::SyncToDisk(folder.value().Get());
}

void RemovePair(const ContainerLocation& location, PairKind kind) {
  Outcome<UniqueFd> container = OpenContainerFolder(location);
  if (!container.ok() || !LockExclusively(container.value().Get())) return;
  ForgetKeyFileReadings();
  (void)::unlinkat(container.value().Get(), PairFileName(kind), 0);
  (void)kernel::SyncToDisk(container.value().Get());
}

RestoreResult RestorePairs(const ContainerLocation& location, const RsaKeyPair& signature, const RsaKeyPair& exchange) {
  RestoreResult result;
  Outcome<UniqueFd> container = OpenContainerFolder(location);
  if (!container.ok() && container.error() == NTE_BAD_KEYSET) {
    const DWORD created = CreateContainer(location);
    if (created != 0 && created != NTE_EXISTS) {
      result.error = created;
      return result;
    }
    container = OpenContainerFolder(location);
  }
  if (!container.ok()) {
    result.error = container.error();
    return result;
  }
  const int folder = container.value().Get();
  if (!LockExclusively(folder)) {
    result.error = NTE_FAIL;
    return result;
  }
  RemoveStaleTemporaries(folder);
  ClearAbandonedUnit(folder);

  const RsaKeyPair* wanted[2] = {&signature, &exchange};
  const PairKind kinds[2] = {PairKind::Signature, PairKind::Exchange};
  for (int i = 0; i < 2; ++i) {
    Outcome<RsaKeyPair> stored = ReadPairFile(location, folder, kinds[i]);
    if (stored.ok()) {
      result.stored[i] = stored.value();
      if (!stored.value().SamePairAs(*wanted[i])) result.conflict = true;
    } else {
      result.storedError[i] = stored.error();
      if (stored.error() != NTE_NO_KEY) result.conflict = true;
    }
  }
  if (result.conflict) return result;

  // Both new: one unit, so that a run that dies between them leaves neither.
  const UniqueFd unit = !result.stored[0] && !result.stored[1] ? StartPairUnit(folder) : UniqueFd();
  for (int i = 0; i < 2; ++i) {
    if (result.stored[i]) continue;
    std::optional<SecretBytes> pem = wanted[i]->ToPem();
    const DWORD error = pem ? StorePairFile(location, folder, kinds[i], *pem) : NTE_FAIL;
    if (error != 0) {
      // Nobody else writes under the lock, so the first pair is still ours
      // to take back.
      if (i == 1 && result.restored[0]) {
        ForgetKeyFileReadings();
        (void)::unlinkat(folder, PairFileName(kinds[0]), 0);
        (void)kernel::SyncToDisk(folder);
        result.restored[0] = false;
      }
      if (unit.Valid()) FinishPairUnit(folder);
      result.error = error;
      return result;
    }
    result.restored[i] = true;
  }
  if (unit.Valid()) FinishPairUnit(folder);
  return result;
}

}  // namespace cipherdesk::cryptoapi
