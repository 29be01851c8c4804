#include "file_engine/buffered_file_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "file_engine/stream_faults_seam_state.h"

namespace cipherdesk::toolkit::detail {
namespace {

constexpr std::int64_t kLargestPosition = std::numeric_limits<std::int32_t>::max();

}  // namespace

BufferedFileReader::BufferedFileReader(UniqueFd fd, std::optional<std::int32_t> size, std::int32_t largestPosition)
    : fd_(std::move(fd)),
      readAhead_(fd_.Get()),
      buffer_(std::make_unique<char[]>(kReadAhead)),
      size_(size.value_or(0)),
      regular_(size.has_value()),
      largestPosition_(largestPosition) {}

std::int32_t BufferedFileReader::Position() const noexcept {
  return static_cast<std::int32_t>(fileOffset_ - static_cast<std::int64_t>(end_ - next_));
}

std::int32_t BufferedFileReader::Size() const noexcept {
  const std::int32_t position = Position();
  // A file that ended before its reported length (sysfs reports 4096 and
  // holds a line) ends where its data does.
  if (size_ > position && !atEnd_) return size_;
  if (next_ == end_ && !failed_) static_cast<void>(Refill());
  if (failed_ && next_ == end_) return position + 1;  // positions stop below INT32_MAX
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(position + static_cast<std::int64_t>(end_ - next_), kLargestPosition));
}

std::int32_t BufferedFileReader::Read(void* buffer, std::int32_t count) noexcept {
  if (buffer == nullptr || count <= 0 || ReadFaultArmed()) return 0;
  const auto wanted =
      static_cast<std::size_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(count, largestPosition_ - Position())));
  auto* out = static_cast<char*>(buffer);
  std::size_t copied = 0;
  while (copied < wanted) {
    if (next_ == end_) {
      if (failed_) break;
      const std::size_t rest = wanted - copied;
      if (rest >= kReadAhead) {
        // Large requests go straight into the caller's buffer.
        const ssize_t got = readAhead_.ReadSome(out + copied, rest);
        if (got < 0) failed_ = true;
        atEnd_ = got == 0;
        if (got <= 0) break;
        fileOffset_ += got;
        copied += static_cast<std::size_t>(got);
        continue;
      }
      if (!Refill()) break;
    }
    const std::size_t take = std::min(end_ - next_, wanted - copied);
    std::memcpy(out + copied, buffer_.get() + next_, take);
    next_ += take;
    copied += take;
  }
  return static_cast<std::int32_t>(copied);
}

bool BufferedFileReader::Refill() const noexcept {
  const ssize_t got = readAhead_.ReadSome(buffer_.get(), kReadAhead);
  if (got < 0) failed_ = true;
  atEnd_ = got == 0;
  if (got <= 0) return false;
  next_ = 0;
  end_ = static_cast<std::size_t>(got);
  fileOffset_ += got;
  RefreshSize();
  return true;
}

void BufferedFileReader::RefreshSize() const noexcept {
  struct stat info {};
  if (regular_ && ::fstat(fd_.Get(), &info) == 0) {
    size_ = static_cast<std::int32_t>(std::min<std::int64_t>(info.st_size, kLargestPosition));
  }
}

}  // namespace cipherdesk::toolkit::detail
