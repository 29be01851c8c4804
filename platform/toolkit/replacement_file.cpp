#include "platform/toolkit/replacement_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <optional>

#include "platform/kernel/fd_io.h"
#include "platform/kernel/file_checks.h"
#include "platform/toolkit/errors.h"
#include "platform/toolkit/file_open.h"

namespace cipherdesk::toolkit::detail {
namespace {

// Symbolic links followed before the chain counts as a loop, as the kernel
// does.
constexpr int kMostLinks = 40;
// Room left in a 255-byte name for the temporary file's prefix and suffix.
constexpr std::size_t kLongestNamePart = 200;
constexpr char kTemporaryMarker[] = ".cipherdesk-";

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path of the file that `path` leads to through symbolic links (the path
// itself when it is none, or names nothing yet), or nothing with errno set.
std::optional<std::string> FollowLinks(std::string path) {
  for (int hops = 0; hops <= kMostLinks; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    path = target.starts_with('/') ? target : FolderOf(path) + "/" + target;
  }
  errno = ELOOP;
  return std::nullopt;
}

std::string RandomSuffix() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<unsigned> sequence{0};
  unsigned char bytes[6] = {};
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // The name needs only to be unlikely to be taken; O_EXCL guards it.
    const unsigned fallback = static_cast<unsigned>(::getpid()) * 7919u + sequence.fetch_add(1);
    for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(fallback >> (4 * i));
  }
  std::string suffix;
  for (const unsigned char byte : bytes) suffix += kAlphabet[byte % (sizeof kAlphabet - 1)];
  return suffix;
}

}  // namespace

ReplacementFile::ReplacementFile(const std::string& systemPath, const ByteString& failure) {
  const auto raise = [&failure](int error) { throw EFCreateError(failure, error); };
  const std::optional<std::string> target = FollowLinks(systemPath);
  if (!target) raise(errno);
  name_ = NameOf(*target);
  if (name_.empty() || name_ == "." || name_ == "..") raise(EISDIR);
  folder_ = UniqueFd(::open(FolderOf(*target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder_.Valid()) raise(errno);

  // An existing destination: a regular file that we may write and that
  // nobody holds. It is only opened, never changed.
  struct stat existing {};
  const bool exists = ::fstatat(folder_.Get(), name_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) raise(errno);
  if (exists) {
    if (S_ISDIR(existing.st_mode)) raise(EISDIR);
    heldDestination_ = kernel::OpenAtWithoutFollowing(folder_.Get(), name_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY);
    if (!heldDestination_.Valid()) raise(errno);
    if (::fstat(heldDestination_.Get(), &existing) != 0) raise(errno);
    if (!S_ISREG(existing.st_mode)) raise(EINVAL);
    if (!kernel::Lock(heldDestination_.Get(), kernel::LockKind::kExclusive, kernel::LockWait::kDontBlock)) {
      raise(errno == EWOULDBLOCK ? EBUSY : errno);
    }
    if (IsOpenSource(existing.st_dev, existing.st_ino)) raise(EBUSY);
  }

  std::string prefix(1, '.');
  prefix.append(name_, 0, kLongestNamePart);
  prefix.append(kTemporaryMarker);
  for (int attempt = 0; attempt < 100 && !temporary_.Valid(); ++attempt) {
    temporaryName_ = prefix + RandomSuffix();
    temporary_ = kernel::OpenAtWithoutFollowing(folder_.Get(), temporaryName_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (!temporary_.Valid() && errno != EEXIST) raise(errno);
  }
  if (!temporary_.Valid()) raise(EEXIST);

  // The replacement takes the place of what was there: same owner, same
  // rights (set after the owner, which would clear set-id bits). A new file
  // is the user's alone, whatever the umask.
  bool kept = true;
  if (exists) {
    struct stat made {};
    kept = ::fstat(temporary_.Get(), &made) == 0 &&
           ((made.st_uid == existing.st_uid && made.st_gid == existing.st_gid) ||
            ::fchown(temporary_.Get(), existing.st_uid, existing.st_gid) == 0) &&
           ::fchmod(temporary_.Get(), existing.st_mode & 07777) == 0;
  } else {
    kept = ::fchmod(temporary_.Get(), 0600) == 0;
  }
  if (!kept) {
    const int error = errno;
    (void)::unlinkat(folder_.Get(), temporaryName_.c_str(), 0);
    raise(error);
  }
}

ReplacementFile::~ReplacementFile() {
  if (!committed_ && folder_.Valid() && !temporaryName_.empty()) {
    (void)::unlinkat(folder_.Get(), temporaryName_.c_str(), 0);
  }
}

UniqueFd ReplacementFile::TakeDescriptor() noexcept { return std::move(temporary_); }

bool ReplacementFile::Commit() noexcept {
  if (committed_) return false;
  if (::renameat(folder_.Get(), temporaryName_.c_str(), folder_.Get(), name_.c_str()) != 0) return false;
  committed_ = true;
  return SyncToDisk(folder_.Get());
}

}  // namespace cipherdesk::toolkit::detail
