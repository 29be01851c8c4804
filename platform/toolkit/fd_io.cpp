/*
 * Wraps read, write and fsync so that signal interruptions stay hidden from callers and injected
 * faults look like ordinary system errors. Both transfers first claim their bytes from the fault
 * state and move no more than they were granted.
 */
#include "platform/toolkit/fd_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/toolkit/fault_state.h"

namespace cipherdesk::toolkit::detail {

ssize_t ReadSome(int fd, void* buffer, std::size_t count) noexcept {
  count = std::min<std::size_t>(count, SSIZE_MAX);
  const std::size_t allowed = ClaimReadAllowance(count);
  if (allowed == 0 && count > 0) {
    errno = EIO;  // the injected failing drive
    return -1;
  }
  for (;;) {
    const ssize_t got = ::read(fd, buffer, allowed);
    if (got >= 0 || errno != EINTR) {
      // Gives back what the claim did not use: with 4096 granted and 100 read, 3996 return; on a
      // failure got is -1, counts as 0, and the whole claim returns.
      ReturnReadAllowance(allowed - static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
      return got;
    }
  }
}

std::size_t WriteAll(int fd, const void* buffer, std::size_t count) noexcept {
  const std::size_t allowed = ClaimWriteAllowance(count);
  const auto* bytes = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < allowed) {
    const ssize_t put = ::write(fd, bytes + done, std::min<std::size_t>(allowed - done, SSIZE_MAX));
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
  // Every granted byte was written here, so a shortfall can only come from a claim smaller than
  // count.
  if (done < count) errno = ENOSPC;  // the injected full disk
  return done;
}

bool SyncToDisk(int fd) noexcept {
  if (SyncFaultArmed()) {
    errno = EIO;  // the injected failing drive
    return false;
  }
  for (;;) {
    if (::fsync(fd) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace cipherdesk::toolkit::detail
