#include "platform/cryptoapi/key_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/cryptoapi/key_store_hooks.h"
#include "platform/kernel/data_home_check.h"
#include "platform/kernel/unique_fd.h"
#include "platform/kernel/user_folders.h"

namespace cipherdesk::cryptoapi {
namespace {

using kernel::UniqueFd;

constexpr std::string_view kTemporaryPrefix = ".tmp-";
// A PEM of a 16384-bit key is about 12 KiB; anything far larger is not ours.
constexpr std::size_t kMaxPairFileBytes = 64 * 1024;

std::atomic<PairWriteHook> pairWriteHook{nullptr};

void ReachStage(PairWriteStage stage) {
  if (PairWriteHook hook = pairWriteHook.load(std::memory_order_acquire)) hook(stage);
}

DWORD StoreErrorFromErrno(int error, DWORD whenMissing) {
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

bool IsPrivateToUs(const struct stat& status) {
  return status.st_uid == ::geteuid() && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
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
Outcome<UniqueFd> OpenPrivateFolder(int parent, const std::string& parentPath, const char* name,
                                    bool createMissing) {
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
  Outcome<UniqueFd> app =
      OpenPrivateFolder(dataHome.value().Get(), location.dataHome, "cipherdesk", createMissing);
  if (!app.ok()) return app;
  return OpenPrivateFolder(app.value().Get(), appPath, "keys", createMissing);
}

Outcome<UniqueFd> OpenContainerFolder(const ContainerLocation& location) {
  Outcome<UniqueFd> keys = OpenKeysFolder(location, false);
  if (!keys.ok()) return keys;
  return OpenPrivateFolder(keys.value().Get(), location.dataHome + "/cipherdesk/keys", location.name.c_str(),
                           false);
}

Outcome<RsaKeyPair> ReadPairFile(int folder, PairKind kind) {
  UniqueFd file(::openat(folder, PairFileName(kind), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.Valid()) return Failure{StoreErrorFromErrno(errno, NTE_NO_KEY)};
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) return Failure{NTE_FAIL};
  if (!IsPrivateToUs(status)) return Failure{NTE_PERM};
  if (!S_ISREG(status.st_mode) || static_cast<std::size_t>(status.st_size) > kMaxPairFileBytes) {
    return Failure{NTE_KEYSET_ENTRY_BAD};
  }
  // Read to the end rather than trusting st_size; one byte more than the
  // limit tells an over-long file.
  SecretBytes pem(kMaxPairFileBytes + 1);
  std::size_t filled = 0;
  while (filled < pem.size()) {
    const ssize_t n = ::read(file.Get(), pem.data() + filled, pem.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure{NTE_FAIL};
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled > kMaxPairFileBytes) return Failure{NTE_KEYSET_ENTRY_BAD};
  std::optional<RsaKeyPair> pair =
      RsaKeyPair::FromPem(std::string_view(reinterpret_cast<const char*>(pem.data()), filled));
  if (!pair) return Failure{NTE_KEYSET_ENTRY_BAD};
  return *pair;
}

bool LockExclusively(int folder) {
  while (::flock(folder, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Temporaries left by a writer that died. Only called under the container
// lock, when no live writer can have one open.
void RemoveStaleTemporaries(int folder) {
  UniqueFd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing.Valid()) return;
  DIR* dir = ::fdopendir(listing.Get());
  if (dir == nullptr) return;
  (void)listing.Release();  // closedir closes it now
  while (const dirent* entry = ::readdir(dir)) {
    if (std::string_view(entry->d_name).starts_with(kTemporaryPrefix)) {
      (void)::unlinkat(folder, entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// 0 when stored; NTE_EXISTS if a pair file of this kind is already there.
DWORD StorePairFile(int folder, PairKind kind, const SecretBytes& pem) {
  static std::atomic<unsigned> sequence{0};
  std::string temporaryName;
  UniqueFd temporary;
  for (int attempt = 0; attempt < 100 && !temporary.Valid(); ++attempt) {
    temporaryName = std::string(kTemporaryPrefix) + PairFileName(kind) + "-" + std::to_string(::getpid()) + "-" +
                    std::to_string(sequence.fetch_add(1));
    temporary = UniqueFd(::openat(folder, temporaryName.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!temporary.Valid() && errno != EEXIST) return StoreErrorFromErrno(errno, NTE_FAIL);
  }
  if (!temporary.Valid()) return NTE_FAIL;
  ReachStage(PairWriteStage::TemporaryCreated);

  const std::size_t half = pem.size() / 2;
  bool written = WriteAll(temporary.Get(), pem.data(), half);
  if (written) ReachStage(PairWriteStage::TemporaryHalfWritten);
  written = written && WriteAll(temporary.Get(), pem.data() + half, pem.size() - half) &&
            ::fsync(temporary.Get()) == 0;
  temporary = UniqueFd();
  if (!written) {
    (void)::unlinkat(folder, temporaryName.c_str(), 0);
    return NTE_FAIL;
  }
  ReachStage(PairWriteStage::TemporarySynced);

  // link() never replaces an existing name, unlike rename().
  const bool linked = ::linkat(folder, temporaryName.c_str(), folder, PairFileName(kind), 0) == 0;
  const int linkError = errno;
  if (linked) ReachStage(PairWriteStage::Linked);
  (void)::unlinkat(folder, temporaryName.c_str(), 0);
  if (!linked) return linkError == EEXIST ? NTE_EXISTS : StoreErrorFromErrno(linkError, NTE_FAIL);
  if (::fsync(folder) != 0) return NTE_FAIL;
  return 0;
}

}  // namespace

const char* PairFileName(PairKind kind) {
  return kind == PairKind::Signature ? "signature.pem" : "exchange.pem";
}

DWORD CreateContainer(const ContainerLocation& location) {
  Outcome<UniqueFd> keys = OpenKeysFolder(location, true);
  if (!keys.ok()) return keys.error();
  if (::mkdirat(keys.value().Get(), location.name.c_str(), 0700) != 0) {
    return errno == EEXIST ? NTE_EXISTS : StoreErrorFromErrno(errno, NTE_FAIL);
  }
  (void)::fsync(keys.value().Get());
  Outcome<UniqueFd> container =
      OpenPrivateFolder(keys.value().Get(), location.dataHome + "/cipherdesk/keys", location.name.c_str(), false);
  return container.ok() ? 0 : container.error();
}

DWORD CheckContainer(const ContainerLocation& location) {
  Outcome<UniqueFd> container = OpenContainerFolder(location);
  return container.ok() ? 0 : container.error();
}

Outcome<RsaKeyPair> LoadPair(const ContainerLocation& location, PairKind kind) {
  Outcome<UniqueFd> container = OpenContainerFolder(location);
  if (!container.ok()) return Failure{container.error()};
  return ReadPairFile(container.value().Get(), kind);
}

Outcome<RsaKeyPair> LoadOrCreatePair(const ContainerLocation& location, PairKind kind) {
  Outcome<UniqueFd> container = OpenContainerFolder(location);
  if (!container.ok()) return Failure{container.error()};
  const int folder = container.value().Get();
  // Held until `container` closes the folder.
  if (!LockExclusively(folder)) return Failure{NTE_FAIL};
  RemoveStaleTemporaries(folder);

  Outcome<RsaKeyPair> stored = ReadPairFile(folder, kind);
  if (stored.ok() || stored.error() != NTE_NO_KEY) return stored;

  std::optional<RsaKeyPair> pair = RsaKeyPair::Generate();
  if (!pair) return Failure{NTE_FAIL};
  std::optional<SecretBytes> pem = pair->ToPem();
  if (!pem) return Failure{NTE_FAIL};
  const DWORD error = StorePairFile(folder, kind, *pem);
  // Someone wrote the pair without taking the lock: theirs stays.
  if (error == NTE_EXISTS) return ReadPairFile(folder, kind);
  if (error != 0) return Failure{error};
  return *pair;
}

void SetPairWriteHookForTesting(PairWriteHook hook) { pairWriteHook.store(hook, std::memory_order_release); }

}  // namespace cipherdesk::cryptoapi
