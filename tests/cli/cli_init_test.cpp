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
  EXPECT_EQ(first.err, "cipherdesk-cli: created key container '" + LoginName() +
                           "'\n"
                           "cipherdesk-cli: creating the signature key pair\n"
                           "cipherdesk-cli: creating the key-exchange key pair\n" +
                           BackupHint() + "\n");
  EXPECT_THAT(first.out, IsEmpty());
  EXPECT_TRUE(std::filesystem::is_regular_file(ContainerFolder() / "signature.pem"));
  EXPECT_TRUE(std::filesystem::is_regular_file(ContainerFolder() / "exchange.pem"));

  const CliResult second = Run({"init"});
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(second.err, BackupHint() + "\n");
  EXPECT_THAT(second.out, IsEmpty());
}

TEST_F(CliTest, InitInChineseShowsTheSystemsOwnTexts) {
  locale_ = kChineseLocale;
  const CliResult first = Run({"init"});
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_EQ(first.err, "cipherdesk-cli: Create key container '" + LoginName() +
                           "'\n"
                           "cipherdesk-cli: Create signature key pair\n"
                           "cipherdesk-cli: Create key exchange key pair\n"
                           "cipherdesk-cli: 您的金鑰容器是資料夾「" +
                           ContainerFolder().string() + "」；請用 `cipherdesk-cli key export` 備份\n");
}

TEST_F(CliTest, InitThatCannotCompleteTheContainerFails) {
  // A store folder open to others is refused by the provider.
  std::filesystem::create_directories(home_.KeyStore());
  std::filesystem::permissions(home_.KeyStore().parent_path(), std::filesystem::perms::owner_all);
  std::filesystem::permissions(home_.KeyStore(), std::filesystem::perms::all);
  const CliResult result = Run({"init"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "cipherdesk-cli: cannot open or create your key container in " + home_.KeyStore().string() +
                            ": " + home_.KeyStore().string() +
                            " is open to others (mode 0777; it must be 0700)\n");
  // In Chinese the system's own text stays, and the reason follows it.
  locale_ = kChineseLocale;
  EXPECT_EQ(Run({"init"}).err, "cipherdesk-cli: Error creating key container! 無法在 " + home_.KeyStore().string() +
                                   " 開啟或建立您的金鑰容器：" + home_.KeyStore().string() +
                                   " 開放給其他人（權限 0777；必須是 0700）\n");
}

TEST_F(CliTest, HelpAndVersionSucceed) {
  const CliResult help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* command : {"init", "encrypt", "decrypt", "encrypt-text", "decrypt-text"}) {
    EXPECT_THAT(help.out, HasSubstr(command));
  }
  for (const char* flag : {"--version", "-V"}) {
    const CliResult version = Run({flag});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_THAT(version.out, HasSubstr("cipherdesk-cli "));
  }
  EXPECT_FALSE(StoreTouched());
}

// `help COMMAND` and `COMMAND --help` tell the same, and each ends with
// examples and the exit codes.
TEST_F(CliTest, EachCommandsHelpEndsWithExamplesAndExitStatus) {
  for (const char* command : {"init", "encrypt", "decrypt", "encrypt-text", "decrypt-text"}) {
    const CliResult help = Run({"help", command});
    EXPECT_EQ(help.exitCode, 0) << command;
    EXPECT_THAT(help.out, HasSubstr(std::string("Usage: cipherdesk-cli ") + command)) << command;
    EXPECT_THAT(help.out, HasSubstr("cipherdesk-cli " + std::string(command))) << command;
    EXPECT_THAT(help.out, HasSubstr("Exit status: 0 success")) << command;
    EXPECT_EQ(Run({command, "--help"}).out, help.out) << command;
  }
  EXPECT_THAT(Run({"help", "encrypt"}).out, HasSubstr("no salt"));
  EXPECT_THAT(Run({"help", "decrypt"}).out, HasSubstr("A wrong password cannot be detected"));
  const CliResult overview = Run({"help"});
  EXPECT_EQ(overview.exitCode, 0);
  EXPECT_THAT(overview.out, HasSubstr("encrypt-text"));
  EXPECT_FALSE(StoreTouched());
}

struct TypoCase {
  std::vector<std::string> args;
  std::string err;
};

TEST_F(CliTest, MistypedCommandSuggestsTheNearestAndExitsWithTwo) {
  const TypoCase cases[] = {
      {{"encyrpt", "a", "b"}, "cipherdesk-cli: 'encyrpt' is not a command; did you mean 'encrypt'?\n"},
      {{"decrpyt-text"}, "cipherdesk-cli: 'decrpyt-text' is not a command; did you mean 'decrypt-text'?\n"},
      {{"int"}, "cipherdesk-cli: 'int' is not a command; did you mean 'init'?\n"},
      {{"frobnicate"}, "cipherdesk-cli: 'frobnicate' is not a command; 'cipherdesk-cli help' lists them\n"},
      {{"help", "encrpyt"}, "cipherdesk-cli: 'encrpyt' is not a command; did you mean 'encrypt'?\n"},
  };
  for (const TypoCase& c : cases) {
    const CliResult result = Run(c.args);
    EXPECT_EQ(result.exitCode, 2) << c.args[0];
    EXPECT_EQ(result.err, c.err);
    EXPECT_THAT(result.out, IsEmpty());
  }
  EXPECT_FALSE(StoreTouched());
}

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  std::string input = "secret\n";
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class CliUsageTest : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(CliUsageTest, ExitsWithTwoAndTouchesNothing) {
  const CliResult result = Run(GetParam().args, GetParam().input);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_THAT(result.err, ::testing::StartsWith("cipherdesk-cli: "));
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
    {"PromptAndFile", {"encrypt", "-p", "--password-file", "p", "a", "b"}},
    {"PromptAndStdin", {"decrypt", "-p", "--password-stdin", "a", "b"}},
    {"PromptWithoutTerminal", {"encrypt", "-p", "a", "b"}},
    {"PromptWithoutTerminalForText", {"encrypt-text", "-p"}},
    {"EmptyPasswordFromStdin", {"encrypt", "--password-stdin", "a", "b"}, "\n"},
    {"EmptyPasswordFile", {"decrypt", "--password-file", "/dev/null", "a", "b"}},
    {"ExtraArgument", {"encrypt", "a", "b", "c"}},
};

INSTANTIATE_TEST_SUITE_P(Mistakes, CliUsageTest, ::testing::ValuesIn(kUsageCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cipherdesk::testing
