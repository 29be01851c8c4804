#pragma once
// Reads a file through a read-ahead buffer: the procedures take files in
// chunks of 1000 bytes, and one read(2) per chunk would dominate the time on
// files of hundreds of megabytes. Internal to the toolkit layer.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/toolkit/fd_io.h"
#include "platform/toolkit/read_ahead.h"

namespace cipherdesk::toolkit::detail {

class BufferedFileReader {
 public:
  static constexpr std::size_t kReadAhead = 128 * 1024;

  // `size` is the file's length when it was opened.
  BufferedFileReader(UniqueFd fd, std::int32_t size);

  // Up to `count` bytes from the position on; fewer only at the end of the
  // file or when a read fails. 0 at the end and on failure.
  [[nodiscard]] std::int32_t Read(void* buffer, std::int32_t count) noexcept;
  [[nodiscard]] std::int32_t Position() const noexcept;
  // The file's length as last seen: at the open and at every refill of the
  // buffer, which keeps the end test of the chunk loops free of system calls.
  [[nodiscard]] std::int32_t Size() const noexcept { return size_; }

 private:
  [[nodiscard]] bool Refill() noexcept;
  void RefreshSize() noexcept;

  UniqueFd fd_;
  ReadAhead readAhead_;  // all reads of fd_; ends before fd_ is closed
  std::unique_ptr<char[]> buffer_;
  std::size_t next_ = 0;        // first unread byte in buffer_
  std::size_t end_ = 0;         // end of the valid bytes in buffer_
  std::int64_t fileOffset_ = 0;  // the descriptor's offset: just past buffer_'s bytes
  std::int32_t size_;
};

}  // namespace cipherdesk::toolkit::detail
