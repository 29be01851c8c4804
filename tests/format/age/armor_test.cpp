// The armor as written (lines of 64 columns, the boundary lines, a final
// newline) and read back fed in every piece size; the reading rules are the
// CCTV armor cases'.

#include "format/age/armor.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/format/age/age_test_support.h"

namespace age = cipherdesk::age;
using cipherdesk::testing::AsBytes;
using cipherdesk::testing::Plaintext;

namespace {

std::string Armored(const std::string& data) {
  std::string text;
  age::ArmorEncoder encoder([&text](std::span<const std::uint8_t> bytes) -> std::optional<age::Failure> {
    text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return std::nullopt;
  });
  // The encoder returns an optional failure, so false means that it went well.
  EXPECT_FALSE(encoder.Write(AsBytes(data)));
  EXPECT_FALSE(encoder.Finish());
  return text;
}

std::optional<age::Failure> Dearmor(const std::string& text, std::size_t piece, std::string& data) {
  age::ArmorDecoder decoder([&data](std::span<const std::uint8_t> bytes) -> std::optional<age::Failure> {
    data.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return std::nullopt;
  });
  // `piece` must be at least 1, or the loop would not advance.
  for (std::size_t at = 0; at < text.size(); at += piece) {
    if (auto failure = decoder.Write(AsBytes(text).subspan(at, std::min(piece, text.size() - at)))) return failure;
  }
  return decoder.Finish();
}

TEST(Armor, WritesLinesOf64ColumnsBetweenTheBoundaryLines) {
  std::string line;
  // "aaa" is "YWFh" in base64, so 48 bytes make 16 groups, exactly one line of 64 columns. The end
  // line must follow at once, with no empty line between.
  for (int i = 0; i < 16; ++i) line += "YWFh";
  EXPECT_EQ(Armored(std::string(48, 'a')),
            "-----BEGIN AGE ENCRYPTED FILE-----\n" + line + "\n-----END AGE ENCRYPTED FILE-----\n");
  const std::string text = Armored(Plaintext(1000));
  std::size_t start = text.find('\n') + 1;
  const std::size_t end = text.rfind("-----END");
  // Only the last line may be shorter: 1000 bytes give 1336 characters, 20 full lines and one of
  // 56. After that line `start` equals `end`, and the next newline found lies past `end`, which
  // stops the loop.
  for (std::size_t lineEnd = text.find('\n', start); lineEnd < end; lineEnd = text.find('\n', start)) {
    const std::size_t length = lineEnd - start;
    start = lineEnd + 1;
    EXPECT_TRUE(length == 64 || start == end) << "a line of " << length << " before the last";
  }
}

TEST(Armor, ReadsBackWhatItWroteInAnyPieces) {
  // 47, 48 and 49 lie around the 48 bytes that fill one line.
  for (const std::size_t size : {0, 1, 47, 48, 49, 100000}) {
    const std::string data = Plaintext(size);
    const std::string text = Armored(data);
    // Pieces of 3 fall out of step with the 4-character groups; 65 is a full line with its
    // newline.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{65}, text.size()}) {
      std::string back;
      ASSERT_FALSE(Dearmor(text, piece, back)) << size << " bytes in pieces of " << piece;
      EXPECT_TRUE(back == data) << size << " bytes in pieces of " << piece;
    }
  }
}

}  // namespace
