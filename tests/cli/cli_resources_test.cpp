// A shortage of memory or of file descriptors is told as what it is: never
// as a damaged key pair, a damaged backup or a wrong passphrase, which
// could lead a user to throw away a good key or backup.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/cli/cli_fixture.h"
#include "tests/support/address_sanitizer.h"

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

  static ChildLimits Limit(rlim_t kibibytes) {
    ChildLimits limits;
    limits.addressSpace = kibibytes << 10;
    return limits;
  }
};

// Address space limits from "too little to start" up to "enough" make the
// shortage strike at each step of key export and key import in turn,
// whatever the build's layout: first in steps of 1 MiB to find enough, then
// in steps of 16 KiB over the 2 MiB below it, where each step of reading a
// key (decoding, decrypting, the trial run of the pair) fails in turn.
TEST_F(CliResourcesTest, RunningOutOfMemoryIsNeverCalledDamageOrAWrongPassphrase) {
#if CIPHERDESK_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of shadow memory up front: under a small RLIMIT_AS the "
                  "program cannot even start";
#endif
  const std::vector<std::vector<std::string>> commands = {
      {"key", "export", "--passphrase-stdin", "--out", PathOf("again.backup")},
      {"key", "import", "--passphrase-stdin", PathOf("keys.backup")}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[1]);
    int shortages = 0;
    // True when the run under `kibibytes` succeeded; a failure must say what
    // it is.
    const auto runUnder = [&](rlim_t kibibytes) {
      SCOPED_TRACE(std::to_string(kibibytes) + " KiB");
      std::filesystem::remove(PathOf("again.backup"));
      const CliResult result = RunCli(home_.Root(), command, kPassphrase, kEnglishLocale, Limit(kibibytes));
      if (result.exitCode == 127) return false;  // too little for the dynamic loader to start it
      EXPECT_NE(result.exitCode, -1) << "killed by a signal: " << result.err;
      if (result.exitCode == 0) return true;
      ++shortages;
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_THAT(result.err, Not(HasSubstr("damaged")));
      EXPECT_THAT(result.err, Not(HasSubstr("wrong passphrase")));
      EXPECT_THAT(result.err, HasSubstr("cipherdesk-cli: "));
      return false;
    };
    // The fine steps start where the coarse ones first got the program to
    // speak: below that it may not even get through the libraries' static
    // set-up, which nothing can report.
    rlim_t spoke = 0;
    rlim_t enough = 0;
    for (rlim_t kibibytes = 16 << 10; kibibytes <= 160 << 10 && enough == 0; kibibytes += 1 << 10) {
      if (runUnder(kibibytes)) enough = kibibytes;
      if (spoke == 0 && shortages > 0) spoke = kibibytes;
    }
    ASSERT_NE(enough, 0U) << "no limit up to 160 MiB was enough";
    if (spoke == 0) spoke = enough;
    for (rlim_t kibibytes = std::max(spoke, enough - (2 << 10)); kibibytes < enough; kibibytes += 16) {
      (void)runUnder(kibibytes);
    }
    EXPECT_GT(shortages, 0) << "no limit was low enough to fail";
  }
}

// A key pair file that cannot be opened for want of file descriptors.
TEST_F(CliResourcesTest, TooManyOpenFilesIsSaidAsSuch) {
  std::string why;
  if (!StraceWorks(why)) GTEST_SKIP() << why;
  ChildLimits limits;
  limits.wrapper = {"/usr/bin/env", "strace",        "-f", "-qq",          "-o", "/dev/null",
                    "-P",           "signature.pem", "-e", "trace=openat", "-e", "inject=openat:error=EMFILE"};
  const CliResult shown = CliProcess(home_.Root(), {"key", "show"}, "", nullptr, kEnglishLocale, limits).Wait();
  EXPECT_EQ(shown.exitCode, 1);
  EXPECT_EQ(shown.err, "cipherdesk-cli: cannot read the key container at '" + ContainerFolder().string() +
                           "': Too many open files\n");
}

}  // namespace
}  // namespace cipherdesk::testing
