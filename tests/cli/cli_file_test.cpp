// `encrypt` and `decrypt`: round trips in both forms, where the password
// comes from, and what a user sees.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/crypto/openssl_reference.h"

namespace cipherdesk::testing {
namespace {

using ::testing::IsEmpty;

constexpr std::size_t kKeyHeaderLength = 4 + 396;

class CliFileTest : public CliTest {
 protected:
  void SetUp() override {
    PlantKeyContainer();
    WriteFile(PathOf("plain"), plain_);
  }

  // Three chunks and a bit, zero bytes included.
  const std::string plain_ = std::string("\0first line\r\n", 13) + std::string(3100, '\xA4');
};

TEST_F(CliFileTest, RoundTripWithoutPasswordReportsEachStepInUtf8) {
  const CliResult encrypted = Run({"encrypt", PathOf("plain"), PathOf("enc")});
  EXPECT_EQ(encrypted.exitCode, 0);
  EXPECT_EQ(encrypted.err, "檔案加密作業完成！\n");
  EXPECT_THAT(encrypted.out, IsEmpty());
  const std::string data = ReadFile(PathOf("enc"));
  EXPECT_EQ(data.size(), kKeyHeaderLength + plain_.size());
  EXPECT_EQ(openssl::DecryptKeyHeaderData(data, ContainerFolder() / "exchange.pem"), plain_);

  const CliResult decrypted = Run({"decrypt", PathOf("enc"), PathOf("dec")});
  EXPECT_EQ(decrypted.exitCode, 0);
  EXPECT_EQ(decrypted.err, "檔案解密作業完成！\n");
  EXPECT_EQ(ReadFile(PathOf("dec")), plain_);
}

struct PasswordSource {
  const char* name;
  bool fromFile;  // else standard input
  std::string given;
};

void PrintTo(const PasswordSource& c, std::ostream* os) { *os << c.name; }

class CliPasswordTest : public CliFileTest, public ::testing::WithParamInterface<PasswordSource> {
 protected:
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
  EXPECT_EQ(encrypted.err, "檔案加密作業完成！\n");
  EXPECT_EQ(ReadFile(PathOf("enc")), openssl::Rc4(openssl::Md5Hex("secret"), plain_));

  const CliResult decrypted = RunWithPassword("decrypt", PathOf("enc"), PathOf("dec"));
  EXPECT_EQ(decrypted.exitCode, 0) << decrypted.err;
  EXPECT_EQ(decrypted.err, "檔案解密作業完成！\n");
  EXPECT_EQ(ReadFile(PathOf("dec")), plain_);
}

const PasswordSource kPasswordSources[] = {
    {"FileWithLf", true, "secret\n"},
    {"FileWithCrLfAndMoreLines", true, "secret\r\nnot this\n"},
    {"FileWithoutLineEnd", true, "secret"},
    {"StdinWithLf", false, "secret\nnot this\n"},
    {"StdinWithCrLf", false, "secret\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Sources, CliPasswordTest, ::testing::ValuesIn(kPasswordSources),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliFileTest, MissingSourceIsReportedAndCreatesNothing) {
  for (const char* command : {"encrypt", "decrypt"}) {
    const CliResult result = Run({command, PathOf("missing"), PathOf("out")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "cipherdesk-cli: Cannot open file " + PathOf("missing") + "\n");
    EXPECT_FALSE(std::filesystem::exists(PathOf("out")));
  }
}

TEST_F(CliFileTest, FailureOfTheProcedureExitsWithOne) {
  WriteFile(PathOf("empty"), "");
  const CliResult encrypted = Run({"encrypt", PathOf("empty"), PathOf("enc")});
  EXPECT_EQ(encrypted.exitCode, 1);
  EXPECT_EQ(encrypted.err, "無法開啟原始檔！!\n");
  const CliResult decrypted = Run({"decrypt", PathOf("empty"), PathOf("dec")});
  EXPECT_EQ(decrypted.exitCode, 1);
  EXPECT_EQ(decrypted.err, "無法讀取檔頭！\n");
}

}  // namespace
}  // namespace cipherdesk::testing
