// `encrypt` and `decrypt`: round trips in both forms, where the password
// comes from, and what a user sees.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/crypto/openssl_reference.h"
#include "tests/support/key_cache.h"

namespace cipherdesk::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Compared byte for byte, line end included. FirstLineIsThePassword expects it ahead of the
// success line of an encryption; decrypting with the same password prints no such warning.
const std::string kPasswordWarning =
    "cipherdesk-cli: warning: a password gives every file the same keystream (the format has no salt), so two "
    "files encrypted under one password, taken together, give away each other's plaintext; without a password "
    "(your key container) there is no such weakness\n";

class CliFileTest : public CliTest {
 protected:
  // With both key pairs in place, no run has to create them. An encryption that creates keys
  // reports it on standard error, even under -q, and that would break the exact comparisons below.
  void SetUp() override {
    PlantKeyContainer();
    // plain_ holds 13 + 3100 = 3113 bytes. The explicit length 13 keeps the leading zero byte,
    // where a string built from the bare literal would end at once and come out empty.
    WriteFile(PathOf("plain"), plain_);
  }

  // Three chunks and a bit, zero bytes included.
  const std::string plain_ = std::string("\0first line\r\n", 13) + std::string(3100, '\xA4');
};

// Checks the ciphertext twice: OpenSSL opens it with the container's exchange key, then the
// program decrypts it. The first check catches a mistake that encrypt and decrypt share, which a
// round trip alone would let through.
TEST_F(CliFileTest, RoundTripWithoutPasswordSaysWhatItDid) {
  const CliResult encrypted = Run({"encrypt", PathOf("plain"), PathOf("enc")});
  EXPECT_EQ(encrypted.exitCode, 0);
  EXPECT_EQ(encrypted.err, "cipherdesk-cli: encrypted " + PathOf("plain") + " into " + PathOf("enc") + "\n");
  EXPECT_THAT(encrypted.out, IsEmpty());
  const std::string data = ReadFile(PathOf("enc"));
  // The ciphertext is as long as the plaintext, with no padding, so the header accounts for the
  // whole difference.
  EXPECT_EQ(data.size(), kKeyHeaderLength + plain_.size());
  EXPECT_EQ(openssl::DecryptKeyHeaderData(data, ContainerFolder() / "exchange.pem"), plain_);

  const CliResult decrypted = Run({"decrypt", PathOf("enc"), PathOf("dec")});
  EXPECT_EQ(decrypted.exitCode, 0);
  EXPECT_EQ(decrypted.err, "cipherdesk-cli: decrypted " + PathOf("enc") + " into " + PathOf("dec") + "\n");
  EXPECT_EQ(ReadFile(PathOf("dec")), plain_);
}

// The procedures' texts exactly (a failure after the file it concerns).
TEST_F(CliFileTest, InChineseTheProceduresTextsAppearExactlyInUtf8) {
  // Run reads locale_ at the time of the call, so setting it here switches both runs below to
  // Chinese.
  locale_ = kChineseLocale;
  const CliResult encrypted = Run({"encrypt", PathOf("plain"), PathOf("enc")});
  EXPECT_EQ(encrypted.exitCode, 0);
  EXPECT_EQ(encrypted.err, "cipherdesk-cli: 檔案加密作業完成！\n");
  const CliResult decrypted = Run({"decrypt", PathOf("enc"), PathOf("dec")});
  EXPECT_EQ(decrypted.exitCode, 0);
  EXPECT_EQ(decrypted.err, "cipherdesk-cli: 檔案解密作業完成！\n");
  EXPECT_EQ(ReadFile(PathOf("dec")), plain_);
}

TEST_F(CliFileTest, QuietPrintsNothingOnSuccess) {
  WriteFile(PathOf("password"), "secret\n");
  // The order matters: the second run decrypts the "enc" that the first one wrote. The third has
  // its own destination, since without -f an existing "enc" would be refused, and it shows that -q
  // silences the password warning too.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"encrypt", "-q", PathOf("plain"), PathOf("enc")},
        std::vector<std::string>{"decrypt", "--quiet", PathOf("enc"), PathOf("dec")},
        std::vector<std::string>{"encrypt", "-q", "--password-file", PathOf("password"), PathOf("plain"),
                                 PathOf("penc")}}) {
    const CliResult result = Run(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.err, IsEmpty());
  }
  EXPECT_EQ(ReadFile(PathOf("dec")), plain_);
  // Failures still show.
  const CliResult failed = Run({"decrypt", "-q", PathOf("plain"), PathOf("other")});
  // The source is the unencrypted plain_ and no password is given, so decrypting has to fail. The
  // check leaves the wording open and asks just for some message despite -q.
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_THAT(failed.err, StartsWith("cipherdesk-cli: "));
}

// As age and gpg: nothing is replaced without -f.
TEST_F(CliFileTest, ExistingDestinationIsRefusedUnlessForced) {
  ASSERT_EQ(Run({"encrypt", PathOf("plain"), PathOf("enc")}).exitCode, 0);
  // Kept to compare at the end, where it shows that the forced decryption left its source as it
  // was.
  const std::string encrypted = ReadFile(PathOf("enc"));
  WriteFile(PathOf("existing"), "keep me");
  for (const char* command : {"encrypt", "decrypt"}) {
    SCOPED_TRACE(command);
    // Each command gets a source it could process, plaintext for encrypt and ciphertext for
    // decrypt, so the existing destination is the one reason left to refuse.
    const std::string source = std::string(command) == "encrypt" ? PathOf("plain") : PathOf("enc");
    const CliResult refused = Run({command, source, PathOf("existing")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err,
              "cipherdesk-cli: " + PathOf("existing") + ": the destination exists; give -f/--force to replace it\n");
    EXPECT_EQ(ReadFile(PathOf("existing")), "keep me");
  }
  // The same source and destination as the refused decrypt above, so --force alone makes the
  // difference.
  const CliResult forced = Run({"decrypt", "--force", PathOf("enc"), PathOf("existing")});
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(ReadFile(PathOf("existing")), plain_);
  EXPECT_EQ(ReadFile(PathOf("enc")), encrypted);
}

TEST_F(CliFileTest, DashIsNeverTakenForAFileNamedDash) {
  const std::filesystem::path dash = std::filesystem::current_path() / "-";
  // A file of that name left over from elsewhere would make the check after the run meaningless,
  // so the test stops here if there is one.
  ASSERT_FALSE(std::filesystem::exists(dash));
  const CliResult encrypted = Run({"encrypt", PathOf("plain"), "-"});
  EXPECT_FALSE(std::filesystem::exists(dash));
  // Two outcomes are accepted: "-" means standard output and the whole ciphertext arrives there,
  // header plus 3113 bytes, or the run fails with a message and leaves standard output empty.
  if (encrypted.exitCode == 0) {
    EXPECT_EQ(encrypted.out.size(), kKeyHeaderLength + plain_.size());
  } else {
    EXPECT_THAT(encrypted.err, StartsWith("cipherdesk-cli: "));
    EXPECT_THAT(encrypted.out, IsEmpty());
  }
}

// The forms cannot be told apart by the format, but by their first bytes
// well enough to keep a user from a silent wrong result.
TEST_F(CliFileTest, KeyHeaderDataWithAPasswordIsRefusedBeforeAnythingRuns) {
  // An assertion that ends the test, because without key-header data in "enc" the refusal below
  // would have another cause.
  ASSERT_EQ(Run({"encrypt", PathOf("plain"), PathOf("enc")}).exitCode, 0);
  WriteFile(PathOf("password"), "secret\n");
  const CliResult refused = Run({"decrypt", "--password-file", PathOf("password"), PathOf("enc"), PathOf("dec")});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err,
            "cipherdesk-cli: " + PathOf("enc") + ": this data carries a key header; decrypt it without a password\n");
  // The refusal comes before the destination is opened, so not even an empty file is left behind.
  EXPECT_FALSE(std::filesystem::exists(PathOf("dec")));
}

// The most common mistake gets the right first words, and only them: one
// line that names the file and every way to give the password; the
// procedure does not run.
TEST_F(CliFileTest, PasswordDataWithoutAPasswordIsRefusedInOneLine) {
  WriteFile(PathOf("password"), "secret\n");
  ASSERT_EQ(Run({"encrypt", "--password-file", PathOf("password"), PathOf("plain"), PathOf("enc")}).exitCode, 0);
  // Index 0 is the English text and index 1 the Chinese one; the loop below picks by the same
  // rule. The Chinese line uses full-width punctuation right after the path.
  const std::string expected[] = {
      "cipherdesk-cli: " + PathOf("enc") +
          ": this data has no key header, so it was encrypted with a password (or is damaged); give the password "
          "with -p, --password-file or --password-stdin\n",
      "cipherdesk-cli: " + PathOf("enc") +
          "：這份資料沒有檔頭金鑰，所以是用密碼加密的（或已損壞）；請用 -p、--password-file 或 --password-stdin 提供密碼\n"};
  for (const bool chinese : {false, true}) {
    locale_ = chinese ? kChineseLocale : kEnglishLocale;
    // With -f an existing destination could not be the reason to refuse, so the missing password
    // is what gets reported.
    const CliResult failed = Run({"decrypt", "-f", PathOf("enc"), PathOf("dec")});
    EXPECT_EQ(failed.exitCode, 1);
    // Comparing the whole of standard error, not a part of it, is what proves that no second line
    // from the procedure follows.
    EXPECT_EQ(failed.err, expected[chinese ? 1 : 0]);
    EXPECT_FALSE(std::filesystem::exists(PathOf("dec")));
  }
}

// From a pipe the first bytes cannot be looked at beforehand: a key header
// whose length no key blob has is still called damage, not a lack of memory.
TEST_F(CliFileTest, KeyHeaderLengthNoKeyHasIsCalledDamageOnAPipe) {
  // The length is read with its lowest byte first: 00 00 20 00 is 0x00200000, or 2097152 bytes,
  // above the 1 MiB limit in the message. The list of characters keeps the zero bytes, which would
  // end a plain string literal.
  std::string data = {'\x00', '\x00', '\x20', '\x00'};  // 2 MiB
  // The data has 3004 bytes in all, far fewer than the 2 MiB announced, yet the message has to
  // blame the length and not an early end of input.
  data += std::string(3000, 'c');
  const std::string expected[] = {
      "cipherdesk-cli: standard input: the key header gives a key blob of more than 1 MiB, longer than any key's: "
      "the data is damaged, or is not key-header data\n",
      "cipherdesk-cli: 標準輸入：檔頭金鑰所給的金鑰區塊長度超過 1 MiB，比任何金鑰都長：資料已損壞，或不是帶檔頭金鑰的資料\n"};
  for (const bool chinese : {false, true}) {
    locale_ = chinese ? kChineseLocale : kEnglishLocale;
    // The source "-" has no path, so the messages name it as standard input, in the language of
    // the run.
    const CliResult failed = Run({"decrypt", "-", PathOf("dec")}, data);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.err, expected[chinese ? 1 : 0]);
    EXPECT_FALSE(std::filesystem::exists(PathOf("dec")));
  }
}

TEST_F(CliFileTest, EmptyPasswordIsRefusedAndNothingIsWritten) {
  // The password is the first line without its line ending, so a file holding a lone line feed
  // gives an empty password.
  WriteFile(PathOf("empty-password"), "\n");
  for (const char* command : {"encrypt", "decrypt"}) {
    const CliResult result =
        Run({command, "--password-file", PathOf("empty-password"), PathOf("plain"), PathOf("out")});
    // An empty password counts as a usage mistake with status 2, unlike the failures with status 1
    // above. The source exists, so it cannot be the cause.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "cipherdesk-cli: the password from '" + PathOf("empty-password") +
                              "' is empty; an empty password is refused\n");
    EXPECT_FALSE(std::filesystem::exists(PathOf("out")));
  }
}

// One way of handing over a password. "given" holds the exact bytes, line endings included, and
// "name" becomes the end of the test's name.
struct PasswordSource {
  const char* name;
  bool fromFile;  // else standard input
  std::string given;
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a parameter instead
// of a dump of its bytes.
void PrintTo(const PasswordSource& c, std::ostream* os) { *os << c.name; }

class CliPasswordTest : public CliFileTest, public ::testing::WithParamInterface<PasswordSource> {
 protected:
  // Passes the parameter's bytes through a file or through standard input, as the parameter says.
  // In the second case the source must be a real path and not "-", because the password already
  // takes up standard input.
  CliResult RunWithPassword(const std::string& command, const std::string& source, const std::string& destination) {
    if (GetParam().fromFile) {
      WriteFile(PathOf("password"), GetParam().given);
      return Run({command, "--password-file", PathOf("password"), source, destination});
    }
    return Run({command, "--password-stdin", source, destination}, GetParam().given);
  }
};

// Only the first line counts, without its line ending: every way of giving
// "secret" yields RC4 under MD5("secret").
TEST_P(CliPasswordTest, FirstLineIsThePassword) {
  const CliResult encrypted = RunWithPassword("encrypt", PathOf("plain"), PathOf("enc"));
  EXPECT_EQ(encrypted.exitCode, 0) << encrypted.err;
  EXPECT_EQ(encrypted.err,
            kPasswordWarning + "cipherdesk-cli: encrypted " + PathOf("plain") + " into " + PathOf("enc") + "\n");
  // A round trip alone would not notice a carriage return kept in the password, since both
  // directions would use the same wrong key. Comparing with RC4 under MD5("secret") does:
  // "secret\r" would give other bytes. The data has no header in this form, so the whole file is
  // compared.
  EXPECT_EQ(ReadFile(PathOf("enc")), openssl::Rc4(openssl::Md5Hex("secret"), plain_));

  const CliResult decrypted = RunWithPassword("decrypt", PathOf("enc"), PathOf("dec"));
  EXPECT_EQ(decrypted.exitCode, 0) << decrypted.err;
  EXPECT_EQ(decrypted.err, "cipherdesk-cli: decrypted " + PathOf("enc") + " into " + PathOf("dec") + "\n");
  EXPECT_EQ(ReadFile(PathOf("dec")), plain_);
}

// The entries differ in line ending, in text after the first line and in the way in, but the
// password each one gives is "secret".
const PasswordSource kPasswordSources[] = {
    {"FileWithLf", true, "secret\n"},       {"FileWithCrLfAndMoreLines", true, "secret\r\nnot this\n"},
    {"FileWithoutLineEnd", true, "secret"}, {"StdinWithLf", false, "secret\nnot this\n"},
    {"StdinWithCrLf", false, "secret\r\n"},
};

// GoogleTest allows just letters, digits and underscores in these names and wants them unique,
// which new entries in the table must respect.
INSTANTIATE_TEST_SUITE_P(Sources, CliPasswordTest, ::testing::ValuesIn(kPasswordSources),
                         [](const auto& info) { return std::string(info.param.name); });

// Standard input redirected from the destination itself (`- x < x`), by
// its name, through a symbolic link or a hard link: the run is refused
// before anything is made, and the file is not replaced by its own
// ciphertext or plaintext.
TEST_F(CliFileTest, StandardInputRedirectedFromTheDestinationIsRefused) {
  WriteFile(PathOf("pw"), "pw\n");
  WriteFile(PathOf("x"), "the precious text");
  // Both links lead to the same file as "x" under another path, so comparing path names would not
  // be enough to recognize them.
  std::filesystem::create_symlink(PathOf("x"), PathOf("soft"));
  std::filesystem::create_hard_link(PathOf("x"), PathOf("hard"));
  for (const char* command : {"encrypt", "decrypt"}) {
    for (const char* destination : {"x", "soft", "hard"}) {
      SCOPED_TRACE(std::string(command) + " onto " + destination);
      ChildLimits fromX;
      // The shell opens "x" for reading and then replaces itself with the program through exec, so
      // the exit status is the program's own. The path stands in single quotes and therefore must
      // not contain one.
      fromX.wrapper = {"/bin/sh", "-c", "exec \"$0\" \"$@\" < '" + PathOf("x") + "'"};
      // Calls RunCli directly because the fixture's Run has no parameter for the wrapper. The -f
      // rules out a refusal for a destination that merely exists.
      const CliResult result =
          RunCli(home_.Root(), {command, "-f", "-q", "--password-file", PathOf("pw"), "-", PathOf(destination)}, "",
                 kEnglishLocale, fromX);
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(result.err,
                "cipherdesk-cli: Cannot create file " + PathOf(destination) + ": Device or resource busy\n");
      // Opening the destination for writing would have emptied "x" while it was still the input,
      // so the unchanged text shows that the refusal came first.
      EXPECT_EQ(ReadFile(PathOf("x")), "the precious text");
    }
  }
}

// An empty file is data too: the key header alone, or nothing at all for a
// password, and back to an empty file, through files and pipes alike.
TEST_F(CliFileTest, AnEmptyFileMakesARoundTripInBothFormsAndOverPipes) {
  WriteFile(PathOf("empty"), "");
  WriteFile(PathOf("pw"), "secret\n");
  for (const bool withPassword : {false, true}) {
    SCOPED_TRACE(withPassword ? "password" : "key header");
    std::vector<std::string> password;
    if (withPassword) password = {"--password-file", PathOf("pw")};
    // Puts the password options at index 2, after the command and its -q, so callers must pass at
    // least those two. With a password, {"encrypt", "-q", "-", "-"} becomes encrypt -q
    // --password-file PATH - -; without one nothing is inserted.
    const auto run = [&](std::vector<std::string> args, const std::string& input = "") {
      args.insert(args.begin() + 2, password.begin(), password.end());
      return Run(args, input);
    };
    // The second pass of the loop writes to the same "enc" and "dec" as the first, so -f is needed
    // here and in the decryption below.
    const CliResult encrypted = run({"encrypt", "-q", "-f", PathOf("empty"), PathOf("enc")});
    EXPECT_EQ(encrypted.exitCode, 0) << encrypted.err;
    const std::string data = ReadFile(PathOf("enc"));
    if (withPassword) {
      EXPECT_EQ(data, "");
    } else {
      EXPECT_EQ(data.size(), kKeyHeaderLength);
      // Even with no data to encrypt, the header must carry a session key that can be unwrapped,
      // 16 bytes long.
      EXPECT_EQ(openssl::UnwrapSessionKey(data, ContainerFolder() / "exchange.pem").size(), 16u);
    }
    const CliResult decrypted = run({"decrypt", "-q", "-f", PathOf("enc"), PathOf("dec")});
    EXPECT_EQ(decrypted.exitCode, 0) << decrypted.err;
    EXPECT_EQ(decrypted.err, "");
    EXPECT_EQ(ReadFile(PathOf("dec")), "");

    // No input is given, so the lambda's default applies and standard input is empty from the
    // start.
    const CliResult piped = run({"encrypt", "-q", "-", "-"});
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.out.size(), withPassword ? 0u : kKeyHeaderLength);
    const CliResult back = run({"decrypt", "-q", "-", "-"}, piped.out);
    EXPECT_EQ(back.exitCode, 0) << back.err;
    EXPECT_EQ(back.out, "");
  }
}

TEST_F(CliFileTest, MissingSourceIsReportedAndCreatesNothing) {
  for (const char* command : {"encrypt", "decrypt"}) {
    // No file called "missing" is created, and the run must fail on it before it makes the
    // destination.
    const CliResult result = Run({command, PathOf("missing"), PathOf("out")});
    EXPECT_EQ(result.exitCode, 1);
    // The system's reason follows once the file layer tells it.
    EXPECT_THAT(result.err, StartsWith("cipherdesk-cli: Cannot open file " + PathOf("missing")));
    EXPECT_FALSE(std::filesystem::exists(PathOf("out")));
  }
}

TEST_F(CliFileTest, FailureOfTheProcedureExitsWithOne) {
  WriteFile(PathOf("empty"), "");
  // Well-formed data whose session key is wrapped for cached exchange pair 1, not for the pair in
  // the planted container, so reading the header works and unwrapping it fails.
  WriteFile(PathOf("foreign"), openssl::MakeKeyHeaderData(std::string(2500, 'p'), "0123456789abcdef",
                                                          CachedPairPem(KeyKind::Exchange, 1)));
  // The texts begin with the colon because the loop puts the program's name and the source path in
  // front of them.
  const struct {
    const char* source;
    const char* english;
    const char* chinese;
  } cases[] = {
      {"empty", ": cannot read the key header\n", "：無法讀取檔頭！\n"},
      {"foreign",
       ": cannot unwrap the session key of the key header (the data was encrypted for another key container, or "
       "is not key-header data)\n",
       "：從 blob 中取得鍵值時發生錯誤！\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    locale_ = kEnglishLocale;
    const CliResult decrypted = Run({"decrypt", PathOf(c.source), PathOf("dec")});
    EXPECT_EQ(decrypted.exitCode, 1);
    EXPECT_EQ(decrypted.err, "cipherdesk-cli: " + PathOf(c.source) + c.english);
    locale_ = kChineseLocale;
    // This second run needs no -f, because the failed one before it must not have left a "dec"
    // behind.
    EXPECT_EQ(Run({"decrypt", PathOf(c.source), PathOf("dec")}).err, "cipherdesk-cli: " + PathOf(c.source) + c.chinese);
    EXPECT_FALSE(std::filesystem::exists(PathOf("dec")));
  }
}

}  // namespace
}  // namespace cipherdesk::testing
