#include "sense/byte_distribution.h"

#include <array>

namespace cipherdesk::sense {
namespace {

// The length of the well-formed UTF-8 character at `bytes[0]` (2 to 4), or 0.
std::size_t Utf8Length(std::span<const std::uint8_t> bytes) {
  const std::uint8_t lead = bytes[0];
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (bytes.size() < length || bytes[1] < low || bytes[1] > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (bytes[i] < 0x80 || bytes[i] > 0xBF) return 0;
  }
  return length;
}

// Whether `bytes` starts with a code page 950 double-byte character.
bool IsCodePage950Pair(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] < 0x81 || bytes[0] > 0xFE) return false;
  const std::uint8_t trail = bytes[1];
  return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE);
}

bool IsTextByte(std::uint8_t byte) {
  return (byte >= 0x20 && byte <= 0x7E) || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r';
}

}  // namespace

double ChiSquared(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return 0.0;
  // Four tables, so that runs of one byte value do not wait on each other's
  // increments; every decryption passes through here.
  std::array<std::array<std::uint32_t, 256>, 4> counts{};
  std::size_t i = 0;
  for (; i + 4 <= bytes.size(); i += 4) {
    ++counts[0][bytes[i]];
    ++counts[1][bytes[i + 1]];
    ++counts[2][bytes[i + 2]];
    ++counts[3][bytes[i + 3]];
  }
  for (; i < bytes.size(); ++i) ++counts[0][bytes[i]];
  // The sum of (count - n/256)^2 / (n/256) is 256/n times the sum of the
  // squared counts, less n.
  std::uint64_t squares = 0;
  for (std::size_t value = 0; value < 256; ++value) {
    const std::uint64_t count = counts[0][value] + counts[1][value] + counts[2][value] + counts[3][value];
    squares += count * count;
  }
  const auto n = static_cast<double>(bytes.size());
  return 256.0 * static_cast<double>(squares) / n - n;
}

bool IsText(std::span<const std::uint8_t> bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (IsTextByte(bytes[i])) {
      ++i;
    } else if (const std::size_t length = Utf8Length(bytes.subspan(i)); length != 0) {
      i += length;
    } else if (IsCodePage950Pair(bytes.subspan(i))) {
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

ChunkLook LookOf(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= kCountedBytes) {
    const double chi = ChiSquared(bytes);
    return chi < kRandomLow || chi > kRandomHigh ? ChunkLook::kShowsSense : ChunkLook::kRandomLooking;
  }
  if (!IsText(bytes)) return ChunkLook::kRandomLooking;
  return bytes.size() >= kShownTextBytes ? ChunkLook::kShowsSense : ChunkLook::kPlausible;
}

}  // namespace cipherdesk::sense
