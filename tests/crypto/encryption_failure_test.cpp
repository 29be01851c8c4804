// Every failure of the encryption procedure: the exact message (with the
// provider's error number where the message carries one), the result, and
// what the destination holds afterwards. The seams count calls from the
// start of the procedure, key container setup included: with both pairs
// present that setup makes one CryptAcquireContextA call and two
// CryptGetUserKey calls, and no buffer allocation.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/error_codes.h"
#include "tests/crypto/openssl_reference.h"
#include "tests/crypto/procedure_fixture.h"

namespace cipherdesk::testing {
namespace {

using ::testing::ElementsAre;

constexpr const char* kPassword = "pw";
constexpr std::size_t kPlainLength = 2500;

struct EncryptFailureCase {
  const char* name;
  const char* password;  // null: key-header form
  std::size_t plainLength;
  Seam seam;
  const char* message;
};

void PrintTo(const EncryptFailureCase& c, std::ostream* os) { *os << c.name; }

const EncryptFailureCase kCases[] = {
    // Key-header form
    {"NoHandle", nullptr, kPlainLength, ProviderFails("CryptAcquireContextA", NTE_FAIL, 1), "無法取得 Handle \n"},
    {"GenKey", nullptr, kPlainLength, ProviderFails("CryptGenKey", NTE_FAIL),
     "Error 80090020 產生隨機鍵值時發生錯誤！\n"},
    {"GetUserKey", nullptr, kPlainLength, ProviderFails("CryptGetUserKey", NTE_NO_KEY, 2),
     "Error 8009000d 交換鍵值時發生錯誤！\n"},
    {"ExportLength", nullptr, kPlainLength, ProviderFails("CryptExportKey", NTE_BAD_KEY),
     "Error 80090003 由 blof 取出鍵值時發生錯誤！\n"},
    {"BlobMemory", nullptr, kPlainLength, AllocationFails(0), "記憶體不足！!\n"},
    {"Export", nullptr, kPlainLength, ProviderFails("CryptExportKey", NTE_BAD_KEY_STATE, 1),
     "Error 8009000b 傳回簽名時發生錯誤！\n"},
    {"WriteLength", nullptr, kPlainLength, FileWritesStopAfter(0), "無法寫入檔頭！\n"},
    {"WriteLengthPartly", nullptr, kPlainLength, FileWritesStopAfter(3), "無法寫入檔頭！\n"},
    {"WriteBlob", nullptr, kPlainLength, FileWritesStopAfter(4), "無法寫入檔頭\n"},
    {"WriteBlobPartly", nullptr, kPlainLength, FileWritesStopAfter(200), "無法寫入檔頭\n"},
    {"ChunkMemoryKeyHeader", nullptr, kPlainLength, AllocationFails(1), "記憶體不足！\n"},
    {"ReadKeyHeader", nullptr, kPlainLength, FileReadsFail(), "無法開啟原始檔！!\n"},
    {"EmptySourceKeyHeader", nullptr, 0, NoSeam(), "無法開啟原始檔！!\n"},
    {"CipherFirstChunk", nullptr, kPlainLength, ProviderFails("CryptEncrypt", ERROR_INVALID_HANDLE),
     "Error 6 加密緩衝區資料發生錯誤！\n"},
    {"CipherSecondChunk", nullptr, kPlainLength, ProviderFails("CryptEncrypt", NTE_FAIL, 1),
     "Error 80090020 加密緩衝區資料發生錯誤！\n"},
    {"WriteFirstChunk", nullptr, kPlainLength, FileWritesStopAfter(kKeyHeaderLength), "無法寫入目的檔！\n"},
    {"WriteSecondChunkPartly", nullptr, kPlainLength, FileWritesStopAfter(kKeyHeaderLength + 1500),
     "無法寫入目的檔！\n"},
    // The second chunk's read delivers 500 bytes, the third fails.
    {"ReadFailsInSecondChunk", nullptr, kPlainLength, FileReadsFailAfter(1500), "無法開啟原始檔！!\n"},
    {"SyncFails", nullptr, kPlainLength, FileSyncsFail(), "無法寫入目的檔！\n"},
    // Password mode
    {"NoHandlePassword", kPassword, kPlainLength, ProviderFails("CryptAcquireContextA", NTE_BAD_KEYSET, 1),
     "無法取得 Handle \n"},
    {"CreateHash", kPassword, kPlainLength, ProviderFails("CryptCreateHash", NTE_BAD_ALGID),
     "Error 80090008 產生 Hash 物件時發生錯誤！\n"},
    {"HashData", kPassword, kPlainLength, ProviderFails("CryptHashData", NTE_BAD_HASH_STATE),
     "Error 8009000c 無法產生 Hash 值！\n"},
    {"DeriveKey", kPassword, kPlainLength, ProviderFails("CryptDeriveKey", NTE_FAIL),
     "Error 80090020 Hash 物件無法傳回鍵值\n"},
    {"ChunkMemoryPassword", kPassword, kPlainLength, AllocationFails(0), "記憶體不足！\n"},
    {"ReadPassword", kPassword, kPlainLength, FileReadsFail(), "無法開啟原始檔！!\n"},
    {"EmptySourcePassword", kPassword, 0, NoSeam(), "無法開啟原始檔！!\n"},
    {"CipherThirdChunkPassword", kPassword, kPlainLength, ProviderFails("CryptEncrypt", NTE_FAIL, 2),
     "Error 80090020 加密緩衝區資料發生錯誤！\n"},
    {"WriteFirstChunkPartlyPassword", kPassword, kPlainLength, FileWritesStopAfter(999), "無法寫入目的檔！\n"},
    {"ReadFailsAtTheSecondChunkPassword", kPassword, kPlainLength, FileReadsFailAfter(1000), "無法開啟原始檔！!\n"},
    {"SyncFailsPassword", kPassword, kPlainLength, FileSyncsFail(), "無法寫入目的檔！\n"},
};

std::vector<EncryptFailureCase> StringCases() {
  std::vector<EncryptFailureCase> cases;
  for (const EncryptFailureCase& c : kCases) {
    if (!c.seam.FileOnly()) cases.push_back(c);
  }
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<EncryptFailureCase>& info) { return info.param.name; }

class EncryptFailureTest : public ProcedureTest, public ::testing::WithParamInterface<EncryptFailureCase> {
 protected:
  void SetUp() override { PlantKeyContainer(); }
  const std::string plain_ = SampleText(GetParam().plainLength);
};

using FileEncryptFailureTest = EncryptFailureTest;
using StringEncryptFailureTest = EncryptFailureTest;

// A failed run leaves the destination byte for byte as it was, and a
// destination that did not exist is not made.
TEST_P(FileEncryptFailureTest, ShowsItsMessageAndLeavesTheDestinationAsItWas) {
  const EncryptFailureCase& c = GetParam();
  WriteFile(PathOf("plain"), plain_);
  const std::string before(5000, 'o');
  WriteFile(PathOf("enc"), before);

  for (const char* destination : {"enc", "new.enc"}) {
    SCOPED_TRACE(destination);
    ForgetMessages();
    Arm(c.seam);
    EXPECT_FALSE(procedures_.FileEncrypt(PathOf("plain").c_str(), PathOf(destination).c_str(), c.password));
    DisarmAllSeams();
    EXPECT_THAT(box_.messages, ElementsAre(c.message));
  }

  EXPECT_EQ(ReadFile(PathOf("enc")), before);
  EXPECT_EQ(ReadFile(PathOf("plain")), plain_);
  EXPECT_THAT(FilesIn(home_.Root()), ElementsAre("data", "enc", "plain"));
}

TEST_P(StringEncryptFailureTest, ShowsItsMessageAndLeavesTheOutputUntouched) {
  const EncryptFailureCase& c = GetParam();
  const std::vector<char> pattern(65536, '\x5A');
  std::vector<char> output = pattern;

  Arm(c.seam);
  EXPECT_FALSE(procedures_.StringEncrypt(plain_.c_str(), output, c.password));
  DisarmAllSeams();
  EXPECT_THAT(box_.messages, ElementsAre(c.message));
  EXPECT_EQ(output, pattern);
}

INSTANTIATE_TEST_SUITE_P(Steps, FileEncryptFailureTest, ::testing::ValuesIn(kCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Steps, StringEncryptFailureTest, ::testing::ValuesIn(StringCases()), CaseName);

}  // namespace
}  // namespace cipherdesk::testing
