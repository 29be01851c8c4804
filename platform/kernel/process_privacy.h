#pragma once
// Keeps the process's memory (passwords, keys, plaintext) off the disk: no
// core dump, and no other process of the same user may attach to it or read
// its memory through /proc.

namespace cipherdesk::kernel {

// Makes the process non-dumpable and sets its core file limit to zero. False
// when either refuses (the caller goes on: the rest of its protection holds).
[[nodiscard]] bool KeepMemoryPrivate() noexcept;

}  // namespace cipherdesk::kernel
