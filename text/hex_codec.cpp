#include "text/hex_codec.h"

#include <cstdint>

#include "platform/toolkit/errors.h"

namespace cipherdesk {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";
constexpr std::int8_t kNotADigit = -1;

// Value of each byte as a hexadecimal digit, or kNotADigit. Only 0-9, A-F
// and a-f are digits: no blanks, signs or prefixes.
struct DigitValues {
  std::int8_t of[256];
};

constexpr DigitValues MakeDigitValues() {
  DigitValues values{};
  for (std::int8_t& value : values.of) value = kNotADigit;
  for (int i = 0; i < 10; ++i) values.of['0' + i] = static_cast<std::int8_t>(i);
  for (int i = 0; i < 6; ++i) {
    values.of['A' + i] = static_cast<std::int8_t>(10 + i);
    values.of['a' + i] = static_cast<std::int8_t>(10 + i);
  }
  return values;
}

constexpr DigitValues kDigitValues = MakeDigitValues();

}  // namespace

// Both conversions run over every byte of a text the procedures take or
// give (the fuzzer and long texts call them thousands of times a second), so
// they walk plain pointers: no per-byte call, bound check or temporary.
ByteString BytesToHex(std::string_view data) {
  ByteString hex(data.size() * 2, '\0');
  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  const auto* const end = in + data.size();
  char* out = hex.data();
  for (; in != end; ++in) {
    *out++ = kDigits[*in >> 4];
    *out++ = kDigits[*in & 0x0F];
  }
  return hex;
}

ByteString HexToBytes(std::string_view hexText) {
  // Pairs strictly by position; an odd last character is never looked at.
  const std::size_t pairs = hexText.size() / 2;
  ByteString data(pairs, '\0');
  const auto* in = reinterpret_cast<const unsigned char*>(hexText.data());
  char* out = data.data();
  for (std::size_t i = 0; i < pairs; ++i, in += 2) {
    const int highValue = kDigitValues.of[in[0]];
    const int lowValue = kDigitValues.of[in[1]];
    if (highValue == kNotADigit || lowValue == kNotADigit) {
      // The text quoted is the one the conversion saw: "0x" and the pair.
      const ByteString pair{static_cast<char>(in[0]), static_cast<char>(in[1])};
      throw EConvertError("'0x" + pair + "' is not a valid integer value");
    }
    out[i] = static_cast<char>(highValue * 16 + lowValue);
  }
  return data;
}

}  // namespace cipherdesk
