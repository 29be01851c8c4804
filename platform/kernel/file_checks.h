#pragma once
// Opening without being led elsewhere, and the checks on what was opened:
// a regular file, and a file or folder that is the user's alone.

#include <sys/stat.h>
#include <sys/types.h>

#include "platform/kernel/unique_fd.h"

namespace cipherdesk::kernel {

// open(2) with O_CLOEXEC added, repeated when a signal interrupts it.
// Invalid on failure (errno).
[[nodiscard]] UniqueFd OpenFile(const char* path, int flags, mode_t mode = 0) noexcept;

// openat(2) of `name` in the open folder `folder`, with O_NOFOLLOW and
// O_CLOEXEC added: a symbolic link as the last name is refused (ELOOP)
// rather than followed. Repeated when a signal interrupts it. Invalid on
// failure (errno).
[[nodiscard]] UniqueFd OpenAtWithoutFollowing(int folder, const char* name, int flags, mode_t mode = 0) noexcept;

// True when `fd` is a regular file: not a folder, FIFO, socket or device,
// whose reads would block, never end or mean something else.
[[nodiscard]] bool IsRegularFile(int fd) noexcept;

// The effective user, asked of the kernel once: the programs never change
// it, and the checks want it for every folder and file they look at.
[[nodiscard]] uid_t EffectiveUser() noexcept;

// Owned by the effective user.
[[nodiscard]] bool OwnedByUser(const struct stat& status) noexcept;

// Any right at all for the group or for others.
[[nodiscard]] bool OpenToOthers(const struct stat& status) noexcept;

// Owned by the effective user and closed to everyone else.
[[nodiscard]] bool PrivateToUser(const struct stat& status) noexcept;

}  // namespace cipherdesk::kernel
