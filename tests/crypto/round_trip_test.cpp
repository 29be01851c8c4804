// What the encryption writes, the decryption reads back byte for byte, in
// both forms and both variants, across the chunk boundaries; and the bytes
// written have the documented layout.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/crypto/openssl_reference.h"
#include "tests/crypto/procedure_fixture.h"
#include "tests/support/vectors.h"

namespace cipherdesk::testing {
namespace {

using ::testing::ElementsAre;

enum class Variant { kFile, kString };
enum class Form { kKeyHeader, kPassword };

constexpr const char* kPassword = "correct horse";

struct RoundTripCase {
  Variant variant;
  Form form;
  std::size_t length;
};

std::string CaseName(const ::testing::TestParamInfo<RoundTripCase>& info) {
  return std::string(info.param.variant == Variant::kFile ? "File" : "String") +
         (info.param.form == Form::kKeyHeader ? "KeyHeader" : "Password") + std::to_string(info.param.length);
}

class RoundTripTest : public ProcedureTest, public ::testing::WithParamInterface<RoundTripCase> {
 protected:
  void SetUp() override { PlantKeyContainer(); }

  [[nodiscard]] const char* Password() const { return GetParam().form == Form::kPassword ? kPassword : nullptr; }

  // The encrypted data, after checking the call's outcome and message.
  std::string Encrypt(const std::string& plain) {
    ForgetMessages();
    if (GetParam().variant == Variant::kFile) {
      WriteFile(PathOf("plain"), plain);
      EXPECT_TRUE(procedures_.FileEncrypt(PathOf("plain").c_str(), PathOf("enc").c_str(), Password()));
      EXPECT_THAT(box_.messages, ElementsAre("檔案加密作業完成！\n"));
      return ReadFile(PathOf("enc"));
    }
    // Exactly as large as the hex text and its NUL: no slack hides an
    // off-by-one in the capacity check.
    const std::size_t dataLength = plain.size() + (Password() == nullptr ? kKeyHeaderLength : 0);
    std::vector<char> output(2 * dataLength + 1, '#');
    EXPECT_TRUE(procedures_.StringEncrypt(plain.c_str(), output, Password()));
    EXPECT_THAT(box_.messages, ElementsAre("檔案加密作業完成！\n"));
    const std::string hex(output.data());
    EXPECT_EQ(hex.size(), 2 * dataLength);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << "capital hex digits only";
    return openssl::FromHex(hex);
  }

  std::string Decrypt(const std::string& data, std::size_t plainLength) {
    ForgetMessages();
    std::string plain;
    if (GetParam().variant == Variant::kFile) {
      WriteFile(PathOf("enc"), data);
      EXPECT_TRUE(procedures_.FileDecrypt(PathOf("enc").c_str(), PathOf("dec").c_str(), Password()));
      plain = ReadFile(PathOf("dec"));
    } else {
      std::vector<char> output(plainLength + 1, '#');
      EXPECT_TRUE(procedures_.StringDecrypt(openssl::UpperHex(data).c_str(), output, Password()));
      plain = output.data();
    }
    EXPECT_THAT(box_.messages, ElementsAre("檔案解密作業完成！\n"));
    return plain;
  }
};

TEST_P(RoundTripTest, DecryptionRestoresThePlaintextFromDataOfTheDocumentedLength) {
  const std::string plain = SampleText(GetParam().length, static_cast<unsigned>(GetParam().length));
  const std::string data = Encrypt(plain);
  if (GetParam().form == Form::kKeyHeader) {
    ASSERT_EQ(data.size(), kKeyHeaderLength + plain.size());
    EXPECT_EQ(data.substr(0, kKeyHeaderStart.size()), kKeyHeaderStart);
  } else {
    ASSERT_EQ(data.size(), plain.size());
  }
  // A random key's keystream leaves a short text as it was by chance (one
  // byte in 256 times): only from eight bytes on is an unchanged text a fault.
  if (plain.size() >= 8) {
    EXPECT_NE(data.substr(data.size() - plain.size()), plain);
  }
  EXPECT_EQ(Decrypt(data, plain.size()), plain);
}

std::vector<RoundTripCase> RoundTripCases() {
  std::vector<RoundTripCase> cases;
  for (Variant variant : {Variant::kFile, Variant::kString}) {
    for (Form form : {Form::kKeyHeader, Form::kPassword}) {
      for (std::size_t length : {1, 999, 1000, 1001, 2000, 3 * 1024 * 1024 + 17}) {
        cases.push_back({variant, form, length});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Lengths, RoundTripTest, ::testing::ValuesIn(RoundTripCases()), CaseName);

class DataFormatTest : public ProcedureTest {
 protected:
  void SetUp() override { PlantKeyContainer(); }

  std::string EncryptFile(const std::string& plain, const char* password, const std::string& name = "enc") {
    WriteFile(PathOf("plain"), plain);
    EXPECT_TRUE(procedures_.FileEncrypt(PathOf("plain").c_str(), PathOf(name).c_str(), password));
    return ReadFile(PathOf(name));
  }
};

TEST_F(DataFormatTest, KeyHeaderEncryptionsOfOnePlaintextDifferHeaderIncluded) {
  const std::string plain = SampleText(1500);
  const std::string first = EncryptFile(plain, nullptr, "first");
  const std::string second = EncryptFile(plain, nullptr, "second");
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(first.substr(0, kKeyHeaderStart.size()), second.substr(0, kKeyHeaderStart.size()));
  EXPECT_NE(first.substr(kKeyHeaderStart.size(), kKeyHeaderLength - kKeyHeaderStart.size()),
            second.substr(kKeyHeaderStart.size(), kKeyHeaderLength - kKeyHeaderStart.size()));
  EXPECT_NE(first.substr(kKeyHeaderLength), second.substr(kKeyHeaderLength));
}

TEST_F(DataFormatTest, PasswordEncryptionsOfOnePlaintextAreEqual) {
  const std::string plain = SampleText(1500);
  EXPECT_EQ(EncryptFile(plain, "pw", "first"), EncryptFile(plain, "pw", "second"));
}

TEST_F(DataFormatTest, KeyHeaderFileDecryptsWithTheStoredExchangeKeyAndOpensslAlone) {
  const std::string plain = SampleText(4321);
  const std::string data = EncryptFile(plain, nullptr);
  EXPECT_EQ(openssl::UnwrapSessionKey(data, ExchangePem()).size(), 16u);
  EXPECT_EQ(openssl::DecryptKeyHeaderData(data, ExchangePem()), plain);
}

TEST_F(DataFormatTest, KeyHeaderStringCarriesTheSameLayoutAsHexText) {
  const std::string plain = SampleText(1200);
  std::vector<char> output(65536);
  ASSERT_TRUE(procedures_.StringEncrypt(plain.c_str(), output, nullptr));
  EXPECT_EQ(openssl::DecryptKeyHeaderData(openssl::FromHex(output.data()), ExchangePem()), plain);
}

// Passwords whose MD5 is known from RFC 1321: the password mode must be RC4
// under exactly that digest, run on across all chunks (the multi-chunk
// plaintext shows no two chunks share keystream).
struct PasswordVector {
  std::string password;
  std::string md5Hex;
};

std::vector<PasswordVector> Rfc1321Passwords() {
  std::vector<PasswordVector> vectors;
  for (const auto& row : ReadTsv(VectorsDir() / "md5_rfc1321.tsv")) {
    // md5_hex, input_length, input_hex, input_ascii
    vectors.push_back({openssl::FromHex(row.at(2)), row.at(0)});
  }
  return vectors;
}

TEST_F(DataFormatTest, PasswordFileIsRc4UnderTheMd5OfThePasswordOverTheWholeFile) {
  const std::vector<PasswordVector> vectors = Rfc1321Passwords();
  ASSERT_EQ(vectors.size(), 7u);
  const std::string plain = SampleText(3 * 1000 + 456);
  for (const PasswordVector& v : vectors) {
    SCOPED_TRACE("password '" + v.password + "'");
    EXPECT_EQ(EncryptFile(plain, v.password.c_str()), openssl::Rc4(v.md5Hex, plain));
  }
}

TEST_F(DataFormatTest, PasswordBytesAreHashedAsTheyStand) {
  // Code page 950 bytes of a Chinese password, trail bytes in both ranges.
  const std::string password = "\xB1\x4B\xBD\x58\xA4\x40";
  const std::string plain = SampleText(2100);
  EXPECT_EQ(EncryptFile(plain, password.c_str()), openssl::Rc4(openssl::Md5Hex(password), plain));
}

TEST_F(DataFormatTest, PasswordStringIsTheHexOfTheSameCiphertext) {
  const std::string plain = SampleText(1999);
  std::vector<char> output(65536);
  ASSERT_TRUE(procedures_.StringEncrypt(plain.c_str(), output, "abc"));
  EXPECT_EQ(std::string(output.data()), openssl::UpperHex(openssl::Rc4("900150983cd24fb0d6963f7d28e17f72", plain)));
}

TEST_F(DataFormatTest, EmptyPasswordIsAPasswordNotTheKeyHeaderForm) {
  const std::string plain = SampleText(10);
  EXPECT_EQ(EncryptFile(plain, ""), openssl::Rc4("d41d8cd98f00b204e9800998ecf8427e", plain));
}

}  // namespace
}  // namespace cipherdesk::testing
