// Names and fragments from outside reach the terminal, a log or a pipe only
// escaped: no control character of theirs acts, and every message stays one
// line with its prefix.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/support/escaped.h"
#include "tests/cli/cli_fixture.h"

namespace cipherdesk::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

TEST(EscapedTest, ControlCharactersBecomeEscapesAndTextStaysAsItIs) {
  const struct {
    std::string raw;
    std::string shown;
  } cases[] = {
      {"plain name.txt", "plain name.txt"},
      {"ev\x1b]0;PWNED\a\x1b[2Jil", "ev\\e]0;PWNED\\a\\e[2Jil"},
      {"two\nlines\r", "two\\nlines\\r"},
      {"tab\there\b\v\f", "tab\\there\\b\\v\\f"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"del\x7f", "del\\x7f"},
      {"csi\xc2\x9b"
       "31m",
       "csi\\xc2\\x9b31m"},                        // U+009B, the C1 control sequence introducer
      {"latin1 \xe9t\xe9", "latin1 \\xe9t\\xe9"},  // bytes that are not UTF-8
      {"r\xc3\xa9sum\xc3\xa9 \xe5\xaf\x86\xe7\xa2\xbc", "r\xc3\xa9sum\xc3\xa9 \xe5\xaf\x86\xe7\xa2\xbc"},
      {"cut \xe5\xaf", "cut \\xe5\\xaf"},
      {"a\\b", "a\\b"},
  };
  for (const auto& c : cases) EXPECT_EQ(cli::Escaped(c.raw), c.shown) << c.shown;
}

TEST_F(CliTest, HostileNamesAreShownEscapedInOneLine) {
  PlantKeyContainer();
  const std::string title = "ev\x1b]0;PWNED\a\x1b[2Jil";
  const std::string shownTitle = "ev\\e]0;PWNED\\a\\e[2Jil";
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string shown;  // what the one line must hold
  } cases[] = {
      {{"encrypt", PathOf(title), PathOf("out")}, "", shownTitle},
      {{"encrypt", PathOf("line\nbreak"), PathOf("out")}, "", "line\\nbreak"},
      {{title}, "", shownTitle},
      {{"encrypt", "--" + title, "a", "b"}, "", shownTitle},
      {{"key", title}, "", shownTitle},
      {{"decrypt-text"}, "8C01\x1b[2J", "\\e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    for (const char* locale : {kEnglishLocale, kChineseLocale}) {
      locale_ = locale;
      const CliResult result = Run(c.args, c.input);
      EXPECT_NE(result.exitCode, 0);
      EXPECT_THAT(result.err, MatchesRegex("cipherdesk-cli: [^\n]*\n"));
      EXPECT_THAT(result.err, HasSubstr(c.shown));
      EXPECT_EQ(result.err.find('\x1b'), std::string::npos);
      EXPECT_EQ(result.err.find('\a'), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace cipherdesk::testing
