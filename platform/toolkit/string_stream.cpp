#include "platform/toolkit/string_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr std::int64_t kLargestSize = std::numeric_limits<std::int32_t>::max();

}  // namespace

TStringStream::TStringStream(ByteString data) : data_(std::move(data)) {}

std::int32_t TStringStream::Read(void* buffer, std::int32_t count) {
  if (buffer == nullptr || count <= 0) return 0;
  const std::int64_t available = std::max<std::int64_t>(Size() - position_, 0);
  const auto taken = static_cast<std::int32_t>(std::min<std::int64_t>(count, available));
  if (taken > 0) std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(taken));
  position_ += taken;
  return taken;
}

std::int32_t TStringStream::Write(const void* buffer, std::int32_t count) {
  if (buffer == nullptr || count <= 0) return 0;
  const std::int64_t end = static_cast<std::int64_t>(position_) + count;
  if (end > kLargestSize) return 0;
  // Overwrites at the position and grows the string past its end as needed.
  const auto at = static_cast<std::size_t>(position_);
  const std::size_t overwritten = std::min(static_cast<std::size_t>(count), data_.size() - at);
  try {
    data_.replace(at, overwritten, static_cast<const char*>(buffer), static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    return 0;  // no memory to grow: nothing stored, and a stream never raises
  }
  position_ = static_cast<std::int32_t>(end);
  return count;
}

std::int32_t TStringStream::Position() const { return position_; }

std::int32_t TStringStream::Size() const {
  // A string handed in may be longer than 32-bit positions reach; the stream
  // shows only the part they can address.
  return static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(data_.size()), kLargestSize));
}
