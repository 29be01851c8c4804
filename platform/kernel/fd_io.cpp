#include "platform/kernel/fd_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace cipherdesk::kernel {

ssize_t ReadSome(int fd, void* buffer, std::size_t count) noexcept {
  count = std::min<std::size_t>(count, SSIZE_MAX);
  for (;;) {
    const ssize_t got = ::read(fd, buffer, count);
    if (got >= 0 || errno != EINTR) return got;
  }
}

ssize_t ReadFull(int fd, void* buffer, std::size_t count) noexcept {
  count = std::min<std::size_t>(count, SSIZE_MAX);
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ReadSome(fd, bytes + done, count - done);
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

std::size_t WriteAll(int fd, const void* buffer, std::size_t count) noexcept {
  const auto* bytes = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t put = ::write(fd, bytes + done, std::min<std::size_t>(count - done, SSIZE_MAX));
    if (put < 0) {
      if (errno == EINTR) continue;
      return done;
    }
    if (put == 0) {
      // write(2) stores nothing only when it cannot go on; retrying would spin.
      errno = EIO;
      return done;
    }
    done += static_cast<std::size_t>(put);
  }
  return done;
}

bool SyncToDisk(int fd) noexcept {
  for (;;) {
    if (::fsync(fd) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool Lock(int fd, LockKind kind, LockWait wait) noexcept {
  const int operation = (kind == LockKind::kShared ? LOCK_SH : LOCK_EX) | (wait == LockWait::kDontBlock ? LOCK_NB : 0);
  for (;;) {
    if (::flock(fd, operation) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool ClearNonBlocking(int fd) noexcept {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace cipherdesk::kernel
