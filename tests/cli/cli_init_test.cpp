// `init`, help, version and usage errors: what is printed and the exit status.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"

namespace cipherdesk::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Each init ends by saying where the keys are; the procedures' messages come
// before, and only for what was created.
TEST_F(CliTest, InitInAFreshDataFolderSaysWhatItCreatesThenOnlyWhereTheKeysAre) {
  const CliResult first = Run({"init"});
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_EQ(first.err, "Create key container '" + LoginName() +
                           "'\n"
                           "Create signature key pair\n"
                           "Create key exchange key pair\n" +
                           BackupHint() + "\n");
  EXPECT_THAT(first.out, IsEmpty());
  EXPECT_TRUE(std::filesystem::is_regular_file(ContainerFolder() / "signature.pem"));
  EXPECT_TRUE(std::filesystem::is_regular_file(ContainerFolder() / "exchange.pem"));

  const CliResult second = Run({"init"});
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(second.err, BackupHint() + "\n");
  EXPECT_THAT(second.out, IsEmpty());
}

TEST_F(CliTest, InitThatCannotCompleteTheContainerFails) {
  // A store folder open to others is refused by the provider.
  std::filesystem::create_directories(home_.KeyStore());
  std::filesystem::permissions(home_.KeyStore(), std::filesystem::perms::all);
  const CliResult result = Run({"init"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.err, HasSubstr("Error creating key container!\n"));
}

TEST_F(CliTest, HelpAndVersionSucceed) {
  const CliResult help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* command : {"init", "encrypt", "decrypt", "encrypt-text", "decrypt-text"}) {
    EXPECT_THAT(help.out, HasSubstr(command));
  }
  const CliResult version = Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_THAT(version.out, HasSubstr("cipherdesk-cli "));
  EXPECT_FALSE(StoreTouched());
}

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class CliUsageTest : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(CliUsageTest, ExitsWithTwoAndTouchesNothing) {
  const CliResult result = Run(GetParam().args, "secret\n");
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_THAT(result.err, Not(IsEmpty()));
  EXPECT_THAT(result.out, Not(HasSubstr("檔案")));
  EXPECT_FALSE(StoreTouched());
  EXPECT_FALSE(std::filesystem::exists(PathOf("b")));
}

const UsageCase kUsageCases[] = {
    {"NoCommand", {}},
    {"UnknownCommand", {"frobnicate"}},
    {"EncryptWithoutDestination", {"encrypt", "a"}},
    {"DecryptWithoutDestination", {"decrypt", "a"}},
    {"PasswordBothWays", {"encrypt", "--password-file", "p", "--password-stdin", "a", "b"}},
    {"PasswordBothWaysDecrypt", {"decrypt", "--password-stdin", "--password-file", "p", "a", "b"}},
    {"PasswordOnTheCommandLine", {"encrypt", "--password", "secret", "a", "b"}},
    {"ExtraArgument", {"encrypt", "a", "b", "c"}},
};

INSTANTIATE_TEST_SUITE_P(Mistakes, CliUsageTest, ::testing::ValuesIn(kUsageCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cipherdesk::testing
