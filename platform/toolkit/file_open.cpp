#include "platform/toolkit/file_open.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <optional>
#include <string>

#include "platform/toolkit/errors.h"
#include "platform/toolkit/system_path.h"

namespace cipherdesk::toolkit::detail {
namespace {

constexpr std::int64_t kLargestFile = std::numeric_limits<std::int32_t>::max();

// O_NONBLOCK keeps open(2) from waiting on a FIFO for its other end; such a
// file is then refused as not regular. O_NOCTTY keeps a terminal from
// becoming ours.
constexpr int kCommonFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

[[nodiscard]] UniqueFd OpenPath(const ByteString& path, int flags) {
  // A byte string may hold a zero byte, a path cannot: opening the part
  // before it would open another file than the one named.
  if (path.find('\0') != ByteString::npos) return UniqueFd();
  // A path that does not decode names no file of ours.
  const std::optional<std::string> systemPath = SystemPath(path);
  if (!systemPath) return UniqueFd();
  for (;;) {
    const int fd = ::open(systemPath->c_str(), flags, 0666);
    if (fd >= 0 || errno != EINTR) return UniqueFd(fd);
  }
}

[[nodiscard]] bool LockExclusively(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Regular files only: a directory or a device would "open" but never behave
// like the file the procedures expect.
[[nodiscard]] bool IsRegularFile(int fd, struct stat& info) {
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// Back to blocking transfers, which is what a regular file gives anyway.
[[nodiscard]] bool ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

[[nodiscard]] bool TruncateToEmpty(int fd) {
  for (;;) {
    if (::ftruncate(fd, 0) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

FileForReading OpenForReading(const ByteString& path) {
  const ByteString failure = "Cannot open file " + path;
  UniqueFd fd = OpenPath(path, O_RDONLY | kCommonFlags);
  struct stat info {};
  if (!fd.Valid() || !IsRegularFile(fd.Get(), info) || !LockExclusively(fd.Get()) ||
      !ClearNonBlocking(fd.Get())) {
    throw EFOpenError(failure);
  }
  if (info.st_size > kLargestFile) {
    throw EFOpenError(failure + ": files of 2 GiB or more are not supported");
  }
  return FileForReading{std::move(fd), static_cast<std::int32_t>(info.st_size)};
}

UniqueFd CreateForWriting(const ByteString& path) {
  // No O_TRUNC: the file is cut only once it is known to be ours alone, so
  // naming a file that is open elsewhere (the source, say) leaves it whole.
  UniqueFd fd = OpenPath(path, O_WRONLY | O_CREAT | kCommonFlags);
  struct stat info {};
  if (!fd.Valid() || !IsRegularFile(fd.Get(), info) || !LockExclusively(fd.Get()) ||
      !TruncateToEmpty(fd.Get()) || !ClearNonBlocking(fd.Get())) {
    throw EFCreateError("Cannot create file " + path);
  }
  return fd;
}

}  // namespace cipherdesk::toolkit::detail
