#include "text/hex_codec.h"

#include <array>
#include <cstdint>

#include "platform/toolkit/errors.h"

namespace cipherdesk {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";
constexpr std::int8_t kNotADigit = -1;

// Value of each byte as a hexadecimal digit, or kNotADigit. Only 0-9, A-F
// and a-f are digits: no blanks, signs or prefixes.
constexpr std::array<std::int8_t, 256> MakeDigitValues() {
  std::array<std::int8_t, 256> values{};
  values.fill(kNotADigit);
  for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<std::int8_t>(i);
  for (int i = 0; i < 6; ++i) {
    values['A' + i] = static_cast<std::int8_t>(10 + i);
    values['a' + i] = static_cast<std::int8_t>(10 + i);
  }
  return values;
}

constexpr std::array<std::int8_t, 256> kDigitValues = MakeDigitValues();

[[nodiscard]] int DigitValue(char c) { return kDigitValues[static_cast<unsigned char>(c)]; }

}  // namespace

ByteString BytesToHex(const ByteString& data) {
  ByteString hex(data.size() * 2, '\0');
  char* out = hex.data();
  for (const char c : data) {
    const auto byte = static_cast<unsigned char>(c);
    *out++ = kDigits[byte >> 4];
    *out++ = kDigits[byte & 0x0F];
  }
  return hex;
}

ByteString HexToBytes(const ByteString& hexText) {
  // Pairs strictly by position; an odd last character is never looked at.
  const std::size_t pairs = hexText.size() / 2;
  ByteString data(pairs, '\0');
  for (std::size_t i = 0; i < pairs; ++i) {
    const char high = hexText[2 * i];
    const char low = hexText[2 * i + 1];
    const int highValue = DigitValue(high);
    const int lowValue = DigitValue(low);
    if (highValue == kNotADigit || lowValue == kNotADigit) {
      // The text quoted is the one the conversion saw: "0x" and the pair.
      throw EConvertError("'0x" + ByteString{high, low} + "' is not a valid integer value");
    }
    data[i] = static_cast<char>(highValue * 16 + lowValue);
  }
  return data;
}

}  // namespace cipherdesk
