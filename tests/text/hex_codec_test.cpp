#include "text/hex_codec.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/toolkit/errors.h"

using cipherdesk::BytesToHex;
using cipherdesk::HexToBytes;

namespace {

struct HexCase {
  const char* name;
  ByteString hexText;
  // The bytes, or nothing when the text must be refused with `error`.
  std::optional<ByteString> bytes;
  ByteString error = {};
};

ByteString Bytes(std::initializer_list<int> values) {
  ByteString bytes;
  for (const int v : values) bytes += static_cast<char>(v);
  return bytes;
}

ByteString Refusal(const ByteString& pair) { return "'0x" + pair + "' is not a valid integer value"; }

// What the exhaustive tests below do not reach: texts too short or of odd
// length, where in the text the first bad pair lies and how pairs are cut,
// and characters that are more than one byte. Every pair value, and every
// byte that is not a digit in either place of a pair, is left to them.
const std::vector<HexCase> kHexTexts = {
    {"Empty", "", ByteString()},
    {"OneCharacter", "4", ByteString()},
    {"OneBadCharacterIsNotLookedAt", "Z", ByteString()},
    {"OddLengthDigitIgnored", "41424", ByteString("AB")},
    {"OddLengthLetterIgnored", "4142Z", ByteString("AB")},
    {"LeadingBlankIsNotSkipped", " 1", std::nullopt, Refusal(" 1")},
    {"BadPairFirst", "G14142", std::nullopt, Refusal("G1")},
    {"BadPairLast", "41420x", std::nullopt, Refusal("0x")},
    {"FirstBadPairIsQuoted", "41zzGG", std::nullopt, Refusal("zz")},
    {"PairsAreTakenByPosition", "4 14", std::nullopt, Refusal("4 ")},
    {"HexTextWithPrefix", "0x41", std::nullopt, Refusal("0x")},
    {"FullWidthDigit", "\xA2\xAF", std::nullopt, Refusal("\xA2\xAF")},
};

class HexToBytesTable : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexToBytesTable, ConvertsOrRefuses) {
  const HexCase& c = GetParam();
  if (c.bytes) {
    EXPECT_EQ(HexToBytes(c.hexText), *c.bytes);
    return;
  }
  try {
    const ByteString unexpected = HexToBytes(c.hexText);
    ADD_FAILURE() << "converted to " << unexpected.size() << " bytes";
  } catch (const EConvertError& error) {
    EXPECT_EQ(error.Message(), c.error);
  }
}

void PrintTo(const HexCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(EdgeCases, HexToBytesTable, ::testing::ValuesIn(kHexTexts),
                         [](const ::testing::TestParamInfo<HexCase>& info) { return std::string(info.param.name); });

TEST(BytesToHex, WritesTwoCapitalDigitsForEachByte) {
  EXPECT_EQ(BytesToHex(""), "");
  EXPECT_EQ(BytesToHex(Bytes({0, 15, 16, 255})), "000F10FF");
  EXPECT_EQ(BytesToHex("abc"), "616263");
  EXPECT_EQ(BytesToHex(ByteString("A\0B", 3)), "410042");
  EXPECT_EQ(BytesToHex(Bytes({5})), "05");
}

TEST(BytesToHex, EveryByteValueHasItsOwnPairAndComesBack) {
  ByteString all;
  for (int v = 0; v < 256; ++v) all += static_cast<char>(v);
  const ByteString hex = BytesToHex(all);
  ASSERT_EQ(hex.size(), 512u);
  const char* digits = "0123456789ABCDEF";
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(hex[2 * v], digits[v / 16]) << v;
    EXPECT_EQ(hex[2 * v + 1], digits[v % 16]) << v;
  }
  EXPECT_EQ(HexToBytes(hex), all);
}

TEST(HexCodec, RandomDataRoundTrips) {
  std::mt19937 random(2024);
  for (const std::size_t size : {1u, 2u, 999u, 1000u, 1001u, 65536u, 3'000'000u}) {
    ByteString data(size, '\0');
    for (char& c : data) c = static_cast<char>(random() & 0xFF);
    const ByteString hex = BytesToHex(data);
    EXPECT_EQ(hex.size(), 2 * size);
    EXPECT_EQ(HexToBytes(hex), data) << size;
  }
}

TEST(HexCodec, HexTextComesBackInCapitals) {
  std::mt19937 random(7);
  const char* digits = "0123456789abcdefABCDEF";
  for (int round = 0; round < 200; ++round) {
    ByteString text(2 * (random() % 64), '\0');
    for (char& c : text) c = digits[random() % 22];
    ByteString capitals = text;
    for (char& c : capitals) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(BytesToHex(HexToBytes(text)), capitals) << text;
  }
}

TEST(HexToBytes, EveryNonDigitInEitherPlaceIsRefused) {
  const ByteString digits = "0123456789ABCDEFabcdef";
  for (int v = 0; v < 256; ++v) {
    const char c = static_cast<char>(v);
    if (digits.find(c) != ByteString::npos) continue;
    for (const ByteString& pair : {ByteString{c, '0'}, ByteString{'0', c}}) {
      try {
        static_cast<void>(HexToBytes("00" + pair + "00"));
        ADD_FAILURE() << "byte " << v << " taken as a digit";
      } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), Refusal(pair)) << v;
      }
    }
  }
}

}  // namespace
