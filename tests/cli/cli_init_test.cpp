// `init`, help, version and usage errors: what is printed and the exit status.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/support/help_text.h"
#include "tests/cli/cli_fixture.h"
#include "tests/crypto/openssl_reference.h"
#include "tests/support/key_cache.h"

namespace cipherdesk::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Each init ends by saying where the keys are; the procedures' messages come
// before, and only for what was created.
TEST_F(CliTest, InitInAFreshDataFolderSaysWhatItCreatesThenOnlyWhereTheKeysAre) {
  // This fixture plants no keys by itself, so the home has no container yet and init has to create
  // the container and both pairs.
  const CliResult first = Run({"init"});
  EXPECT_EQ(first.exitCode, 0);
  // The exact comparison also fixes the order: the container, the signature pair, the key-exchange
  // pair, and the backup hint last.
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
  // Nothing is left to create the second time, so the hint stands alone. Later tests use the same
  // result as proof that a container is complete.
  EXPECT_EQ(second.err, BackupHint() + "\n");
  EXPECT_THAT(second.out, IsEmpty());
}

// The system says its setup in English; a Chinese run says it in Chinese.
TEST_F(CliTest, InitInChineseSaysTheSetupInChinese) {
  locale_ = kChineseLocale;
  const CliResult first = Run({"init"});
  EXPECT_EQ(first.exitCode, 0);
  // The hint is spelled out here because BackupHint builds just the English sentence.
  EXPECT_EQ(first.err, "cipherdesk-cli: 已建立金鑰容器「" + LoginName() +
                           "」\n"
                           "cipherdesk-cli: 正在建立簽章金鑰對\n"
                           "cipherdesk-cli: 正在建立交換金鑰對\n"
                           "cipherdesk-cli: 您的金鑰容器是資料夾「" +
                           ContainerFolder().string() + "」；請用 `cipherdesk-cli key export --out FILE` 備份\n");
}

// Standard error on a pipe nobody reads any more (a pager quit): the
// messages are lost, the run is not. Both pairs are stored, and the next run
// finds the container whole.
TEST_F(CliTest, InitWithStandardErrorOnAClosedPipeCompletesTheContainer) {
  // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process. Status 0
  // and both stored pairs show that the run outlives its lost messages.
  ChildLimits brokenPipe;
  brokenPipe.brokenErrorPipe = true;
  const CliResult first = RunCli(home_.Root(), {"init"}, "", locale_, brokenPipe);
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(ContainerFolder() / "signature.pem"));
  EXPECT_TRUE(std::filesystem::is_regular_file(ContainerFolder() / "exchange.pem"));
  // Run with a working standard error this time. A half-finished container would show up here as
  // further creation messages before the hint.
  const CliResult second = Run({"init"});
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(second.err, BackupHint() + "\n");
}

TEST_F(CliTest, InitThatCannotCompleteTheContainerFails) {
  // A store folder open to others is refused by the provider.
  std::filesystem::create_directories(home_.KeyStore());
  // The parent is narrowed to its owner so that the store folder's own mode, set next, is the one
  // thing wrong.
  std::filesystem::permissions(home_.KeyStore().parent_path(), std::filesystem::perms::owner_all);
  // Sets mode 0777, the number the message quotes. Setting it explicitly avoids the process's
  // umask, which narrows the mode that create_directories gives.
  std::filesystem::permissions(home_.KeyStore(), std::filesystem::perms::all);
  const CliResult result = Run({"init"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "cipherdesk-cli: cannot open or create your key container in " + home_.KeyStore().string() +
                            ": " + home_.KeyStore().string() + " is open to others (mode 0777; it must be 0700)\n");
  // In Chinese likewise: which folder, and why.
  locale_ = kChineseLocale;
  EXPECT_EQ(Run({"init"}).err, "cipherdesk-cli: 無法在 " + home_.KeyStore().string() + " 開啟或建立您的金鑰容器：" +
                                   home_.KeyStore().string() + " 開放給其他人（權限 0777；必須是 0700）\n");
}

// A pair file the store refuses is named with what is wrong with it, after
// the step that met it: not a bare error number.
TEST_F(CliTest, APairFileTheStoreRefusesIsNamedWithTheModeItMustHave) {
  // Starts from a whole container, so that the one change made to the exchange file below is what
  // init trips over.
  PlantKeyContainer();
  const std::filesystem::path exchange = ContainerFolder() / "exchange.pem";
  // Adds the group's read bit to the file's 0600, which gives the 0640 in the message; the other
  // bits stay as they were.
  std::filesystem::permissions(exchange, std::filesystem::perms::group_read, std::filesystem::perm_options::add);
  // The step and its error number are the same for both English cases below. What differs is the
  // reason after it: the mode first, the link later.
  const std::string lookup = "cipherdesk-cli: error 80090010 while looking up the key-exchange key pair: ";
  EXPECT_EQ(Run({"init"}).err, lookup + exchange.string() + " is open to others (mode 0640; it must be 0600)\n");
  locale_ = kChineseLocale;
  EXPECT_EQ(Run({"init"}).err, "cipherdesk-cli: 查詢交換金鑰對時發生錯誤 80090010：" + exchange.string() +
                                   " 開放給其他人（權限 0640；必須是 0600）\n");
  locale_ = kEnglishLocale;
  // A link where the file belongs.
  std::filesystem::rename(exchange, ContainerFolder() / "elsewhere.pem");
  // The file behind the link still has mode 0640 from above, yet the message must speak of the
  // link. So the entry itself is examined first, without following it.
  std::filesystem::create_symlink(ContainerFolder() / "elsewhere.pem", exchange);
  EXPECT_EQ(Run({"init"}).err, lookup + exchange.string() + " is a symbolic link\n");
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
  // Asking for help or the version must not set up a data folder in the user's home.
  EXPECT_FALSE(StoreTouched());
}

// `help COMMAND` and `COMMAND --help` tell the same, and each ends with
// examples and the exit codes.
// Every line of every help fits 80 columns, a Chinese character taking two.
TEST_F(CliTest, EachCommandsHelpEndsWithExamplesAndExitStatus) {
  // Returns an assertion result and not a plain bool, so that a failure shows the offending line.
  // Width is counted in columns, not bytes: 40 Chinese characters take 80 columns and fit, though
  // they are 120 bytes in UTF-8, while 41 are too wide.
  const auto fits = [](const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (cli::DisplayWidth(line) > 80) return ::testing::AssertionFailure() << "too wide: " << line;
    }
    return ::testing::AssertionSuccess();
  };
  // Each entry holds the words of one command; those with two words are actions of "key".
  const std::vector<std::vector<std::string>> commands = {
      {"init"},          {"encrypt"},       {"decrypt"}, {"encrypt-text"}, {"decrypt-text"},  {"key", "show"},
      {"key", "export"}, {"key", "import"}, {"inspect"}, {"recrypt"},      {"encrypt-files"}, {"decrypt-files"}};
  for (const std::string& locale : {std::string(kEnglishLocale), std::string(kChineseLocale)}) {
    locale_ = locale;
    for (const std::vector<std::string>& command : commands) {
      std::vector<std::string> args = {"help"};
      args.insert(args.end(), command.begin(), command.end());
      const CliResult help = Run(args);
      // args starts with "help", so {"help", "init"} gives "init" and {"help", "key", "show"}
      // gives "key show".
      const std::string name = args.size() == 2 ? args[1] : args[1] + " " + args[2];
      SCOPED_TRACE(name + " in " + locale);
      EXPECT_EQ(help.exitCode, 0);
      EXPECT_TRUE(fits(help.out));
      EXPECT_THAT(help.out, HasSubstr("cipherdesk-cli " + name));
      // These checks quote English wording, so a Chinese run skips them. It is still checked for
      // its width, for the command's name and for agreement between the two ways of asking.
      if (locale == kEnglishLocale) {
        EXPECT_THAT(help.out, HasSubstr("Usage: cipherdesk-cli " + name));
        // The optional "s" lets a help text with a single example use the singular heading. The
        // two spaces require an indented line right after it.
        EXPECT_THAT(help.out, ::testing::ContainsRegex("\nExamples?:\n  "));
        EXPECT_THAT(help.out, ::testing::EndsWith("SIGHUP (the output in progress removed).\n"));
        EXPECT_THAT(help.out, HasSubstr("Exit status: 0 success"));
      }
      std::vector<std::string> asked = command;
      asked.push_back("--help");
      // Compares the whole text, so the two ways of asking cannot drift apart in either language.
      EXPECT_EQ(Run(asked).out, help.out);
    }
    for (const char* overview : {"--help", "help"}) EXPECT_TRUE(fits(Run({overview}).out));
    EXPECT_TRUE(fits(Run({"key", "--help"}).out));
  }
  locale_ = kEnglishLocale;
  EXPECT_THAT(Run({"help", "encrypt"}).out, HasSubstr("no salt"));
  // The line break inside the expected text ties this check to the place where the help is
  // wrapped, so rewrapping that paragraph means changing it here too.
  EXPECT_THAT(Run({"help", "decrypt"}).out, HasSubstr("a warning says when it looks\nrandom"));
  const CliResult overview = Run({"help"});
  EXPECT_EQ(overview.exitCode, 0);
  EXPECT_THAT(overview.out, HasSubstr("encrypt-text"));
  // Checked once at the end: since nothing here removes the folder, a run that created it would be
  // caught.
  EXPECT_FALSE(StoreTouched());
}

// A command line and the whole of what it must print on standard error. The tests that use it
// compare for equality, so further output fails them.
struct TypoCase {
  std::vector<std::string> args;
  std::string err;
};

TEST_F(CliTest, MistypedCommandSuggestsTheNearestAndExitsWithTwo) {
  // The first three are small slips, such as "int" for "init", and get a suggestion. "frobnicate"
  // is close to no command and is sent to the list instead. The last shows that help corrects the
  // name it is asked about in the same way.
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

// Every usage mistake is told as what it is, with the nearest name where
// one was mistyped, and points to the command's own help.
TEST_F(CliTest, UsageMistakesSayWhatIsWrongAndWhereTheHelpIs) {
  // The cases also fix which name is blamed. In "-qx" the -q is valid, so just '-x' is reported;
  // -V exists for the program itself but not for encrypt; and --out placed before an action is
  // judged as an option of "key", not of "key export".
  const TypoCase cases[] = {
      {{"--verison"},
       "cipherdesk-cli: '--verison' is not an option of 'cipherdesk-cli'; did you mean '--version'?; see "
       "'cipherdesk-cli --help'\n"},
      {{"-v"},
       "cipherdesk-cli: '-v' is not an option of 'cipherdesk-cli'; did you mean '-V'?; see 'cipherdesk-cli --help'\n"},
      {{"--helpp"},
       "cipherdesk-cli: '--helpp' is not an option of 'cipherdesk-cli'; did you mean '--help'?; see "
       "'cipherdesk-cli --help'\n"},
      {{"key", "shwo"},
       "cipherdesk-cli: 'key shwo' is not a command; did you mean 'key show'?; see 'cipherdesk-cli key --help'\n"},
      {{"key", "exprot", "--out", "k"},
       "cipherdesk-cli: 'key exprot' is not a command; did you mean 'key export'?; see 'cipherdesk-cli key --help'\n"},
      {{"key", "--out", "k"}, "cipherdesk-cli: '--out' is not an option of 'key'; see 'cipherdesk-cli key --help'\n"},
      {{"encrypt", "-V", "a", "b"},
       "cipherdesk-cli: '-V' is not an option of 'encrypt'; see 'cipherdesk-cli encrypt --help'\n"},
      {{"encrypt", "--forse", "a", "b"},
       "cipherdesk-cli: '--forse' is not an option of 'encrypt'; did you mean '--force'?; see "
       "'cipherdesk-cli encrypt --help'\n"},
      {{"decrypt-text", "--password-stdin"},
       "cipherdesk-cli: '--password-stdin' is not an option of 'decrypt-text'; see "
       "'cipherdesk-cli decrypt-text --help'\n"},
      {{"encrypt", "-qx", "a", "b"},
       "cipherdesk-cli: '-x' is not an option of 'encrypt'; see 'cipherdesk-cli encrypt --help'\n"},
      {{"encrypt", "--force=yes", "a", "b"},
       "cipherdesk-cli: --force takes no value; see 'cipherdesk-cli encrypt --help'\n"},
      {{"key", "export"}, "cipherdesk-cli: --out FILE is missing; see 'cipherdesk-cli key export --help'\n"},
      {{"key", "import", "a", "b"},
       "cipherdesk-cli: unexpected argument 'b'; see 'cipherdesk-cli key import --help'\n"},
      {{"encrypt", "--password-stdin", "-", "out.enc"},
       "cipherdesk-cli: --password-stdin and '-' as SRC both read standard input; give the password with -p or "
       "--password-file; see 'cipherdesk-cli encrypt --help'\n"},
      {{"help", "key", "exprot"},
       "cipherdesk-cli: 'key exprot' is not a command; did you mean 'key export'?; see 'cipherdesk-cli key --help'\n"},
  };
  for (const TypoCase& c : cases) {
    // Input is offered to every case, so those that name --password-stdin do have a password
    // waiting and are refused for the mistake itself.
    const CliResult result = Run(c.args, "secret\n");
    EXPECT_EQ(result.exitCode, 2) << c.args[0];
    EXPECT_EQ(result.err, c.err);
    EXPECT_THAT(result.out, IsEmpty());
  }
  EXPECT_FALSE(StoreTouched());
  EXPECT_FALSE(std::filesystem::exists(PathOf("out.enc")));
}

// Help for an action of `key`, both ways, and the options written as the
// parser takes them ("--name=value", flags in a row, "--" before names).
TEST_F(CliTest, HelpOfAKeyActionAndEveryWayOfWritingOptions) {
  const CliResult help = Run({"help", "key", "export"});
  EXPECT_EQ(help.exitCode, 0) << help.err;
  EXPECT_THAT(help.out, HasSubstr("Usage: cipherdesk-cli key export"));
  // Equality with the text from "help key export" means the second form needs no checks of its
  // own.
  EXPECT_EQ(Run({"key", "export", "--help"}).out, help.out);

  // Creating keys is reported even under -q, so the pairs are planted first to keep standard error
  // empty for the check below.
  PlantKeyContainer();
  WriteFile(PathOf("-plain"), "text");
  WriteFile(PathOf("password"), "hunter2\n");
  // "-fq" stands for -f and -q together, the "=" joins the password file to its option, and what
  // follows "--" is taken as a name.
  const CliResult encrypted =
      Run({"encrypt", "-fq", "--password-file=" + PathOf("password"), "--", PathOf("-plain"), PathOf("enc")});
  EXPECT_EQ(encrypted.exitCode, 0) << encrypted.err;
  EXPECT_THAT(encrypted.err, IsEmpty());
  // The result matches RC4 under MD5("hunter2"), which proves that the password file given with
  // "=" was really read and its line feed dropped.
  EXPECT_EQ(ReadFile(PathOf("enc")), openssl::Rc4(openssl::Md5Hex("hunter2"), "text"));
}

// A command that cannot use a new key container makes none: decrypting
// key-header data in a fresh home says there is no container and how to
// restore one, and leaves the home as it was.
TEST_F(CliTest, DecryptingKeyHeaderDataWithoutAContainerMakesNone) {
  // The data is built by the OpenSSL helpers and not by an encrypt run, because such a run would
  // create the very container that must be absent.
  WriteFile(PathOf("data.enc"),
            openssl::MakeKeyHeaderData("text", "0123456789abcdef", CachedPairPem(KeyKind::Exchange, 0)));
  // This just composes the path that the message must name; the folder itself does not exist.
  const std::string folder = ContainerFolder().string();
  // "source" is the name the message must use: the path for a file, "standard input" for a pipe.
  // The last case passes the same bytes as hexadecimal digits, the form decrypt-text reads.
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string source;
  } cases[] = {
      {{"decrypt", PathOf("data.enc"), PathOf("out")}, "", PathOf("data.enc")},
      {{"decrypt", "-", PathOf("out")}, ReadFile(PathOf("data.enc")), "standard input"},
      {{"decrypt-text"}, openssl::UpperHex(ReadFile(PathOf("data.enc"))), "standard input"},
  };
  for (const auto& c : cases) {
    const CliResult result = Run(c.args, c.input);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "cipherdesk-cli: " + c.source +
                              ": this data is wrapped for a key container, and there is none here (" + folder +
                              "); nothing was created. Restore yours from its backup with `cipherdesk-cli key "
                              "import BACKUP`\n");
    // Checked after each case, so a failure shows up with the command that created the folder.
    EXPECT_FALSE(StoreTouched());
    EXPECT_FALSE(std::filesystem::exists(PathOf("out")));
  }
}

// Keys made are said, with their folder, even under -q.
TEST_F(CliTest, KeysMadeAreSaidEvenWhenQuiet) {
  WriteFile(PathOf("plain"), "text");
  // No container is planted, so this encryption has to create one. The usual "encrypted ... into
  // ..." line is missing from the expected text because -q does suppress that one.
  const CliResult result = Run({"encrypt", "-q", PathOf("plain"), PathOf("enc")});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "cipherdesk-cli: created key container '" + LoginName() +
                            "'\n"
                            "cipherdesk-cli: creating the signature key pair\n"
                            "cipherdesk-cli: creating the key-exchange key pair\n" +
                            BackupHint() + "\n");
  // Once they are there, -q says nothing.
  EXPECT_THAT(Run({"encrypt", "-q", "-f", PathOf("plain"), PathOf("enc")}).err, IsEmpty());
  // Without -q, init would still print the backup hint here, as the second run in the first test
  // of this file does.
  EXPECT_THAT(Run({"init", "-q"}).err, IsEmpty());
}

// Input defaults to a usable password, so that cases with --password-stdin fail for the mistake in
// their arguments. A case that needs other input sets its own.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  std::string input = "secret\n";
};

// Makes GoogleTest show a failing case by its name and not by its raw bytes.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

// Derives from the fixture that plants no keys; with a planted container, the check that the store
// is untouched could not hold.
class CliUsageTest : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

// Checks what the mistakes have in common: status 2, a message under the program's name, and no
// data folder. The exact wording is left to the tests above.
TEST_P(CliUsageTest, ExitsWithTwoAndTouchesNothing) {
  const CliResult result = Run(GetParam().args, GetParam().input);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_THAT(result.err, ::testing::StartsWith("cipherdesk-cli: "));
  EXPECT_THAT(result.out, Not(HasSubstr("檔案")));
  EXPECT_FALSE(StoreTouched());
  EXPECT_FALSE(std::filesystem::exists(PathOf("b")));
}

// The tests create no source "a", yet the status must be 2 and not the 1 of a missing source, so
// these mistakes are found before the source is opened. For the empty password file, /dev/null
// ends at once and gives an empty first line. The cases with -p alone fail because the run has no
// terminal to ask on.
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
    {"PasswordAndSourceBothOnStdin", {"decrypt", "--password-stdin", "-", "b"}},
    {"KeyWithoutAction", {"key"}},
};

// The case names become the ends of the test names, so they must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Mistakes, CliUsageTest, ::testing::ValuesIn(kUsageCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cipherdesk::testing
