// `encrypt-text` and `decrypt-text`: UTF-8 on the terminal, code page 950
// inside, hex text in between, interchangeable with the procedures' own.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/cipher_procedures.h"
#include "platform/kernel/codepage950.h"
#include "tests/cli/cli_fixture.h"
#include "tests/crypto/openssl_reference.h"
#include "tests/support/address_sanitizer.h"
#include "tests/support/recording_message_box.h"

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
  const CliResult result = Run({"encrypt-text"}, std::string((std::size_t{16} << 20) + 1, 'A'));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err,
            "cipherdesk-cli: standard input holds more than 16 MiB; the text commands take at most 16 MiB\n");
  EXPECT_THAT(result.out, IsEmpty());
}

// decrypt-text takes every hex text encrypt-text writes: the longest text's
// is more than twice 16 MiB, and its line breaks are not counted; more hex
// digits than that are refused.
TEST_F(CliTextTest, DecryptTextTakesTheHexTextOfTheLongestText) {
  const std::string longest(std::size_t{16} << 20, 'L');
  const CliResult encrypted = Run({"encrypt-text", "--wrap", "64"}, longest);
  ASSERT_EQ(encrypted.exitCode, 0) << encrypted.err;
  ASSERT_GT(encrypted.out.size(), 2 * longest.size());
  const CliResult decrypted = Run({"decrypt-text"}, encrypted.out);
  EXPECT_EQ(decrypted.exitCode, 0) << decrypted.err;
  EXPECT_TRUE(decrypted.out == longest) << decrypted.out.size();

  const CliResult tooLong = Run({"decrypt-text"}, std::string(2 * (longest.size() + 4 + 16384) + 2, 'A'));
  EXPECT_EQ(tooLong.exitCode, 1);
  EXPECT_EQ(tooLong.err,
            "cipherdesk-cli: the hex text is longer than encrypt-text writes for its longest text (16 MiB)\n");
}

// A shortage of memory in any step of a text command (reading the input, the
// conversion, the procedure, the output) ends it with a message and status
// 1, never with an abort, whose core would hold the plaintext; and a run
// that fails never claims it completed. Address space limits from "just
// enough to start" to "nearly enough" make the shortage strike at each step
// in turn, whatever the build's layout.
TEST_F(CliTextTest, RunningOutOfMemoryEndsWithAMessageAndStatusOne) {
#if CIPHERDESK_ADDRESS_SANITIZER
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
  EXPECT_EQ(refused.err,
            "cipherdesk-cli: standard input: this data carries a key header; decrypt it without a password\n");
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

// What is not hex text is told by what and where it is, before anything runs.
TEST_F(CliTextTest, WhatIsNotHexTextIsToldBeforeAnythingRuns) {
  const struct {
    std::string input;
    std::string english;
    std::string chinese;
  } cases[] = {
      {"8C01ZZ00\n", "the hex text holds 'Z' (character 5), which is not a hexadecimal digit",
       "十六進位文字的第 5 個字元「Z」不是十六進位數字"},
      {"8C 01 密", "the hex text holds '密' (character 7), which is not a hexadecimal digit",
       "十六進位文字的第 7 個字元「密」不是十六進位數字"},
      {"8C0\n", "the hex text has an odd number of digits (3); every byte is two",
       "十六進位文字的位數是奇數（3）；每個位元組是兩位"},
  };
  for (const auto& c : cases) {
    for (const bool chinese : {false, true}) {
      locale_ = chinese ? kChineseLocale : kEnglishLocale;
      const CliResult result = Run({"decrypt-text"}, c.input);
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(result.err, "cipherdesk-cli: " + (chinese ? c.chinese : c.english) + "\n");
      EXPECT_THAT(result.out, IsEmpty());
    }
  }
}

// Hex text as it comes from a mail: wrapped at any width (a line break
// inside a pair too), indented, in lower case; and encrypt-text --wrap
// writes it so.
TEST_F(CliTextTest, WrappedSpacedAndLowerCaseHexTextDecrypts) {
  const CliResult encrypted = Run({"encrypt-text"}, "attack at dawn");
  ASSERT_EQ(encrypted.exitCode, 0);
  std::string hex = encrypted.out.substr(0, encrypted.out.size() - 1);
  for (const std::size_t width : {1, 7, 64}) {
    std::string folded;
    for (std::size_t at = 0; at < hex.size(); at += width) folded += "  " + hex.substr(at, width) + "\r\n";
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const CliResult decrypted = Run({"decrypt-text"}, folded);
    EXPECT_EQ(decrypted.exitCode, 0) << width << ": " << decrypted.err;
    EXPECT_EQ(decrypted.out, "attack at dawn") << width;
  }

  const CliResult wrapped = Run({"encrypt-text", "--wrap", "64"}, std::string(100, 'w'));
  ASSERT_EQ(wrapped.exitCode, 0) << wrapped.err;
  std::istringstream lines(wrapped.out);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count) EXPECT_LE(line.size(), 64U);
  EXPECT_EQ(count, (2 * (kKeyHeaderLength + 100) + 63) / 64);
  EXPECT_EQ(Run({"decrypt-text"}, wrapped.out).out, std::string(100, 'w'));

  for (const char* width : {"0", "-3", "x", "64k", ""}) {
    const CliResult refused = Run({"encrypt-text", "--wrap", width}, "text");
    EXPECT_EQ(refused.exitCode, 2) << width;
    EXPECT_EQ(refused.err, std::string("cipherdesk-cli: --wrap takes a number of characters from 1 on, not '") + width +
                               "'; see 'cipherdesk-cli encrypt-text --help'\n");
  }
}

// A plaintext with a zero byte, which the text variant stops at as the
// window does, goes whole to a pipe, in both forms.
TEST_F(CliTextTest, APlaintextWithAZeroByteGoesWholeToAPipe) {
  const std::string plain("ab\0cd\0", 6);
  WriteFile(PathOf("password"), "hunter2\n");
  const std::string passwordHex = openssl::UpperHex(openssl::Rc4(openssl::Md5Hex("hunter2"), plain));
  const CliResult password = Run({"decrypt-text", "--password-file", PathOf("password")}, passwordHex);
  EXPECT_EQ(password.exitCode, 0) << password.err;
  EXPECT_EQ(password.out, plain);

  const std::string keyHeaderHex =
      openssl::UpperHex(openssl::MakeKeyHeaderData(plain, "0123456789abcdef", ContainerFolder() / "exchange.pem"));
  const CliResult keyHeader = Run({"decrypt-text"}, keyHeaderHex);
  EXPECT_EQ(keyHeader.exitCode, 0) << keyHeader.err;
  EXPECT_EQ(keyHeader.out, plain);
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
