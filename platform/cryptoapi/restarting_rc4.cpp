#include "platform/cryptoapi/restarting_rc4.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace cipherdesk::cryptoapi {
namespace {

// After a failed RC4 call nobody knows where the stream is: the next use
// starts it again.
constexpr std::size_t kStreamLost = std::numeric_limits<std::size_t>::max();

// 16 bytes at a time in one vector register (every x86-64 has SSE2; GCC and
// clang lower the type to whatever the target has), the tail byte by byte.
// The copies in and out are unaligned loads and stores, not calls.
using Block = std::uint8_t __attribute__((vector_size(16)));

void XorInto(std::uint8_t* data, const std::uint8_t* pad, std::size_t size) {
  std::size_t i = 0;
  for (; i + sizeof(Block) <= size; i += sizeof(Block)) {
    Block d;
    Block p;
    std::memcpy(&d, data + i, sizeof d);
    std::memcpy(&p, pad + i, sizeof p);
    d ^= p;
    std::memcpy(data + i, &d, sizeof d);
  }
  for (; i < size; ++i) data[i] ^= pad[i];
}

}  // namespace

std::optional<RestartingRc4> RestartingRc4::Create(std::span<const std::uint8_t> key) {
  std::optional<Rc4Stream> stream = Rc4Stream::Create(key, true);
  if (!stream) return std::nullopt;
  return RestartingRc4(std::move(*stream));
}

bool RestartingRc4::Apply(std::span<std::uint8_t> data, bool final) {
  const std::size_t end = position_ + data.size();
  if (end > pad_.size() && pad_.size() < kMaxPadBytes && !GrowPad(std::min(end, kMaxPadBytes))) return false;
  const std::size_t fromPad = position_ < pad_.size() ? std::min(data.size(), pad_.size() - position_) : 0;
  if (fromPad != 0) XorInto(data.data(), pad_.data() + position_, fromPad);
  if (fromPad < data.size() && !RunStream(position_ + fromPad, data.subspan(fromPad))) return false;
  position_ = final ? 0 : end;
  return true;
}

bool RestartingRc4::GrowPad(std::size_t end) {
  const std::size_t old = pad_.size();
  pad_.resize(end);  // zeros: the keystream itself once RC4 has run over them
  if (!RunStream(old, std::span(pad_).subspan(old))) {
    pad_.resize(old);
    return false;
  }
  return true;
}

bool RestartingRc4::RunStream(std::size_t from, std::span<std::uint8_t> data) {
  if (streamAt_ > from) {
    if (!stream_.Restart()) return false;
    streamAt_ = 0;
  }
  if (streamAt_ < from) {
    // Only after a run of calls beyond the pad and a restart: the bytes up
    // to `from` are made again and thrown away.
    std::array<std::uint8_t, 4096> skipped{};
    bool skippedAll = true;
    while (skippedAll && streamAt_ < from) {
      const std::size_t n = std::min(skipped.size(), from - streamAt_);
      skippedAll = stream_.Apply(std::span(skipped).first(n));
      streamAt_ += n;
    }
    WipeMemory(skipped.data(), skipped.size());
    if (!skippedAll) {
      streamAt_ = kStreamLost;
      return false;
    }
  }
  if (!stream_.Apply(data)) {
    streamAt_ = kStreamLost;
    return false;
  }
  streamAt_ += data.size();
  return true;
}

}  // namespace cipherdesk::cryptoapi
