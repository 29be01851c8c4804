// Telling key-header data from password data by its first bytes: every
// real key header is recognised, random bytes (which is what password data
// looks like) practically never are.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "format/key_header/sniffing.h"
#include "tests/cli/cli_fixture.h"
#include "tests/crypto/openssl_reference.h"

namespace cipherdesk::testing {
namespace {

bool Sniff(const std::string& data) {
  const std::vector<std::uint8_t> bytes(data.begin(), data.end());
  return key_header::LooksLikeKeyHeader(bytes);
}

std::string Header(std::uint32_t blobLength, std::string blobHeader) {
  std::string header;
  for (int i = 0; i < 4; ++i) header += static_cast<char>(blobLength >> (8 * i));
  return header + blobHeader + std::string(32, '\x5a');
}

// bType SIMPLEBLOB, bVersion 2, reserved 0, CALG_RC4 (0x6801), CALG_RSA_KEYX (0xa400).
const std::string kRc4UnderRsa("\x01\x02\x00\x00\x01\x68\x00\x00\x00\xa4\x00\x00", 12);

TEST(FormSniffingTest, HeaderFieldsDecide) {
  struct Case {
    const char* name;
    std::string data;
    bool keyHeader;
  };
  std::string otherAlgorithm = kRc4UnderRsa;
  otherAlgorithm[4] = '\x02';  // CALG_RC2
  std::string otherType = kRc4UnderRsa;
  otherType[0] = '\x06';  // PUBLICKEYBLOB
  std::string reservedSet = kRc4UnderRsa;
  reservedSet[2] = '\x01';
  const Case cases[] = {
      {"Rsa512", Header(12 + 64, kRc4UnderRsa), true},
      {"Rsa3072", Header(12 + 384, kRc4UnderRsa), true},
      {"Rsa16384", Header(12 + 2048, kRc4UnderRsa), true},
      {"BlobTooShortForAnyKey", Header(12 + 63, kRc4UnderRsa), false},
      {"BlobTooLongForAnyKey", Header(12 + 2049, kRc4UnderRsa), false},
      {"ZeroLength", Header(0, kRc4UnderRsa), false},
      {"OtherKeyAlgorithm", Header(kBlobLength, otherAlgorithm), false},
      {"OtherBlobType", Header(kBlobLength, otherType), false},
      {"ReservedNotZero", Header(kBlobLength, reservedSet), false},
      {"CutShort", Header(kBlobLength, kRc4UnderRsa).substr(0, 15), false},
      {"Empty", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Sniff(c.data), c.keyHeader) << c.name;
}

TEST(FormSniffingTest, RandomBytesAndPasswordDataAreNotKeyHeaders) {
  std::mt19937_64 random(20261216);
  std::string data(key_header::kSniffedBytes, '\0');
  for (int i = 0; i < 200000; ++i) {
    for (char& c : data) c = static_cast<char>(random());
    ASSERT_FALSE(Sniff(data)) << i;
  }
  for (const char* password : {"secret", "a", "correct horse battery staple"}) {
    EXPECT_FALSE(Sniff(openssl::Rc4(openssl::Md5Hex(password), std::string(64, '\0')))) << password;
    EXPECT_FALSE(Sniff(openssl::Rc4(openssl::Md5Hex(password), Header(kBlobLength, kRc4UnderRsa)))) << password;
  }
}

class FormSniffingRealDataTest : public CliTest {
 protected:
  void SetUp() override { PlantKeyContainer(); }
};

// Headers the program wrote, and headers the openssl command alone built
// under keys of other sizes.
TEST_F(FormSniffingRealDataTest, RealKeyHeadersAreRecognised) {
  // (An empty plaintext gives no data at all: a failed run writes nothing.)
  for (const char* plain : {"x", "a longer plaintext of several words"}) {
    WriteFile(PathOf("plain"), plain);
    ASSERT_EQ(Run({"encrypt", "-f", PathOf("plain"), PathOf("enc")}).exitCode, 0);
    EXPECT_TRUE(Sniff(ReadFile(PathOf("enc")))) << plain;
  }
  for (const char* bits : {"1024", "2048"}) {
    const std::string pem = PathOf(std::string("rsa") + bits + ".pem");
    const std::string command = "openssl genrsa -out '" + pem + "' " + bits + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(Sniff(openssl::MakeKeyHeaderData("plain", std::string(16, '\x11'), pem))) << bits;
  }
}

}  // namespace
}  // namespace cipherdesk::testing
