#pragma once
// Reads a file through the read-ahead's buffers (read_ahead.h): the
// procedures take files in chunks of 1000 bytes, and one read(2) per chunk
// would dominate the time on files of hundreds of megabytes. A chunk is
// copied once, from where the file's bytes were read to the caller. Internal
// to the toolkit layer.
//
// The procedures' chunk loops end when the position reaches the size, so
// the size must never claim the end before the data ends. Many sources
// report a length that is not what they hold: /proc and sysfs files (0 or
// 4096), files that grow while read, pipes (0). Size() therefore is the
// file's reported length while the position is below it and the file has
// not ended there (a read gave its end of file), and beyond it looks ahead:
// it reads the next bytes into the buffer and counts them, so
// that it equals the position exactly when the end of the file has been
// reached. A read that fails while looking ahead makes Size() exceed the
// position, so the loop's next Read reports the failure instead of the
// loop ending as if complete.

#include <cstddef>
#include <cstdint>

#include "file_engine/file_kind.h"
#include "file_engine/read_ahead.h"
#include "file_engine/stream_io.h"

namespace cipherdesk::toolkit::detail {

class BufferedFileReader {
 public:
  // `size`: the file's length when it was opened (0 for a file that is not
  // regular, whose length is unknown). Reads stop at `largestPosition`; a
  // source with more bytes than that makes the Read at that position fail
  // (return 0) rather than end early.
  BufferedFileReader(UniqueFd fd, FileKind kind, std::int32_t size, std::int32_t largestPosition);

  // Up to `count` bytes from the position on; fewer only at the end of the
  // file, at `largestPosition`, or when a read fails. 0 at the end and on
  // failure.
  [[nodiscard]] std::int32_t Read(void* buffer, std::int32_t count) noexcept;
  [[nodiscard]] std::int32_t Position() const noexcept { return static_cast<std::int32_t>(position_); }
  // See above: never below the position, equal to it only at the end.
  [[nodiscard]] std::int32_t Size() const noexcept;

 private:
  // Makes sure some unread bytes are at hand; false at the end of the file
  // or on failure.
  [[nodiscard]] bool Fetch() const noexcept;
  void RefreshSize() const noexcept;

  UniqueFd fd_;
  mutable ReadAhead readAhead_;  // all reads of fd_; ends before fd_ is closed
  // Looking ahead from Size() fetches the next bytes, which is no change of
  // the stream's state as its user sees it.
  mutable const char* unread_ = nullptr;  // the next bytes, in readAhead_'s buffers
  mutable std::size_t available_ = 0;     // how many
  std::int64_t position_ = 0;
  mutable std::int32_t size_;    // the reported length, as last seen
  mutable bool failed_ = false;  // a read failed
  mutable bool atEnd_ = false;   // the last read met the end of the file
  const std::int32_t largestPosition_;
};

}  // namespace cipherdesk::toolkit::detail
