#pragma once
// The file streams' transfers: the kernel's loops (platform/kernel/fd_io.h)
// with the armed test faults (stream_faults_seam.h) in front. The one place of
// the file engine that asks the faults anything. Internal to the toolkit
// layer; code that must stay outside the stream faults (the key store, say)
// calls the kernel's loops.

#include <sys/types.h>

#include <cstddef>

#include "platform/kernel/unique_fd.h"

namespace cipherdesk::toolkit::detail {

using kernel::UniqueFd;

// kernel::ReadSome, honouring the armed read fault.
// Returns the bytes read, 0 at the end of the file, -1 on failure (errno).
[[nodiscard]] ssize_t ReadSome(int fd, void* buffer, std::size_t count) noexcept;

// kernel::WriteAll, honouring the armed write fault (the injected full disk
// fails with ENOSPC). Returns how many reached the file; fewer than `count`
// means the write failed (errno tells why).
[[nodiscard]] std::size_t WriteAll(int fd, const void* buffer, std::size_t count) noexcept;

// kernel::SyncToDisk, honouring the armed sync fault. False on failure.
[[nodiscard]] bool SyncToDisk(int fd) noexcept;

// Starts sending the file's written pages to the disk, without waiting for
// them, so that a later sync has less to wait for. A hint: nothing fails.
void StartWriteBack(int fd) noexcept;

// True while the armed read fault refuses every stream Read outright, bytes
// already read ahead included.
[[nodiscard]] bool ReadsRefused() noexcept;

// True while a write fault is armed: every Write must then reach write(2)
// on the caller's thread before it returns, so that the fault shows in the
// Write that crosses its limit and not later in a flush.
[[nodiscard]] bool WritesGoThrough() noexcept;

}  // namespace cipherdesk::toolkit::detail
