/*
 * Copies the caller's bytes into room lent by the write-behind, taking as many rooms as a chunk
 * needs, while WriteOut and Flush push out what is still buffered. The three share failed_: once
 * it is set, none of them hands anything more on.
 */
#include "file_engine/buffered_file_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "file_engine/next_bytes_prefetch.h"

namespace cipherdesk::toolkit::detail {

BufferedFileWriter::BufferedFileWriter(UniqueFd fd, FileKind kind, std::int64_t largestSize)
    : fd_(std::move(fd)), writeBehind_(fd_.Get(), kind), largestSize_(largestSize) {}

std::int32_t BufferedFileWriter::Write(const void* buffer, std::int32_t count) noexcept {
  if (failed_ || buffer == nullptr || count <= 0) return 0;
  // Size() includes buffered bytes. With a limit of 10000 and 9500 stored, a chunk of 1000 is
  // turned away whole, before any of it is copied.
  if (static_cast<std::int64_t>(Size()) + count > largestSize_) {
    tooLarge_ = true;
    return 0;
  }
  const auto* bytes = static_cast<const char*>(buffer);
  auto left = static_cast<std::size_t>(count);
  while (left > 0) {
    std::size_t room = 0;
    char* const into = writeBehind_.Room(&room);
    if (into == nullptr) {
      failed_ = true;
      return 0;
    }
    const std::size_t take = std::min(left, room);
    std::memcpy(into, bytes, take);
    // Where the next call most likely puts as many bytes again.
    PrefetchForWriting(into + take, std::min(room - take, static_cast<std::size_t>(count)));
    writeBehind_.Filled(take);
    bytes += take;
    left -= take;
  }
  // An armed write fault must show in the Write that crosses its limit.
  if (WritesGoThrough() && !writeBehind_.WriteThrough()) {
    failed_ = true;
    return 0;
  }
  return count;
}

bool BufferedFileWriter::WriteOut() noexcept {
  if (!failed_ && !writeBehind_.WriteOut()) failed_ = true;
  return !failed_;
}

bool BufferedFileWriter::Flush() noexcept {
  if (!failed_ && !writeBehind_.Flush()) failed_ = true;
  return !failed_;
}

int BufferedFileWriter::Failure() const noexcept {
  // The write-behind's own error number is the most exact reason, so it comes first; EIO covers a
  // failure that left no number.
  if (writeBehind_.Failure() != 0) return writeBehind_.Failure();
  if (tooLarge_) return EFBIG;
  return failed_ ? EIO : 0;
}

}  // namespace cipherdesk::toolkit::detail
