#include "format/age/bech32.h"

#include <array>

namespace cipherdesk::age {
namespace {

constexpr std::string_view kCharset = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

std::uint32_t PolyMod(const std::vector<std::uint8_t>& values) {
  constexpr std::array<std::uint32_t, 5> kGenerator = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};
  std::uint32_t check = 1;
  for (const std::uint8_t value : values) {
    const std::uint32_t top = check >> 25;
    check = ((check & 0x1ffffff) << 5) ^ value;
    for (std::size_t i = 0; i < 5; ++i) {
      if ((top >> i) & 1) check ^= kGenerator[i];
    }
  }
  return check;
}

std::vector<std::uint8_t> ExpandedHumanPart(std::string_view humanPart) {
  std::vector<std::uint8_t> values;
  for (const char c : humanPart) values.push_back(static_cast<std::uint8_t>(static_cast<unsigned char>(c) >> 5));
  values.push_back(0);
  for (const char c : humanPart) values.push_back(static_cast<std::uint8_t>(c & 31));
  return values;
}

// Regroups bits from `from`-bit to `to`-bit values; with `pad` the last
// group is filled with zero bits, without it leftover bits must be zero and
// fewer than `from`.
std::optional<std::vector<std::uint8_t>> Regroup(std::span<const std::uint8_t> in, int from, int to, bool pad) {
  std::vector<std::uint8_t> out;
  std::uint32_t accumulator = 0;
  int bits = 0;
  const std::uint32_t mask = (1u << to) - 1;
  for (const std::uint8_t value : in) {
    accumulator = (accumulator << from) | value;
    bits += from;
    while (bits >= to) {
      bits -= to;
      out.push_back(static_cast<std::uint8_t>((accumulator >> bits) & mask));
    }
  }
  if (pad) {
    if (bits > 0) out.push_back(static_cast<std::uint8_t>((accumulator << (to - bits)) & mask));
  } else if (bits >= from || ((accumulator << (to - bits)) & mask) != 0) {
    return std::nullopt;
  }
  return out;
}

char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char ToUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string EncodeBech32(std::string_view humanPart, std::span<const std::uint8_t> bytes, bool upperCase) {
  const std::vector<std::uint8_t> data = *Regroup(bytes, 8, 5, true);
  std::vector<std::uint8_t> values = ExpandedHumanPart(humanPart);
  values.insert(values.end(), data.begin(), data.end());
  values.insert(values.end(), 6, 0);
  const std::uint32_t check = PolyMod(values) ^ 1;
  std::string text(humanPart);
  text += '1';
  for (const std::uint8_t value : data) text += kCharset[value];
  for (int i = 0; i < 6; ++i) text += kCharset[(check >> (5 * (5 - i))) & 31];
  if (upperCase) {
    for (char& c : text) c = ToUpper(c);
  }
  return text;
}

std::optional<Bech32Data> DecodeBech32(std::string_view text) {
  bool lower = false;
  bool upper = false;
  for (const char c : text) {
    if (c < 33 || c > 126) return std::nullopt;
    lower |= c >= 'a' && c <= 'z';
    upper |= c >= 'A' && c <= 'Z';
  }
  if (lower && upper) return std::nullopt;
  const std::size_t separator = text.rfind('1');
  if (separator == std::string_view::npos || separator == 0 || text.size() - separator < 7) return std::nullopt;
  Bech32Data decoded;
  for (const char c : text.substr(0, separator)) decoded.humanPart += ToLower(c);
  std::vector<std::uint8_t> values;
  for (const char c : text.substr(separator + 1)) {
    const std::size_t value = kCharset.find(ToLower(c));
    if (value == std::string_view::npos) return std::nullopt;
    values.push_back(static_cast<std::uint8_t>(value));
  }
  std::vector<std::uint8_t> checked = ExpandedHumanPart(decoded.humanPart);
  checked.insert(checked.end(), values.begin(), values.end());
  if (PolyMod(checked) != 1) return std::nullopt;
  values.resize(values.size() - 6);
  std::optional<std::vector<std::uint8_t>> bytes = Regroup(values, 5, 8, false);
  if (!bytes) return std::nullopt;
  decoded.bytes = std::move(*bytes);
  return decoded;
}

}  // namespace cipherdesk::age
