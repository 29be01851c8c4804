// The string variants' own edges: the caller's buffer and its capacity, the
// hex text on the way in, and a plaintext that holds a zero byte.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolkit/errors.h"
#include "tests/crypto/openssl_reference.h"
#include "tests/crypto/procedure_fixture.h"

namespace cipherdesk::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The buffer the window hands the string commands.
constexpr std::size_t kWindowBuffer = 65536;
const std::vector<char> kPattern(kWindowBuffer, '\x5A');

class StringVariantTest : public ProcedureTest {};

struct CapacityCase {
  const char* name;
  const char* password;
  std::size_t textLength;
  bool fits;
};

void PrintTo(const CapacityCase& c, std::ostream* os) { *os << c.name; }

class StringEncryptCapacityTest : public StringVariantTest, public ::testing::WithParamInterface<CapacityCase> {
 protected:
  void SetUp() override { PlantKeyContainer(); }
};

// 2 × (4 + N + L) hex digits and a NUL must fit in 65,536 bytes: with
// N = 396 that is L ≤ 32,763 − N; without a header, 2 × L + 1 ≤ 65,536.
const CapacityCase kEncryptCapacity[] = {
    {"KeyHeaderLargestThatFits", nullptr, 32763 - kBlobLength, true},
    {"KeyHeaderOneByteMore", nullptr, 32763 - kBlobLength + 1, false},
    {"PasswordLargestThatFits", "pw", 32767, true},
    {"PasswordOneByteMore", "pw", 32768, false},
};

TEST_P(StringEncryptCapacityTest, ResultMustFitTheBufferWithItsTerminator) {
  const CapacityCase& c = GetParam();
  const std::string text = SampleText(c.textLength);
  std::vector<char> output = kPattern;
  EXPECT_EQ(procedures_.StringEncrypt(text.c_str(), output, c.password), c.fits);
  if (c.fits) {
    EXPECT_THAT(box_.messages, ElementsAre("檔案加密作業完成！\n"));
    // Hex text is of even length: 65,534 digits, the NUL, one byte spare.
    EXPECT_EQ(std::string(output.data()).size(), 2u * 32767);
  } else {
    EXPECT_THAT(box_.messages, ElementsAre("加密結果超過輸出緩衝區的容量！\n"));
    EXPECT_EQ(output, kPattern);
  }
}

INSTANTIATE_TEST_SUITE_P(WindowBuffer, StringEncryptCapacityTest, ::testing::ValuesIn(kEncryptCapacity),
                         [](const auto& info) { return std::string(info.param.name); });

class StringDecryptCapacityTest : public StringVariantTest, public ::testing::WithParamInterface<CapacityCase> {
 protected:
  void SetUp() override { PlantKeyContainer(); }
};

// The plaintext and its NUL must fit.
const CapacityCase kDecryptCapacity[] = {
    {"KeyHeaderLargestThatFits", nullptr, kWindowBuffer - 1, true},
    {"KeyHeaderOneByteMore", nullptr, kWindowBuffer, false},
    {"PasswordLargestThatFits", "pw", kWindowBuffer - 1, true},
    {"PasswordOneByteMore", "pw", kWindowBuffer, false},
};

TEST_P(StringDecryptCapacityTest, PlaintextMustFitTheBufferWithItsTerminator) {
  const CapacityCase& c = GetParam();
  const std::string text = SampleText(c.textLength);
  std::vector<char> hex(2 * (kKeyHeaderLength + text.size()) + 1);
  ASSERT_TRUE(procedures_.StringEncrypt(text.c_str(), hex, c.password));
  ForgetMessages();

  std::vector<char> output = kPattern;
  EXPECT_EQ(procedures_.StringDecrypt(hex.data(), output, c.password), c.fits);
  if (c.fits) {
    EXPECT_THAT(box_.messages, ElementsAre("檔案解密作業完成！\n"));
    EXPECT_EQ(std::string(output.data()), text);
  } else {
    EXPECT_THAT(box_.messages, ElementsAre("解密結果超過輸出緩衝區的容量！\n"));
    EXPECT_EQ(output, kPattern);
  }
}

INSTANTIATE_TEST_SUITE_P(WindowBuffer, StringDecryptCapacityTest, ::testing::ValuesIn(kDecryptCapacity),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadHexCase {
  const char* name;
  std::string hex;
  const char* error;
};

void PrintTo(const BadHexCase& c, std::ostream* os) { *os << c.name; }

class StringDecryptBadHexTest : public StringVariantTest, public ::testing::WithParamInterface<BadHexCase> {};

const BadHexCase kBadHex[] = {
    {"LettersBeyondF", "ZZ", "'0xZZ' is not a valid integer value"},
    {"SignInFirstPair", "+1A0B", "'0x+1' is not a valid integer value"},
    {"BlankInLastPair", "8C01000001 1", "'0x 1' is not a valid integer value"},
    {"LineBreak", "8C01\r\n", "'0x\r\n' is not a valid integer value"},
    // A valid prefix changes nothing: the conversion comes before all else.
    {"AfterValidData", std::string(2000, 'A') + "G0", "'0xG0' is not a valid integer value"},
};

// The conversion error leaves before the key container setup: a fresh store
// stays absent, nothing is shown, the output is untouched.
TEST_P(StringDecryptBadHexTest, RaisesTheConversionErrorBeforeAnythingElse) {
  const BadHexCase& c = GetParam();
  for (const char* password : {static_cast<const char*>(nullptr), "pw"}) {
    std::vector<char> output = kPattern;
    try {
      (void)procedures_.StringDecrypt(c.hex.c_str(), output, password);
      ADD_FAILURE() << "no EConvertError";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.error);
    }
    EXPECT_EQ(output, kPattern);
  }
  EXPECT_THAT(box_.messages, IsEmpty());
  EXPECT_FALSE(StoreTouched());
}

INSTANTIATE_TEST_SUITE_P(Pairs, StringDecryptBadHexTest, ::testing::ValuesIn(kBadHex),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StringVariantTest, EmptyOrSingleCharacterHexIsEmptyData) {
  PlantKeyContainer();
  struct {
    const char* hex;
    const char* password;
    const char* message;
  } const cases[] = {
      {"", nullptr, "無法讀取檔頭！\n"},
      {"", "pw", "無法讀取原始檔！\n"},
      {"7", nullptr, "無法讀取檔頭！\n"},
      {"7", "pw", "無法讀取原始檔！\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("hex '") + c.hex + "', password " + (c.password ? c.password : "none"));
    ForgetMessages();
    std::vector<char> output = kPattern;
    EXPECT_FALSE(procedures_.StringDecrypt(c.hex, output, c.password));
    EXPECT_THAT(box_.messages, ElementsAre(c.message));
    EXPECT_EQ(output, kPattern);
  }
}

TEST_F(StringVariantTest, EmptyTextIsAnEmptySource) {
  PlantKeyContainer();
  for (const char* password : {static_cast<const char*>(nullptr), "pw"}) {
    ForgetMessages();
    std::vector<char> output = kPattern;
    EXPECT_FALSE(procedures_.StringEncrypt("", output, password));
    EXPECT_THAT(box_.messages, ElementsAre("無法開啟原始檔！!\n"));
    EXPECT_EQ(output, kPattern);
  }
}

TEST_F(StringVariantTest, SmallerBufferOfTheCallerIsNeverOverrun) {
  PlantKeyContainer();
  // Room for all but the terminator: refused, and not one byte written.
  std::vector<char> output(2 * 5 + 1 + 16, '\x5A');
  const std::vector<char> before = output;
  EXPECT_FALSE(procedures_.StringEncrypt("hello", std::span<char>(output.data(), 2 * 5), "pw"));
  EXPECT_THAT(box_.messages, ElementsAre("加密結果超過輸出緩衝區的容量！\n"));
  EXPECT_EQ(output, before);

  ForgetMessages();
  ASSERT_TRUE(procedures_.StringEncrypt("hello", std::span<char>(output.data(), 2 * 5 + 1), "pw"));
  EXPECT_EQ(std::string(output.data()), openssl::UpperHex(openssl::Rc4(openssl::Md5Hex("pw"), "hello")));
  EXPECT_EQ(std::vector<char>(output.begin() + 11, output.end()), std::vector<char>(16, '\x5A'));
}

TEST_F(StringVariantTest, PlaintextIsCutBeforeItsFirstZeroByte) {
  PlantKeyContainer();
  const std::string plain("ab\0cd", 5);
  const std::string hex = openssl::UpperHex(openssl::Rc4(openssl::Md5Hex("pw"), plain));
  std::vector<char> output = kPattern;
  EXPECT_TRUE(procedures_.StringDecrypt(hex.c_str(), output, "pw"));
  EXPECT_THAT(box_.messages, ElementsAre("檔案解密作業完成！\n"));
  EXPECT_EQ(std::string(output.data(), 3), std::string("ab\0", 3));
  EXPECT_EQ(std::vector<char>(output.begin() + 3, output.end()), std::vector<char>(kWindowBuffer - 3, '\x5A'));
}

TEST_F(StringVariantTest, TextIsTakenUpToItsTerminator) {
  PlantKeyContainer();
  const char text[] = "abc\0def";
  std::vector<char> output = kPattern;
  ASSERT_TRUE(procedures_.StringEncrypt(text, output, "pw"));
  EXPECT_EQ(std::string(output.data()), openssl::UpperHex(openssl::Rc4(openssl::Md5Hex("pw"), "abc")));
}

}  // namespace
}  // namespace cipherdesk::testing
