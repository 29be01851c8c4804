// A shortage of memory or of file descriptors is told as what it is: never
// as a damaged key pair, a damaged backup or a wrong passphrase, which
// could lead a user to throw away a good key or backup.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/cli/cli_fixture.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CIPHERDESK_CLANG_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef CIPHERDESK_CLANG_ADDRESS_SANITIZER
#define CIPHERDESK_CLANG_ADDRESS_SANITIZER 0
#endif

namespace cipherdesk::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kPassphrase = "a long passphrase\n";

class CliResourcesTest : public CliTest {
 protected:
  void SetUp() override {
    PlantKeyContainer();
    ASSERT_EQ(Run({"key", "export", "--passphrase-stdin", "--out", PathOf("keys.backup")}, kPassphrase).exitCode, 0);
  }

  static ChildLimits Limit(rlim_t mebibytes) {
    ChildLimits limits;
    limits.addressSpace = mebibytes << 20;
    return limits;
  }
};

// Address space limits from "too little to start" up to "enough" make the
// shortage strike at each step of key export and key import in turn,
// whatever the build's layout.
TEST_F(CliResourcesTest, RunningOutOfMemoryIsNeverCalledDamageOrAWrongPassphrase) {
#if defined(__SANITIZE_ADDRESS__) || CIPHERDESK_CLANG_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of shadow memory up front: under a small RLIMIT_AS the "
                  "program cannot even start";
#endif
  const std::vector<std::vector<std::string>> commands = {
      {"key", "export", "--passphrase-stdin", "--out", PathOf("again.backup")},
      {"key", "import", "--passphrase-stdin", PathOf("keys.backup")}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[1]);
    int shortages = 0;
    bool succeeded = false;
    for (rlim_t mebibytes = 16; mebibytes <= 160 && !succeeded; ++mebibytes) {
      SCOPED_TRACE(std::to_string(mebibytes) + " MiB");
      std::filesystem::remove(PathOf("again.backup"));
      const CliResult result = RunCli(home_.Root(), command, kPassphrase, kEnglishLocale, Limit(mebibytes));
      if (result.exitCode == 127) continue;  // too little for the dynamic loader to start it
      ASSERT_NE(result.exitCode, -1) << "killed by a signal: " << result.err;
      succeeded = result.exitCode == 0;
      if (succeeded) break;
      ++shortages;
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_THAT(result.err, Not(HasSubstr("damaged")));
      EXPECT_THAT(result.err, Not(HasSubstr("wrong passphrase")));
      EXPECT_THAT(result.err, HasSubstr("cipherdesk-cli: "));
    }
    EXPECT_TRUE(succeeded) << "no limit up to 160 MiB was enough";
    EXPECT_GT(shortages, 0) << "no limit was low enough to fail";
  }
}

// A key pair file that cannot be opened for want of file descriptors.
TEST_F(CliResourcesTest, TooManyOpenFilesIsSaidAsSuch) {
  std::string why;
  if (!StraceWorks(why)) GTEST_SKIP() << why;
  ChildLimits limits;
  limits.wrapper = {"/usr/bin/env", "strace",       "-f", "-qq", "-o", "/dev/null", "-P", "signature.pem",
                    "-e",           "trace=openat", "-e", "inject=openat:error=EMFILE"};
  const CliResult shown = CliProcess(home_.Root(), {"key", "show"}, "", nullptr, kEnglishLocale, limits).Wait();
  EXPECT_EQ(shown.exitCode, 1);
  EXPECT_EQ(shown.err, "cipherdesk-cli: cannot read the key container at '" + ContainerFolder().string() +
                           "': Too many open files\n");
}

}  // namespace
}  // namespace cipherdesk::testing
