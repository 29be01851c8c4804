#include "platform/kernel/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/kernel/atomic_file_seam.h"
#include "platform/kernel/fd_io.h"
#include "platform/kernel/file_checks.h"
#include "platform/kernel/interrupt_cleanup.h"

namespace cipherdesk::kernel {
namespace {

constexpr std::string_view kMarker = ".cipherdesk-";
constexpr std::size_t kSuffixLength = 6;
// Room left in a 255-byte name for the temporary file's dot, marker and
// suffix.
constexpr std::size_t kLongestNamePart = 200;
constexpr int kAttempts = 100;

std::string RandomSuffix() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<unsigned> sequence{0};
  unsigned char bytes[kSuffixLength] = {};
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // The name needs only to be unlikely to be taken; O_EXCL guards it.
    const unsigned fallback = static_cast<unsigned>(::getpid()) * 7919u + sequence.fetch_add(1);
    for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(fallback >> (4 * i));
  }
  std::string suffix;
  for (const unsigned char byte : bytes) suffix += kAlphabet[byte % (sizeof kAlphabet - 1)];
  return suffix;
}

std::string TemporaryNameFor(const std::string& name) {
  std::string temporary(1, '.');
  temporary.append(name, 0, kLongestNamePart);
  temporary.append(kMarker);
  temporary += RandomSuffix();
  return temporary;
}

// An unnamed file gets its name by linking its /proc/self/fd entry, which
// any user may do; AT_EMPTY_PATH needs a privilege most users lack. Without
// /proc the named temporary file is the way.
bool UnnamedFilesCanBeNamed() noexcept {
  static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
  return usable;
}

// link(2) of the open unnamed file `fd` as `name` in `folder`: never
// replaces (EEXIST).
bool LinkUnnamed(int fd, int folder, const char* name) noexcept {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, path, folder, name, AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT) return false;
  // /proc went away since the open: the privileged way, where we have it.
  return ::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0;
}

}  // namespace

std::optional<FileIdentity> IdentityAt(int folder, const char* name) noexcept {
  struct stat status {};
  if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino};
}

bool IsTemporaryName(const std::string& name) noexcept {
  if (name.size() < 1 + kMarker.size() + kSuffixLength || name[0] != '.') return false;
  const std::size_t suffix = name.size() - kSuffixLength;
  if (std::string_view(name).substr(suffix - kMarker.size(), kMarker.size()) != kMarker) return false;
  for (std::size_t i = suffix; i < name.size(); ++i) {
    if (std::isalnum(static_cast<unsigned char>(name[i])) == 0) return false;
  }
  return true;
}

AtomicFile::~AtomicFile() {
  if (!temporaryName_.empty()) (void)::unlinkat(folder_.Get(), temporaryName_.c_str(), 0);
  ForgetRegistration(cleanupSlot_);
}

int AtomicFile::Open(int folder, const std::string& name, std::optional<FileIdentity> replacing) noexcept {
  if (content_.Valid() || committed_) return error_ = EINVAL;
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return error_ = EISDIR;
  try {
    name_ = name;
  } catch (...) {
    return error_ = ENOMEM;
  }
  folder_ = UniqueFd(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (!folder_.Valid()) return error_ = errno;
  replacing_ = replacing;
  if (!NamedTemporaryFilesForced() && UnnamedFilesCanBeNamed()) {
    content_ = UniqueFd(::openat(folder_.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    // EOPNOTSUPP: a file system without unnamed files; EISDIR or EINVAL: a
    // kernel that does not know them. Anything else would stop a named
    // file as well.
    if (!content_.Valid() && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return error_ = errno;
    unnamed_ = content_.Valid();
  }
  if (!content_.Valid()) {
    if (const int failure = OpenNamed(); failure != 0) return error_ = failure;
  }
  // The user's alone, whatever the umask; a caller that replaces a file
  // gives it that file's owner and rights.
  if (::fchmod(content_.Get(), 0600) != 0) return error_ = errno;
  return 0;
}

int AtomicFile::OpenNamed() noexcept {
  try {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      std::string candidate = TemporaryNameFor(name_);
      content_ = OpenAtWithoutFollowing(folder_.Get(), candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (content_.Valid()) {
        temporaryName_ = std::move(candidate);
        cleanupSlot_ = RegisterTemporaryFile(folder_.Get(), temporaryName_.c_str());
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
  } catch (...) {
    return ENOMEM;
  }
  return EEXIST;
}

CommitResult AtomicFile::Commit() noexcept {
  if (committed_ || !content_.Valid()) return Fail(CommitResult::kFailed, EINVAL);
  const CommitResult placed = replacing_ ? PlaceOver(*replacing_) : PlaceNew();
  if (placed != CommitResult::kDone) return placed;
  committed_ = true;
  if (!SyncToDisk(folder_.Get())) return Fail(CommitResult::kPlacedNotSynced, errno);
  error_ = 0;
  return CommitResult::kDone;
}

CommitResult AtomicFile::PlaceNew() noexcept {
  if (unnamed_) {
    if (LinkUnnamed(content_.Get(), folder_.Get(), name_.c_str())) return CommitResult::kDone;
    return Fail(errno == EEXIST ? CommitResult::kNameTaken : CommitResult::kFailed, errno);
  }
  const char* temporary = temporaryName_.c_str();
  if (::renameat2(folder_.Get(), temporary, folder_.Get(), name_.c_str(), RENAME_NOREPLACE) == 0) {
    ForgetTemporary();
    return CommitResult::kDone;
  }
  if (errno == EEXIST) return Fail(CommitResult::kNameTaken, errno);
  if (errno != EINVAL && errno != ENOSYS) return Fail(CommitResult::kFailed, errno);
  // A file system without the flag: a hard link never replaces either.
  if (::linkat(folder_.Get(), temporary, folder_.Get(), name_.c_str(), 0) == 0) {
    (void)::unlinkat(folder_.Get(), temporary, 0);
    ForgetTemporary();
    return CommitResult::kDone;
  }
  if (errno == EEXIST) return Fail(CommitResult::kNameTaken, errno);
  if (errno != EPERM && errno != EOPNOTSUPP) return Fail(CommitResult::kFailed, errno);
  // Neither (some FUSE file systems): look, then rename; only a writer that
  // comes between the two can still lose its file.
  if (IdentityAt(folder_.Get(), name_.c_str())) return Fail(CommitResult::kNameTaken, EEXIST);
  if (errno != ENOENT) return Fail(CommitResult::kFailed, errno);
  if (::renameat(folder_.Get(), temporary, folder_.Get(), name_.c_str()) != 0) {
    return Fail(CommitResult::kFailed, errno);
  }
  ForgetTemporary();
  return CommitResult::kDone;
}

CommitResult AtomicFile::PlaceOver(const FileIdentity& checked) noexcept {
  // rename(2) needs a name to move from.
  if (unnamed_ && temporaryName_.empty()) {
    if (const int failure = NameTheUnnamed(); failure != 0) return Fail(CommitResult::kFailed, failure);
  }
  // Checked as late as can be: what stands between this look and the
  // rename is one system call, and only a writer of this folder can use it.
  const std::optional<FileIdentity> now = IdentityAt(folder_.Get(), name_.c_str());
  if (!now && errno != ENOENT) return Fail(CommitResult::kFailed, errno);
  if (!now || *now != checked) return Fail(CommitResult::kChanged, 0);
  if (::renameat(folder_.Get(), temporaryName_.c_str(), folder_.Get(), name_.c_str()) != 0) {
    return Fail(CommitResult::kFailed, errno);
  }
  ForgetTemporary();
  return CommitResult::kDone;
}

int AtomicFile::NameTheUnnamed() noexcept {
  try {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      std::string candidate = TemporaryNameFor(name_);
      if (LinkUnnamed(content_.Get(), folder_.Get(), candidate.c_str())) {
        temporaryName_ = std::move(candidate);
        cleanupSlot_ = RegisterTemporaryFile(folder_.Get(), temporaryName_.c_str());
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
  } catch (...) {
    return ENOMEM;
  }
  return EEXIST;
}

CommitResult AtomicFile::Fail(CommitResult result, int error) noexcept {
  error_ = error;
  return result;
}

void AtomicFile::ForgetTemporary() noexcept {
  temporaryName_.clear();
  ForgetRegistration(cleanupSlot_);
  cleanupSlot_ = -1;
}

}  // namespace cipherdesk::kernel
