#include "platform/kernel/file_checks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace cipherdesk::kernel {

UniqueFd OpenFile(const char* path, int flags, mode_t mode) noexcept {
  for (;;) {
    const int fd = ::open(path, flags | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EINTR) return UniqueFd(fd);
  }
}

UniqueFd OpenAtWithoutFollowing(int folder, const char* name, int flags, mode_t mode) noexcept {
  for (;;) {
    const int fd = ::openat(folder, name, flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EINTR) return UniqueFd(fd);
  }
}

bool IsRegularFile(int fd) noexcept {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

uid_t EffectiveUser() noexcept {
  static const uid_t user = ::geteuid();
  return user;
}

bool OwnedByUser(const struct stat& status) noexcept { return status.st_uid == EffectiveUser(); }

bool OpenToOthers(const struct stat& status) noexcept { return (status.st_mode & (S_IRWXG | S_IRWXO)) != 0; }

bool PrivateToUser(const struct stat& status) noexcept { return OwnedByUser(status) && !OpenToOthers(status); }

}  // namespace cipherdesk::kernel
