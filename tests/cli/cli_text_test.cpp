// `encrypt-text` and `decrypt-text`: UTF-8 on the terminal, code page 950
// inside, hex text in between, interchangeable with the procedures' own.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/cipher_procedures.h"
#include "platform/kernel/codepage950.h"
#include "tests/cli/cli_fixture.h"
#include "tests/crypto/openssl_reference.h"
#include "tests/support/recording_message_box.h"

// GCC says so with __SANITIZE_ADDRESS__, clang with __has_feature.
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
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

const std::string kChineseText = "密碼學：加密與解密，一二三。";

class CliTextTest : public CliTest {
 protected:
  void SetUp() override { PlantKeyContainer(); }

  [[nodiscard]] static ByteString Cp950(const std::string& utf8) {
    const std::optional<ByteString> bytes = cp950::FromUtf8(utf8);
    if (!bytes) throw std::runtime_error("no code page 950 form");
    return *bytes;
  }
};

TEST_F(CliTextTest, ChineseTextRoundTripsThroughHexText) {
  const CliResult encrypted = Run({"encrypt-text"}, kChineseText);
  EXPECT_EQ(encrypted.exitCode, 0);
  EXPECT_THAT(encrypted.err, IsEmpty());
  EXPECT_THAT(encrypted.out, MatchesRegex("[0-9A-F]+\n"));
  EXPECT_EQ(encrypted.out.size(), 2 * (kKeyHeaderLength + Cp950(kChineseText).size()) + 1);

  const CliResult decrypted = Run({"decrypt-text"}, encrypted.out);
  EXPECT_EQ(decrypted.exitCode, 0);
  EXPECT_THAT(decrypted.err, IsEmpty());
  EXPECT_EQ(decrypted.out, kChineseText);
}

// In English the text commands end silently; in Chinese the procedures'
// completion texts stay.
TEST_F(CliTextTest, InChineseTheCompletionTextsStay) {
  locale_ = kChineseLocale;
  const CliResult encrypted = Run({"encrypt-text"}, "abc");
  EXPECT_EQ(encrypted.err, "cipherdesk-cli: 檔案加密作業完成！\n");
  const CliResult decrypted = Run({"decrypt-text"}, encrypted.out);
  EXPECT_EQ(decrypted.err, "cipherdesk-cli: 檔案解密作業完成！\n");
  EXPECT_EQ(decrypted.out, "abc");
}

TEST_F(CliTextTest, StandardInputBeyond16MiBIsRefused) {
  for (const char* command : {"encrypt-text", "decrypt-text"}) {
    const CliResult result = Run({command}, std::string((std::size_t{16} << 20) + 1, 'A'));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "cipherdesk-cli: standard input holds more than 16 MiB; the text commands take at most 16 MiB\n");
    EXPECT_THAT(result.out, IsEmpty());
  }
}

// A shortage of memory in any step of a text command (reading the input, the
// conversion, the procedure, the output) ends it with a message and status
// 1, never with an abort, whose core would hold the plaintext; and a run
// that fails never claims it completed. Address space limits from "just
// enough to start" to "nearly enough" make the shortage strike at each step
// in turn, whatever the build's layout.
TEST_F(CliTextTest, RunningOutOfMemoryEndsWithAMessageAndStatusOne) {
#if defined(__SANITIZE_ADDRESS__) || CIPHERDESK_CLANG_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of shadow memory up front: under a small RLIMIT_AS the "
                  "program cannot even start";
#endif
  const std::string largest(std::size_t{16} << 20, 'A');
  const auto limit = [](rlim_t mebibytes) {
    ChildLimits limits;
    limits.addressSpace = mebibytes << 20;
    return limits;
  };
  const CliResult small = RunCli(home_.Root(), {"encrypt-text"}, "abc", kChineseLocale, limit(64));
  ASSERT_EQ(small.exitCode, 0) << "64 MiB leave too little to start: " << small.err;

  const CliResult english = RunCli(home_.Root(), {"encrypt-text"}, largest, kEnglishLocale, limit(64));
  EXPECT_EQ(english.exitCode, 1);
  EXPECT_EQ(english.err, "cipherdesk-cli: Out of memory\n");

  int failures = 0;
  for (rlim_t mebibytes = 64; mebibytes <= 256; mebibytes += 16) {
    SCOPED_TRACE(std::to_string(mebibytes) + " MiB");
    const CliResult result = RunCli(home_.Root(), {"encrypt-text"}, largest, kChineseLocale, limit(mebibytes));
    ASSERT_NE(result.exitCode, -1) << "killed by a signal: " << result.err;
    if (result.exitCode == 0) {
      EXPECT_EQ(result.err, "cipherdesk-cli: 檔案加密作業完成！\n");
      EXPECT_EQ(result.out.size(), 2 * (kKeyHeaderLength + largest.size()) + 1);
      continue;
    }
    ++failures;
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, StartsWith("cipherdesk-cli: "));
    EXPECT_THAT(result.err, Not(HasSubstr("作業完成")));
    EXPECT_THAT(result.out, IsEmpty());
  }
  EXPECT_GT(failures, 0) << "no limit was low enough to fail";
}

TEST_F(CliTextTest, KeyHeaderHexTextWithAPasswordIsRefused) {
  const std::string hex = Run({"encrypt-text"}, "abc").out;
  WriteFile(PathOf("password"), "secret\n");
  const CliResult refused = Run({"decrypt-text", "--password-file", PathOf("password")}, hex);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "cipherdesk-cli: standard input: this data carries a key header; decrypt it without a password\n");
  EXPECT_THAT(refused.out, IsEmpty());
}

TEST_F(CliTextTest, DecryptTextTakesHexWithOrWithoutOneTrailingNewline) {
  const std::string hex = Run({"encrypt-text"}, "abc").out;
  ASSERT_EQ(hex.back(), '\n');
  for (const std::string& input : {hex, hex.substr(0, hex.size() - 1)}) {
    const CliResult decrypted = Run({"decrypt-text"}, input);
    EXPECT_EQ(decrypted.exitCode, 0);
    EXPECT_EQ(decrypted.out, "abc");
  }
}

TEST_F(CliTextTest, PasswordTextIsTheHexOfRc4OverTheCodePage950Bytes) {
  WriteFile(PathOf("password"), "secret\n");
  const CliResult encrypted = Run({"encrypt-text", "--password-file", PathOf("password")}, kChineseText);
  EXPECT_EQ(encrypted.exitCode, 0);
  EXPECT_THAT(encrypted.err, HasSubstr("warning: a password gives every file the same keystream"));
  EXPECT_EQ(encrypted.out, openssl::UpperHex(openssl::Rc4(openssl::Md5Hex("secret"), Cp950(kChineseText))) + "\n");

  const CliResult decrypted = Run({"decrypt-text", "--password-file", PathOf("password")}, encrypted.out);
  EXPECT_EQ(decrypted.exitCode, 0);
  EXPECT_EQ(decrypted.out, kChineseText);
}

TEST_F(CliTextTest, CharacterThatCodePage950CannotHoldIsRefused) {
  const CliResult result = Run({"encrypt-text"}, "密碼 😀");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.err, HasSubstr("😀"));
  EXPECT_THAT(result.err, HasSubstr("code page 950"));
  EXPECT_THAT(result.err, MatchesRegex("cipherdesk-cli: [^\n]*\n"));
  EXPECT_THAT(result.out, IsEmpty());
}

TEST_F(CliTextTest, BadHexPairIsReportedAsTheConversionError) {
  const CliResult result = Run({"decrypt-text"}, "8C01ZZ00\n");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "cipherdesk-cli: '0xZZ' is not a valid integer value\n");
  EXPECT_THAT(result.out, IsEmpty());
}

// The window and the command line share one hex text: each decrypts what
// the other encrypted.
TEST_F(CliTextTest, HexTextIsInterchangeableWithTheProceduresOwn) {
  RecordingMessageBox box;
  CipherProcedures procedures(box);

  const CliResult fromCli = Run({"encrypt-text"}, kChineseText);
  ASSERT_EQ(fromCli.exitCode, 0);
  std::vector<char> plain(65536);
  ASSERT_TRUE(procedures.StringDecrypt(fromCli.out.substr(0, fromCli.out.size() - 1).c_str(), plain, nullptr));
  EXPECT_EQ(ByteString(plain.data()), Cp950(kChineseText));

  std::vector<char> hex(65536);
  ASSERT_TRUE(procedures.StringEncrypt(Cp950(kChineseText).c_str(), hex, nullptr));
  const CliResult toCli = Run({"decrypt-text"}, std::string(hex.data()) + "\n");
  EXPECT_EQ(toCli.exitCode, 0);
  EXPECT_EQ(toCli.out, kChineseText);
}

}  // namespace
}  // namespace cipherdesk::testing
