// The verdict on whole plaintexts: the common kinds a user encrypts (made by
// sample_kinds.py) decrypted right, with a wrong key (random from the first
// byte) and under the wrong keystream rule (the first chunk right, then
// random).

#include "sense/plaintext_check.h"

#include "sense/concurrent_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/quoted.h"
#include "tests/support/shell_output.h"
#include "tests/support/temp_home.h"

namespace cipherdesk::testing {
namespace {

namespace fs = std::filesystem;
using sense::Sense;

constexpr std::size_t kChunk = 1000;

std::vector<std::uint8_t> Random(std::size_t count, unsigned seed) {
  std::mt19937 generator(seed);
  std::vector<std::uint8_t> bytes(count);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(generator() >> 24);
  return bytes;
}

// Fed in pieces that do not follow the chunks, as a pipe may hand them on;
// the check on a thread of its own says the same as on the caller's.
sense::Verdict VerdictOf(const std::vector<std::uint8_t>& plaintext) {
  sense::PlaintextCheck check(kChunk);
  sense::ConcurrentCheck aside(kChunk);
  for (std::size_t at = 0; at < plaintext.size(); at += 777) {
    const auto piece = std::span(plaintext).subspan(at, std::min<std::size_t>(777, plaintext.size() - at));
    check.Feed(piece);
    aside.Feed(piece);
  }
  const sense::Verdict verdict = check.Finish();
  const sense::Verdict other = aside.Finish();
  EXPECT_EQ(other.sense, verdict.sense);
  EXPECT_EQ(other.keyShown, verdict.keyShown);
  EXPECT_EQ(other.ruleShown, verdict.ruleShown);
  EXPECT_EQ(other.length, verdict.length);
  return verdict;
}

// The first chunk as it is, every later one as random as under the other
// keystream rule.
std::vector<std::uint8_t> UnderTheWrongRule(const std::vector<std::uint8_t>& plaintext) {
  std::vector<std::uint8_t> wrong = Random(plaintext.size(), 7);
  std::copy_n(plaintext.begin(), std::min(kChunk, plaintext.size()), wrong.begin());
  return wrong;
}

class PlaintextCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempHome;
    ShellOutput("python3 " + Quoted(fs::path(CIPHERDESK_SOURCE_DIR) / "tests/sense/sample_kinds.py") + " " +
                Quoted(folder_->Root()));
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static std::vector<std::uint8_t> Sample(const char* name) {
    const std::string bytes = ReadFile(folder_->Root() / name);
    return {bytes.begin(), bytes.end()};
  }

  static TempHome* folder_;
};

TempHome* PlaintextCheckTest::folder_ = nullptr;

TEST_F(PlaintextCheckTest, NoCommonKindRaisesAnAlarmAndEveryWrongKeyDoes) {
  const struct {
    const char* file;
    bool compressed;  // random-looking after its header
  } kinds[] = {
      {"text_utf8.txt", false}, {"text_cp950.txt", false}, {"report.pdf", true},
      {"image.png", true},      {"photo.jpg", true},       {"archive.zip", true},
      {"document.docx", true},  {"notes.gz", true},        {"program", false},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.file);
    const std::vector<std::uint8_t> plaintext = Sample(kind.file);
    ASSERT_GT(plaintext.size(), 4 * kChunk);

    const sense::Verdict right = VerdictOf(plaintext);
    EXPECT_EQ(right.sense, Sense::kPlausible) << right.mimeType;
    EXPECT_EQ(right.length, plaintext.size());
    // Data whose chunks show sense shows the key and the rule right;
    // compressed data only where some chunk is not (a ZIP's directory).
    if (!kind.compressed) {
      EXPECT_TRUE(right.keyShown && right.ruleShown);
    }

    const sense::Verdict wrongKey = VerdictOf(Random(plaintext.size(), 11));
    EXPECT_EQ(wrongKey.sense, Sense::kImplausible);
    EXPECT_FALSE(wrongKey.keyShown);
    EXPECT_FALSE(wrongKey.ruleShown);

    const sense::Verdict wrongRule = VerdictOf(UnderTheWrongRule(plaintext));
    EXPECT_EQ(wrongRule.sense, kind.compressed ? Sense::kPlausible : Sense::kFirstChunkOnly) << wrongRule.mimeType;
    EXPECT_FALSE(wrongRule.ruleShown);
  }
}

TEST_F(PlaintextCheckTest, RandomPlaintextLooksLikeAWrongKeyAsSaid) {
  const sense::Verdict verdict = VerdictOf(Sample("random.bin"));
  EXPECT_EQ(verdict.sense, Sense::kImplausible);
  EXPECT_EQ(verdict.mimeType, "application/octet-stream");
}

TEST_F(PlaintextCheckTest, ShortAndEmptyPlaintexts) {
  const std::string note = "Meet at noon.\n";
  const std::string letter(200, 'x');
  const struct {
    const char* what;
    std::vector<std::uint8_t> plaintext;
    Sense sense;
    bool keyShown;
    bool ruleShown;
  } cases[] = {
      // Nothing decrypts to nothing under any key, and either rule.
      {"empty", {}, Sense::kPlausible, true, true},
      {"a short text: plausible, not shown", {note.begin(), note.end()}, Sense::kPlausible, false, true},
      {"a text long enough", {letter.begin(), letter.end()}, Sense::kPlausible, true, true},
      {"short random bytes", Random(50, 3), Sense::kImplausible, false, true},
      // Past the first chunk the rule matters; a tail too short to count
      // shows nothing either way.
      {"a text with a short tail", std::vector<std::uint8_t>(1050, 'a'), Sense::kPlausible, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const sense::Verdict verdict = VerdictOf(c.plaintext);
    EXPECT_EQ(verdict.sense, c.sense);
    EXPECT_EQ(verdict.keyShown, c.keyShown);
    EXPECT_EQ(verdict.ruleShown, c.ruleShown);
  }
}

}  // namespace
}  // namespace cipherdesk::testing
