/*
 * Serves reads from buffers lent by the read-ahead, through one window of unread bytes that Read
 * and Size share. Both refill it through Fetch, which asks for more only when the window is empty,
 * so bytes found while Size looks ahead are the ones the next Read delivers. A failed read is
 * remembered and not tried again.
 */
#include "file_engine/buffered_file_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "file_engine/next_bytes_prefetch.h"

namespace cipherdesk::toolkit::detail {
namespace {

constexpr std::int64_t kLargestPosition = std::numeric_limits<std::int32_t>::max();

}  // namespace

BufferedFileReader::BufferedFileReader(UniqueFd fd, FileKind kind, std::int32_t size, std::int32_t largestPosition)
    : fd_(std::move(fd)), readAhead_(fd_.Get(), kind), size_(size), largestPosition_(largestPosition) {}

std::int32_t BufferedFileReader::Size() const noexcept {
  const std::int32_t position = Position();
  // A file that ended before its reported length (sysfs reports 4096 and
  // holds a line) ends where its data does.
  if (size_ > position && !atEnd_) return size_;
  // The result can be dropped because available_ and failed_ carry it to the lines below.
  if (available_ == 0 && !failed_) static_cast<void>(Fetch());
  if (failed_ && available_ == 0) return position + 1;  // positions stop below INT32_MAX
  // At position 5000 with 1200 bytes fetched this gives 6200; the sum is 64-bit so that it cannot
  // overflow before it is capped.
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(position + static_cast<std::int64_t>(available_), kLargestPosition));
}

std::int32_t BufferedFileReader::Read(void* buffer, std::int32_t count) noexcept {
  if (buffer == nullptr || count <= 0 || ReadsRefused()) return 0;
  // With a limit of 10000 and the position at 9500, a request for 1000 becomes 500; at the limit
  // itself it becomes 0 and nothing is fetched.
  const auto wanted =
      static_cast<std::size_t>(std::max<std::int64_t>(0, std::min<std::int64_t>(count, largestPosition_ - position_)));
  auto* out = static_cast<char*>(buffer);
  std::size_t copied = 0;
  while (copied < wanted && Fetch()) {
    const std::size_t take = std::min(available_, wanted - copied);
    std::memcpy(out + copied, unread_, take);
    unread_ += take;
    available_ -= take;
    copied += take;
  }
  position_ += static_cast<std::int64_t>(copied);
  // The next call most likely asks for as many bytes again.
  PrefetchForReading(unread_, std::min(available_, copied));
  return static_cast<std::int32_t>(copied);
}

bool BufferedFileReader::Fetch() const noexcept {
  if (available_ > 0) return true;
  if (failed_) return false;
  const ssize_t got = readAhead_.Next(&unread_);
  if (got < 0) failed_ = true;
  atEnd_ = got == 0;
  if (got <= 0) return false;
  available_ = static_cast<std::size_t>(got);
  RefreshSize();
  return true;
}

void BufferedFileReader::RefreshSize() const noexcept {
  const off_t reported = readAhead_.ReportedSize();
  // A negative report leaves the last known size in place.
  if (reported >= 0) size_ = static_cast<std::int32_t>(std::min<std::int64_t>(reported, kLargestPosition));
}

}  // namespace cipherdesk::toolkit::detail
