#pragma once
// File descriptors: the read and write loops that cope with
// signals and short transfers. Internal to the toolkit layer.

#include <sys/types.h>

#include <cstddef>

#include "platform/kernel/unique_fd.h"

namespace cipherdesk::toolkit::detail {

using kernel::UniqueFd;

// One read(2) of up to `count` bytes, repeated when a signal interrupts it.
// Honours the armed read fault (stream_faults.h).
// Returns the bytes read, 0 at the end of the file, -1 on failure (errno).
[[nodiscard]] ssize_t ReadSome(int fd, void* buffer, std::size_t count) noexcept;

// Writes all `count` bytes, looping over short writes and interruptions.
// Returns how many reached the file; fewer than `count` means the write
// failed (errno tells why). Honours the armed write fault (stream_faults.h).
[[nodiscard]] std::size_t WriteAll(int fd, const void* buffer, std::size_t count) noexcept;

// fsync(2), repeated when a signal interrupts it. False on failure. Honours
// the armed sync fault (stream_faults.h).
[[nodiscard]] bool SyncToDisk(int fd) noexcept;

}  // namespace cipherdesk::toolkit::detail
