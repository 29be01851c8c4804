#pragma once
// The file-descriptor loops every layer needs: transfers that cope with
// signals and short counts, syncing to the disk, and flock(2). They are the
// plain system calls, with no test fault in the way; the file streams add
// theirs on top (platform/toolkit/fd_io.h).

#include <sys/types.h>

#include <cstddef>

namespace cipherdesk::kernel {

// One read(2) of up to `count` bytes, repeated when a signal interrupts it.
// Returns the bytes read, 0 at the end of the file, -1 on failure (errno).
[[nodiscard]] ssize_t ReadSome(int fd, void* buffer, std::size_t count) noexcept;

// Reads until `count` bytes are in or the file ends, whatever short counts
// the descriptor gives (a pipe, a terminal). Returns the bytes read, fewer
// than `count` only at the end of the file; -1 on failure (errno).
[[nodiscard]] ssize_t ReadFull(int fd, void* buffer, std::size_t count) noexcept;

// Writes all `count` bytes, looping over short writes and interruptions.
// Returns how many reached the file; fewer than `count` means the write
// failed (errno tells why; EIO when write(2) stored nothing and gave no
// reason).
[[nodiscard]] std::size_t WriteAll(int fd, const void* buffer, std::size_t count) noexcept;

// fsync(2), repeated when a signal interrupts it. On a file it puts the
// file's data on the disk; on a folder, the names just made, linked or
// renamed in it. False on failure (errno).
[[nodiscard]] bool SyncToDisk(int fd) noexcept;

enum class LockKind { kShared, kExclusive };
enum class LockWait { kBlock, kDontBlock };

// flock(2), repeated when a signal interrupts it. False on failure (errno;
// EWOULDBLOCK when another holder keeps it and `wait` is kDontBlock).
[[nodiscard]] bool Lock(int fd, LockKind kind, LockWait wait) noexcept;

// Takes O_NONBLOCK off again, once an open that must not wait (a FIFO's
// other end) is done. False on failure (errno).
[[nodiscard]] bool ClearNonBlocking(int fd) noexcept;

}  // namespace cipherdesk::kernel
