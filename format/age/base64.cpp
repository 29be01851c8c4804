/*
 * Converts between bytes and base64 text, with or without "=" padding. Both encoders share one
 * loop, and both decoders cut the text into groups and leave the checking of each to DecodeGroup.
 * A group is worked on as one 24-bit number, four 6-bit values on one side and three bytes on the
 * other.
 */
#include "format/age/base64.h"

#include <algorithm>
#include <array>

namespace cipherdesk::age {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> MakeValues() {
  std::array<std::uint8_t, 256> values{};
  // Whatever is not in the alphabet, "=" included, keeps 0xFF, which no real value (0 to 63) can
  // equal.
  for (auto& v : values) v = kInvalid;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  return values;
}
constexpr std::array<std::uint8_t, 256> kValues = MakeValues();

std::string Encode(std::span<const std::uint8_t> data, bool pad) {
  std::string text;
  text.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    const std::uint32_t group = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
    text += kAlphabet[group >> 18];
    text += kAlphabet[(group >> 12) & 63];
    text += kAlphabet[(group >> 6) & 63];
    text += kAlphabet[group & 63];
  }
  const std::size_t rest = data.size() - i;
  if (rest == 0) return text;
  // The missing bytes count as zero bits: the single byte 0x4D gives the values 19 and 16, so
  // "TQ", or "TQ==" padded.
  std::uint32_t group = std::uint32_t{data[i]} << 16;
  if (rest == 2) group |= std::uint32_t{data[i + 1]} << 8;
  text += kAlphabet[group >> 18];
  text += kAlphabet[(group >> 12) & 63];
  if (rest == 2) text += kAlphabet[(group >> 6) & 63];
  if (pad) text.append(3 - rest, '=');
  return text;
}

// Decodes `count` (2 to 4) characters at `text` into count - 1 bytes, or
// false when one is outside the alphabet or the unused bits are not zero.
bool DecodeGroup(const char* text, std::size_t count, std::uint8_t* out) {
  std::uint32_t group = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    std::uint8_t value = 0;
    if (i < count) {
      value = kValues[static_cast<unsigned char>(text[i])];
      if (value == kInvalid) return false;
    }
    // Absent characters are shifted in as zeros, so the bytes sit at the same places whatever the
    // count.
    group = (group << 6) | value;
  }
  const std::size_t bytes = count - 1;
  // Two characters carry 12 bits for one byte, and the last 4 must be zero: "TQ" is taken, "TR" is
  // not, so no two texts decode to the same byte.
  if (bytes == 1 && (group & 0xFFFF) != 0) return false;
  if (bytes == 2 && (group & 0xFF) != 0) return false;
  out[0] = static_cast<std::uint8_t>(group >> 16);
  if (bytes > 1) out[1] = static_cast<std::uint8_t>(group >> 8);
  if (bytes > 2) out[2] = static_cast<std::uint8_t>(group);
  return true;
}

}  // namespace

std::string EncodeBase64Unpadded(std::span<const std::uint8_t> data) { return Encode(data, false); }
std::string EncodeBase64Padded(std::span<const std::uint8_t> data) { return Encode(data, true); }

std::optional<std::vector<std::uint8_t>> DecodeBase64Unpadded(std::string_view text) {
  // One character left over holds 6 bits, too few for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  // The exact size: 7 characters give 3 bytes for the full group and 2 for the remaining three
  // characters.
  std::vector<std::uint8_t> data(text.size() / 4 * 3 + (text.size() % 4 == 0 ? 0 : text.size() % 4 - 1));
  std::size_t in = 0;
  std::size_t out = 0;
  for (; in < text.size(); in += 4) {
    const std::size_t count = std::min<std::size_t>(4, text.size() - in);
    if (!DecodeGroup(text.data() + in, count, data.data() + out)) return std::nullopt;
    out += count - 1;
  }
  return data;
}

// The caller provides text.size() / 4 * 3 bytes at `out`; on failure the groups before the bad one
// have already been written there.
std::optional<std::size_t> DecodeBase64Padded(std::string_view text, std::uint8_t* out) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t written = 0;
  for (std::size_t in = 0; in < text.size(); in += 4) {
    std::size_t count = 4;
    // Padding counts in the last group only; an "=" anywhere else goes to DecodeGroup as a
    // character and is refused.
    if (in + 4 == text.size()) {
      if (text[in + 3] == '=') count = text[in + 2] == '=' ? 2 : 3;
    }
    if (!DecodeGroup(text.data() + in, count, out + written)) return std::nullopt;
    written += count - 1;
  }
  return written;
}

}  // namespace cipherdesk::age
