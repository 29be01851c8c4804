#include "platform/toolkit/string_stream.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

const ByteString kWithZeros("A\0B\0\0C", 6);

TEST(StringStream, KeepsItsOwnCopyFromPositionZero) {
  ByteString source = kWithZeros;
  TStringStream stream(source);
  source[0] = 'Z';
  EXPECT_EQ(stream.Position(), 0);
  EXPECT_EQ(stream.Size(), 6);
  EXPECT_EQ(stream.DataString(), kWithZeros);
}

TEST(StringStream, ReadsInChunksLikeAFile) {
  TStringStream stream(kWithZeros);
  char buffer[4];
  EXPECT_EQ(stream.Read(buffer, 4), 4);
  EXPECT_EQ(ByteString(buffer, 4), kWithZeros.substr(0, 4));
  EXPECT_EQ(stream.Read(buffer, 4), 2);
  EXPECT_EQ(ByteString(buffer, 2), kWithZeros.substr(4));
  EXPECT_EQ(stream.Position(), 6);
  EXPECT_EQ(stream.Read(buffer, 4), 0);
  EXPECT_EQ(stream.Read(buffer, 0), 0);
  EXPECT_EQ(stream.Read(buffer, -1), 0);
  EXPECT_EQ(stream.Read(nullptr, 4), 0);
}

TEST(StringStream, WritesGrowTheStringAndKeepEveryByte) {
  TStringStream stream;
  EXPECT_EQ(stream.Write("\0\x01", 2), 2);
  std::string big(70000, '\xFF');
  EXPECT_EQ(stream.Write(big.data(), static_cast<std::int32_t>(big.size())), 70000);
  EXPECT_EQ(stream.Size(), 70002);
  EXPECT_EQ(stream.Position(), 70002);
  EXPECT_EQ(stream.DataString(), ByteString("\0\x01", 2) + big);
}

TEST(StringStream, WriteOverwritesAtThePositionAndExtendsPastTheEnd) {
  TStringStream stream("abcdef");
  char buffer[2];
  ASSERT_EQ(stream.Read(buffer, 2), 2);
  EXPECT_EQ(stream.Write("XY", 2), 2);
  EXPECT_EQ(stream.DataString(), "abXYef");
  EXPECT_EQ(stream.Write("1234", 4), 4);
  EXPECT_EQ(stream.DataString(), "abXY1234");
  EXPECT_EQ(stream.Position(), 8);
}

TEST(StringStream, RefusesToGrowPastThirtyTwoBitPositions) {
  // 2 GiB of memory for a moment: the only way to stand at the limit. The
  // room for the last byte is reserved so that growing by it copies nothing.
  constexpr auto kLimit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  ByteString almostFull;
  almostFull.reserve(kLimit);
  almostFull.resize(kLimit - 1, 'a');
  TStringStream stream(std::move(almostFull));
  char buffer[2];
  std::string sink(1 << 20, '\0');
  while (stream.Read(sink.data(), static_cast<std::int32_t>(sink.size())) > 0) {
  }
  ASSERT_EQ(stream.Position(), stream.Size());
  EXPECT_EQ(stream.Write("xy", 2), 0);
  EXPECT_EQ(stream.Write("x", 1), 1);
  EXPECT_EQ(stream.Size(), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(stream.Write("x", 1), 0);
  EXPECT_EQ(stream.Read(buffer, 2), 0);
}

}  // namespace
