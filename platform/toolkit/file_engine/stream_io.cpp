#include "file_engine/stream_io.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "file_engine/stream_faults_seam_state.h"
#include "platform/kernel/fd_io.h"

namespace cipherdesk::toolkit::detail {

ssize_t ReadSome(int fd, void* buffer, std::size_t count) noexcept {
  count = std::min<std::size_t>(count, SSIZE_MAX);
  const std::size_t allowed = ClaimReadAllowance(count);
  if (allowed == 0 && count > 0) {
    errno = EIO;  // the injected failing drive
    return -1;
  }
  const ssize_t got = kernel::ReadSome(fd, buffer, allowed);
  ReturnReadAllowance(allowed - static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  return got;
}

std::size_t WriteAll(int fd, const void* buffer, std::size_t count) noexcept {
  const std::size_t allowed = ClaimWriteAllowance(count);
  const std::size_t done = kernel::WriteAll(fd, buffer, allowed);
  if (done == allowed && done < count) errno = ENOSPC;  // the injected full disk
  return done;
}

bool SyncToDisk(int fd) noexcept {
  if (SyncFaultArmed()) {
    errno = EIO;  // the injected failing drive
    return false;
  }
  return kernel::SyncToDisk(fd);
}

void StartWriteBack(int fd) noexcept {
  // Offset and length 0: every dirty page of the file not yet under way.
  const int saved = errno;
  static_cast<void>(::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE));
  errno = saved;
}

bool ReadsRefused() noexcept { return ReadFaultArmed(); }

bool WritesGoThrough() noexcept { return WriteFaultArmed(); }

}  // namespace cipherdesk::toolkit::detail
