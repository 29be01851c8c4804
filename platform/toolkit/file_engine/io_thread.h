#pragma once
// The buffers of the thread a file stream hands its reads or writes to (a
// kernel worker thread). Internal to the toolkit layer.

#include <cstddef>
#include <memory>

namespace cipherdesk::toolkit::detail {

// The bytes a read-ahead or write-behind thread moves in one system call, and
// how many such buffers a stream keeps: memory stays at
// kIoBuffers * kIoBufferBytes per stream, whatever the file's size.
inline constexpr std::size_t kIoBufferBytes = 256 * 1024;
inline constexpr std::size_t kIoBuffers = 4;

// kIoBuffers buffers of kIoBufferBytes, one after the other, not cleared
// (every byte is written before it is read); null when memory is short, and
// the caller again does the work itself.
[[nodiscard]] std::unique_ptr<char[]> AllocateIoBuffers() noexcept;

}  // namespace cipherdesk::toolkit::detail
