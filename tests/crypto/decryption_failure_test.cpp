// Every failure of the decryption procedure, reached through the seams or
// through damaged and foreign data: the exact message (none carries an error
// number), the result, and the plaintext the destination keeps. The input
// data is made with the openssl command, not by our own encryption.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/error_codes.h"
#include "tests/crypto/openssl_reference.h"
#include "tests/crypto/procedure_fixture.h"
#include "tests/support/key_container.h"

namespace cipherdesk::testing {
namespace {

using ::testing::ElementsAre;

constexpr const char* kPassword = "pw";
constexpr std::size_t kPlainLength = 2500;
constexpr std::size_t kAll = std::string::npos;
const std::string kSessionKey = "0123456789abcdef";

// What the source holds.
enum class Source {
  kKeyHeaderData,  // key-header encryption of the plaintext
  kPasswordData,   // password encryption of the plaintext under "pw"
  kBytes,          // the case's literal bytes
};

struct DecryptFailureCase {
  const char* name;
  Source source;
  std::size_t sourceLength;  // the data cut to its first bytes (kAll: whole)
  const char* password;
  Seam seam;
  const char* message;
  std::string bytes = {};
};

void PrintTo(const DecryptFailureCase& c, std::ostream* os) { *os << c.name; }

const DecryptFailureCase kCases[] = {
    {"NoHandle", Source::kKeyHeaderData, kAll, nullptr, ProviderFails("CryptAcquireContextA", NTE_FAIL, 1),
     "無法取得 handle ！\n"},
    {"NoHandlePassword", Source::kPasswordData, kAll, kPassword, ProviderFails("CryptAcquireContextA", NTE_FAIL, 1),
     "無法取得 handle ！\n"},
    // Key header
    {"EmptySource", Source::kBytes, kAll, nullptr, NoSeam(), "無法讀取檔頭！\n", ""},
    {"OneByte", Source::kKeyHeaderData, 1, nullptr, NoSeam(), "無法讀取檔頭！\n"},
    {"TwoBytes", Source::kKeyHeaderData, 2, nullptr, NoSeam(), "無法讀取檔頭！\n"},
    {"ThreeBytes", Source::kKeyHeaderData, 3, nullptr, NoSeam(), "無法讀取檔頭！\n"},
    {"LengthOnly", Source::kKeyHeaderData, 4, nullptr, NoSeam(), "無法讀取檔頭！\n"},
    {"LengthReadFails", Source::kKeyHeaderData, kAll, nullptr, FileReadsFail(), "無法讀取檔頭！\n"},
    {"ZeroLength", Source::kBytes, kAll, nullptr, NoSeam(), "無法讀取檔頭！\n",
     std::string(4, '\0') + std::string(1200, 'c')},
    {"LengthTooLarge", Source::kBytes, kAll, nullptr, NoSeam(), "記憶體不足！\n",
     std::string(4, '\xFF') + std::string(1200, 'c')},
    {"BlobMemory", Source::kKeyHeaderData, kAll, nullptr, AllocationFails(0), "記憶體不足！\n"},
    {"TruncatedBlob", Source::kKeyHeaderData, 4 + 100, nullptr, NoSeam(), "從 blob 中取得鍵值時發生錯誤！\n"},
    {"ImportFails", Source::kKeyHeaderData, kAll, nullptr, ProviderFails("CryptImportKey", NTE_BAD_DATA),
     "從 blob 中取得鍵值時發生錯誤！\n"},
    // What the encryption of an empty source leaves: a header, no ciphertext.
    {"HeaderOnly", Source::kKeyHeaderData, kKeyHeaderLength, nullptr, NoSeam(), "無法讀取原始檔！\n"},
    {"ChunkMemoryKeyHeader", Source::kKeyHeaderData, kAll, nullptr, AllocationFails(1), "記憶體不足\n"},
    {"CipherFirstChunk", Source::kKeyHeaderData, kAll, nullptr, ProviderFails("CryptDecrypt", NTE_FAIL),
     "解密時發生錯誤！\n"},
    {"CipherSecondChunk", Source::kKeyHeaderData, kAll, nullptr, ProviderFails("CryptDecrypt", NTE_BAD_KEY, 1),
     "解密時發生錯誤！\n"},
    {"WriteFirstChunk", Source::kKeyHeaderData, kAll, nullptr, FileWritesStopAfter(0), "無法寫入目的檔！\n"},
    // The blob's read is whole, the second chunk's delivers 500 bytes, the third fails.
    {"ReadFailsInSecondChunk", Source::kKeyHeaderData, kAll, nullptr, FileReadsFailAfter(kKeyHeaderLength + 1500),
     "無法讀取原始檔！\n"},
    {"BlobReadFails", Source::kKeyHeaderData, kAll, nullptr, FileReadsFailAfter(4), "無法讀取檔頭！\n"},
    {"SyncFails", Source::kKeyHeaderData, kAll, nullptr, FileSyncsFail(), "無法寫入目的檔！\n"},
    // Password
    {"CreateHash", Source::kPasswordData, kAll, kPassword, ProviderFails("CryptCreateHash", NTE_BAD_ALGID),
     "產生 Hash 物件時發生錯誤！\n"},
    {"HashData", Source::kPasswordData, kAll, kPassword, ProviderFails("CryptHashData", NTE_FAIL),
     "產生 Hash 值時發生錯誤！\n"},
    {"DeriveKey", Source::kPasswordData, kAll, kPassword, ProviderFails("CryptDeriveKey", NTE_FAIL),
     "取得 Hash 值時發生錯誤！\n"},
    {"ChunkMemoryPassword", Source::kPasswordData, kAll, kPassword, AllocationFails(0), "記憶體不足\n"},
    {"EmptySourcePassword", Source::kBytes, kAll, kPassword, NoSeam(), "無法讀取原始檔！\n", ""},
    {"ReadFailsPassword", Source::kPasswordData, kAll, kPassword, FileReadsFail(), "無法讀取原始檔！\n"},
    {"CipherThirdChunkPassword", Source::kPasswordData, kAll, kPassword, ProviderFails("CryptDecrypt", NTE_FAIL, 2),
     "解密時發生錯誤！\n"},
    {"WriteSecondChunkPartlyPassword", Source::kPasswordData, kAll, kPassword, FileWritesStopAfter(1500),
     "無法寫入目的檔！\n"},
    {"ReadFailsAtTheThirdChunkPassword", Source::kPasswordData, kAll, kPassword, FileReadsFailAfter(2000),
     "無法讀取原始檔！\n"},
    {"SyncFailsPassword", Source::kPasswordData, kAll, kPassword, FileSyncsFail(), "無法寫入目的檔！\n"},
};

std::vector<DecryptFailureCase> StringCases() {
  std::vector<DecryptFailureCase> cases;
  for (const DecryptFailureCase& c : kCases) {
    if (!c.seam.FileOnly()) cases.push_back(c);
  }
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<DecryptFailureCase>& info) { return info.param.name; }

class DecryptionTest : public ProcedureTest {
 protected:
  void SetUp() override { PlantKeyContainer(); }

  [[nodiscard]] std::string KeyHeaderData() const {
    return openssl::MakeKeyHeaderData(plain_, kSessionKey, ExchangePem());
  }
  [[nodiscard]] std::string PasswordData(const char* password = kPassword) const {
    return openssl::Rc4(openssl::Md5Hex(password), plain_);
  }

  const std::string plain_ = SampleText(kPlainLength);
};

class DecryptFailureTest : public DecryptionTest, public ::testing::WithParamInterface<DecryptFailureCase> {
 protected:
  [[nodiscard]] std::string SourceData() const {
    const DecryptFailureCase& c = GetParam();
    if (c.source == Source::kBytes) return c.bytes;
    return (c.source == Source::kKeyHeaderData ? KeyHeaderData() : PasswordData()).substr(0, c.sourceLength);
  }
};

using FileDecryptFailureTest = DecryptFailureTest;
using StringDecryptFailureTest = DecryptFailureTest;

// A failed run leaves the destination byte for byte as it was, and a
// destination that did not exist is not made.
TEST_P(FileDecryptFailureTest, ShowsItsMessageAndLeavesTheDestinationAsItWas) {
  const DecryptFailureCase& c = GetParam();
  const std::string data = SourceData();
  WriteFile(PathOf("enc"), data);
  const std::string before(5000, 'o');
  WriteFile(PathOf("dec"), before);

  for (const char* destination : {"dec", "new.dec"}) {
    SCOPED_TRACE(destination);
    ForgetMessages();
    Arm(c.seam);
    EXPECT_FALSE(procedures_.FileDecrypt(PathOf("enc").c_str(), PathOf(destination).c_str(), c.password));
    DisarmAllSeams();
    EXPECT_THAT(box_.messages, ElementsAre(c.message));
  }
  EXPECT_EQ(ReadFile(PathOf("dec")), before);
  EXPECT_EQ(ReadFile(PathOf("enc")), data);
  EXPECT_THAT(FilesIn(home_.Root()), ElementsAre("data", "dec", "enc"));
}

TEST_P(StringDecryptFailureTest, ShowsItsMessageAndLeavesTheOutputUntouched) {
  const DecryptFailureCase& c = GetParam();
  const std::string hex = openssl::UpperHex(SourceData());
  const std::vector<char> pattern(65536, '\x5A');
  std::vector<char> output = pattern;

  Arm(c.seam);
  EXPECT_FALSE(procedures_.StringDecrypt(hex.c_str(), output, c.password));
  DisarmAllSeams();
  EXPECT_THAT(box_.messages, ElementsAre(c.message));
  EXPECT_EQ(output, pattern);
}

INSTANTIATE_TEST_SUITE_P(Steps, FileDecryptFailureTest, ::testing::ValuesIn(kCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Steps, StringDecryptFailureTest, ::testing::ValuesIn(StringCases()), CaseName);

// Data made by the openssl command alone decrypts: the procedures read the
// documented format, not merely what they themselves write.
TEST_F(DecryptionTest, DataMadeByOpensslDecryptsInBothForms) {
  WriteFile(PathOf("header.enc"), KeyHeaderData());
  WriteFile(PathOf("password.enc"), PasswordData());
  EXPECT_TRUE(procedures_.FileDecrypt(PathOf("header.enc").c_str(), PathOf("header.dec").c_str(), nullptr));
  EXPECT_TRUE(procedures_.FileDecrypt(PathOf("password.enc").c_str(), PathOf("password.dec").c_str(), kPassword));
  EXPECT_THAT(box_.messages, ElementsAre("檔案解密作業完成！\n", "檔案解密作業完成！\n"));
  EXPECT_EQ(ReadFile(PathOf("header.dec")), plain_);
  EXPECT_EQ(ReadFile(PathOf("password.dec")), plain_);
}

TEST_F(DecryptionTest, AnotherUsersKeyHeaderDataCannotBeImported) {
  const std::string data = KeyHeaderData();  // under this home's exchange key
  WriteFile(PathOf("enc"), data);
  {
    TempHome otherUser;
    cipherdesk::testing::PlantKeyContainer(otherUser.KeyStore(), LoginName(), 1);
    EXPECT_FALSE(procedures_.FileDecrypt(PathOf("enc").c_str(), PathOf("dec").c_str(), nullptr));
  }
  EXPECT_THAT(box_.messages, ElementsAre("從 blob 中取得鍵值時發生錯誤！\n"));
  EXPECT_FALSE(std::filesystem::exists(PathOf("dec")));
}

TEST_F(DecryptionTest, KeyHeaderDataWithAPasswordDecryptsTheWholeDataHeaderIncluded) {
  const std::string data = KeyHeaderData();
  WriteFile(PathOf("enc"), data);
  EXPECT_TRUE(procedures_.FileDecrypt(PathOf("enc").c_str(), PathOf("dec").c_str(), kPassword));
  EXPECT_THAT(box_.messages, ElementsAre("檔案解密作業完成！\n"));
  const std::string output = ReadFile(PathOf("dec"));
  EXPECT_EQ(output.size(), kKeyHeaderLength + plain_.size());
  EXPECT_EQ(output, openssl::Rc4(openssl::Md5Hex(kPassword), data));
}

TEST_F(DecryptionTest, WrongPasswordGivesOutputOfTheRightLengthAndWrongContent) {
  WriteFile(PathOf("enc"), PasswordData());
  EXPECT_TRUE(procedures_.FileDecrypt(PathOf("enc").c_str(), PathOf("dec").c_str(), "wrong"));
  EXPECT_THAT(box_.messages, ElementsAre("檔案解密作業完成！\n"));
  const std::string output = ReadFile(PathOf("dec"));
  EXPECT_EQ(output.size(), plain_.size());
  EXPECT_NE(output, plain_);
  EXPECT_EQ(output, openssl::Rc4(openssl::Md5Hex("wrong"), PasswordData()));
}

// Password data read as key-header data: its first four ciphertext bytes are
// taken as the blob's length. Beyond 1 MiB that is an allocation refused;
// within it the blob is read (whole, or short when the length passes the
// data's end) and its import refused. Each case first checks the length that
// its password's data starts with under this plaintext, so that another
// sample text shows as that and not as a wrong message; the last two
// passwords were searched for to reach the import.
struct WithoutPasswordCase {
  const char* password;
  std::uint32_t length;
  const char* message;
};

TEST_F(DecryptionTest, PasswordDataWithoutAPasswordEndsInAKeyHeaderFailure) {
  constexpr const char* kBlobMemory = "記憶體不足！\n";
  constexpr const char* kImport = "從 blob 中取得鍵值時發生錯誤！\n";
  const WithoutPasswordCase cases[] = {
      {"pw", 2476394361, kBlobMemory}, {"a", 173433682, kBlobMemory},
      {"abc", 777067328, kBlobMemory}, {"message digest", 2694801602, kBlobMemory},
      {"0", 340070185, kBlobMemory},   {"1", 1508096528, kBlobMemory},
      {"2", 4162939456, kBlobMemory},  {"3", 676490982, kBlobMemory},
      {"4", 1516196018, kBlobMemory},  {"5", 3456525834, kBlobMemory},
      {"6588", 812409, kImport},  // passes the end of the data: read short
      {"555708", 1559, kImport},  // within the data: read whole
  };
  for (const WithoutPasswordCase& c : cases) {
    SCOPED_TRACE(c.password);
    ForgetMessages();
    const std::string data = PasswordData(c.password);
    const auto byte = [&](int i) { return std::uint32_t{static_cast<unsigned char>(data[i])}; };
    ASSERT_EQ(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24, c.length);
    WriteFile(PathOf("enc"), data);
    EXPECT_FALSE(procedures_.FileDecrypt(PathOf("enc").c_str(), PathOf("dec").c_str(), nullptr));
    EXPECT_THAT(box_.messages, ElementsAre(c.message));
    EXPECT_FALSE(std::filesystem::exists(PathOf("dec")));
  }
}

}  // namespace
}  // namespace cipherdesk::testing
