// What one chunk says of itself: the distribution of its bytes from 256 on,
// text below.

#include "sense/byte_distribution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace cipherdesk::testing {
namespace {

using sense::ChunkLook;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> Random(std::size_t count, unsigned seed) {
  std::mt19937 generator(seed);
  std::vector<std::uint8_t> bytes(count);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(generator() >> 24);
  return bytes;
}

std::vector<std::uint8_t> Repeated(const std::string& text, std::size_t count) {
  std::vector<std::uint8_t> bytes;
  while (bytes.size() < count) bytes.push_back(static_cast<std::uint8_t>(text[bytes.size() % text.size()]));
  return bytes;
}

TEST(ByteDistributionTest, TellsRandomChunksFromChunksWithSense) {
  std::vector<std::uint8_t> even(1000);
  for (std::size_t i = 0; i < even.size(); ++i) even[i] = static_cast<std::uint8_t>(i * 7 % 251);
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    ChunkLook look;
  } cases[] = {
      {"random, a whole chunk", Random(1000, 1), ChunkLook::kRandomLooking},
      {"random, the least counted", Random(256, 2), ChunkLook::kRandomLooking},
      {"zeros", std::vector<std::uint8_t>(1000, 0), ChunkLook::kShowsSense},
      {"English text", Repeated("The quick brown fox jumps over the lazy dog. ", 1000), ChunkLook::kShowsSense},
      {"spread too evenly to be chance", even, ChunkLook::kShowsSense},
      {"a short text", Bytes("hello, world\n"), ChunkLook::kPlausible},
      {"a text long enough to be shown", Repeated("abc def\n", 96), ChunkLook::kShowsSense},
      {"short random bytes", Random(40, 3), ChunkLook::kRandomLooking},
      {"nothing", {}, ChunkLook::kPlausible},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sense::LookOf(c.bytes), c.look);
  }
}

TEST(ByteDistributionTest, RandomChunksStayFarInsideTheBounds) {
  // The bounds are more than 9 standard deviations out; thousands of
  // random chunks come nowhere near them.
  double lowest = 1e9;
  double highest = 0;
  for (int seed = 0; seed < 64; ++seed) {
    const std::vector<std::uint8_t> stream = Random(64 * 1000, static_cast<unsigned>(seed));
    for (std::size_t at = 0; at < stream.size(); at += 1000) {
      const double chi = sense::ChiSquared(std::span(stream.data() + at, 1000));
      lowest = std::min(lowest, chi);
      highest = std::max(highest, chi);
    }
  }
  EXPECT_GT(lowest, sense::kRandomLow + 50);
  EXPECT_LT(highest, sense::kRandomHigh - 80);
}

TEST(ByteDistributionTest, TextIsAsciiUtf8OrCodePage950) {
  const struct {
    const char* what;
    std::string bytes;
    bool text;
  } cases[] = {
      {"ASCII with line ends and tabs", "a\tb\r\nc\f", true},
      {"UTF-8", "\xe5\x8a\xa0\xe5\xaf\x86 \xf0\x9f\x94\x92", true},
      {"code page 950", "\xa5\x5b\xb1\x4b", true},
      {"a control character", "ab\x01", false},
      {"a zero byte", std::string("ab\0c", 4), false},
      {"a lone lead byte at the end", "ab\xe5", false},
      {"an overlong UTF-8 form, no code page 950 pair either", "\xc0\x80", false},
      {"a UTF-8 surrogate", "\xed\xa0\x80", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sense::IsText(Bytes(c.bytes)), c.text);
  }
}

}  // namespace
}  // namespace cipherdesk::testing
