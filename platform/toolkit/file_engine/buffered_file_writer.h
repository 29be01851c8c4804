#pragma once
// Writes a file through the write-behind's buffers (write_behind.h): one
// write(2) per 1000-byte chunk would dominate the time on large files, and a
// chunk is copied once, from the caller to where the file's bytes are
// written from. No failure is hidden: once a transfer to the file fails,
// the Write that ran into it and every later one return 0, and Flush
// reports false. Internal to the toolkit layer.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "file_engine/file_kind.h"
#include "file_engine/stream_io.h"
#include "file_engine/write_behind.h"

namespace cipherdesk::toolkit::detail {

class BufferedFileWriter {
 public:
  // `largestSize`: the length the file may reach; positions are 32-bit.
  BufferedFileWriter(UniqueFd fd, FileKind kind, std::int64_t largestSize = std::numeric_limits<std::int32_t>::max());
  // Drops what is still buffered: a writer that was not flushed belongs to a
  // run that did not complete, whose output must not grow any further.
  ~BufferedFileWriter() = default;
  BufferedFileWriter(const BufferedFileWriter&) = delete;
  BufferedFileWriter& operator=(const BufferedFileWriter&) = delete;

  // `count`, or 0 when nothing was stored: a failed transfer (now or
  // before), or a length past `largestSize`.
  [[nodiscard]] std::int32_t Write(const void* buffer, std::int32_t count) noexcept;
  // Bytes written so far, the buffered ones included.
  [[nodiscard]] std::int32_t Size() const noexcept { return static_cast<std::int32_t>(writeBehind_.Size()); }
  // Everything buffered to the file now, so that a failing transfer shows
  // at the step that wrote it; false when any byte so far did not reach it.
  [[nodiscard]] bool WriteOut() noexcept;
  // Everything buffered to the file and the file to the disk (a regular
  // file: a pipe or a terminal has no disk to reach).
  [[nodiscard]] bool Flush() noexcept;
  // Why the file failed (ENOSPC for a full disk, EFBIG past `largestSize`);
  // 0 while it has not.
  [[nodiscard]] int Failure() const noexcept;

 private:
  UniqueFd fd_;
  WriteBehind writeBehind_;  // all writes of fd_; ends before fd_ is closed
  std::int64_t largestSize_;
  bool failed_ = false;
  bool tooLarge_ = false;
};

}  // namespace cipherdesk::toolkit::detail
