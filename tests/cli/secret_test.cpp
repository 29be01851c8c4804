// A password line as ReadSecretLine takes it from a descriptor: the first
// line without its ending, whole up to the 64 KiB limit and refused beyond
// it, and refused when it holds a zero byte.

#include "cli/support/secret.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "platform/kernel/fd_io.h"
#include "platform/kernel/unique_fd.h"

namespace {

using cipherdesk::kernel::UniqueFd;

constexpr std::size_t kLimit = 64 * 1024;

// What ReadSecretLine takes from a pipe holding `input`; `rest` gets what it
// left in the pipe.
std::optional<cipherdesk::cli::Secret> ReadFromPipe(const std::string& input, std::string& error,
                                                    std::string* rest = nullptr) {
  int ends[2] = {-1, -1};
  EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);
  // Room for the longest input at once, so that no writer has to wait.
  EXPECT_GE(::fcntl(writeEnd.Get(), F_SETPIPE_SZ, 256 * 1024), static_cast<int>(input.size()));
  EXPECT_EQ(cipherdesk::kernel::WriteAll(writeEnd.Get(), input.data(), input.size()), input.size());
  writeEnd = UniqueFd();
  std::optional<cipherdesk::cli::Secret> secret = cipherdesk::cli::ReadSecretLine(readEnd.Get(), "the pipe", error);
  if (rest != nullptr) {
    char buffer[256];
    const ssize_t got = cipherdesk::kernel::ReadFull(readEnd.Get(), buffer, sizeof buffer);
    rest->assign(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  }
  return secret;
}

struct LineCase {
  const char* name;
  std::string input;
  std::optional<std::string> secret;  // nullopt: refused with `error`
  std::string error;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class SecretLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(SecretLine, TakesTheFirstLineOrSaysWhyNot) {
  const LineCase& c = GetParam();
  std::string error;
  const std::optional<cipherdesk::cli::Secret> secret = ReadFromPipe(c.input, error);
  ASSERT_EQ(secret.has_value(), c.secret.has_value()) << error;
  if (secret) {
    EXPECT_EQ(std::string(secret->c_str(), secret->size()), *c.secret);
    EXPECT_EQ(std::string(secret->c_str()), *c.secret);  // NUL-terminated right after it
  } else {
    EXPECT_EQ(error, c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SecretLine,
    ::testing::Values(LineCase{"LineFeedEnds", "secret\nnext line", "secret", ""},
                      LineCase{"CarriageReturnBeforeTheLineFeedBelongsToTheEnding", "secret\r\n", "secret", ""},
                      LineCase{"CarriageReturnElsewhereIsKept", "se\rcret\n", "se\rcret", ""},
                      LineCase{"EndOfInputEnds", "secret", "secret", ""}, LineCase{"EmptyInput", "", "", ""},
                      LineCase{"ExactlyTheLimit", std::string(kLimit, 'x') + "\n", std::string(kLimit, 'x'), ""},
                      LineCase{"OneByteOverTheLimit", std::string(kLimit + 1, 'x'), std::nullopt,
                               "the password in the pipe is longer than 64 KiB"},
                      LineCase{"ZeroByte", std::string("se\0cret\n", 8), std::nullopt,
                               "the password in the pipe holds a zero byte, which a password cannot contain"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SecretLine, LeavesWhatFollowsTheFirstLineUnread) {
  std::string error;
  std::string rest;
  ASSERT_TRUE(ReadFromPipe("secret\r\nnext line\n", error, &rest));
  EXPECT_EQ(rest, "next line\n");
}

TEST(Secret, MovingKeepsTheBytesWhereTheyAre) {
  cipherdesk::cli::Secret first(8);
  ASSERT_TRUE(first.Append('a'));
  const char* bytes = first.c_str();
  const cipherdesk::cli::Secret second(std::move(first));
  EXPECT_EQ(second.c_str(), bytes);  // no copy left behind in another block
  EXPECT_STREQ(second.c_str(), "a");
}

TEST(Secret, HoldsAtMostItsCapacity) {
  cipherdesk::cli::Secret secret(2);
  EXPECT_TRUE(secret.Append('a'));
  EXPECT_TRUE(secret.Append('b'));
  EXPECT_FALSE(secret.Append('c'));
  EXPECT_STREQ(secret.c_str(), "ab");
  EXPECT_EQ(secret.size(), 2u);
}

}  // namespace
