#pragma once
// The buffers of the thread a file stream hands its reads or writes to (a
// kernel worker thread). Internal to the toolkit layer.

#include <cstddef>
#include <memory>

namespace cipherdesk::toolkit::detail {

// The bytes a read-ahead or write-behind thread moves in one system call, and
// how many such buffers a stream keeps: memory stays at
// kIoBuffers * kIoBufferBytes per stream (2 MiB), whatever the file's size.
// The threads sleep while the ring is full (or empty) and are woken once all
// but one buffer are free again, so the ring's size sets how often the
// procedure's thread pays for a wake-up: a few tens of microseconds each on a
// virtual machine. Eight buffers cut the wake-ups of four by more than half
// and took 1 to 3 % off a file in memory; sixteen gained nothing more, their
// bytes lying too far ahead to be still in the cache when the copy reaches
// them.
inline constexpr std::size_t kIoBufferBytes = 256 * 1024;
inline constexpr std::size_t kIoBuffers = 8;

// kIoBuffers buffers of kIoBufferBytes, one after the other, not cleared
// (every byte is written before it is read); null when memory is short, and
// the caller again does the work itself.
[[nodiscard]] std::unique_ptr<char[]> AllocateIoBuffers() noexcept;

}  // namespace cipherdesk::toolkit::detail
