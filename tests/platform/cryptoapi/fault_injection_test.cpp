// The fault seam other layers' tests lean on: a named operation fails with
// the chosen error and does nothing else.

#include <functional>
#include <thread>

#include "platform/cryptoapi/fault_injection_seam.h"
#include "tests/platform/cryptoapi/provider_test_support.h"

namespace cipherdesk::cryptoapi::test {
namespace {

constexpr DWORD kInjected = 0x80091234;

class FaultInjectionTest : public ProviderTest {
 protected:
  void SetUp() override {
    ProviderTest::SetUp();
    provider_ = Acquire();
    sessionKey_ = NewSessionKey(provider_);
    exchange_ = UserKey(provider_, AT_KEYEXCHANGE);
    blob_ = Export(sessionKey_, exchange_);
  }
  void TearDown() override {
    ClearFaults();
    CryptReleaseContext(provider_, 0);
  }

  HCRYPTPROV provider_ = 0;
  HCRYPTKEY sessionKey_ = 0;
  HCRYPTKEY exchange_ = 0;
  Bytes blob_;
};

TEST_F(FaultInjectionTest, EachNamedOperationFailsWithTheChosenErrorAndChangesNothing) {
  Bytes data(16, 0);
  DWORD length = 0;
  std::uint32_t out = 0;
  HCRYPTHASH hash = 0;
  ASSERT_TRUE(CryptCreateHash(provider_, CALG_MD5, 0, 0, &hash));
  const std::pair<const char*, std::function<BOOL()>> operations[] = {
      {"CryptAcquireContextA",
       [&] { return CryptAcquireContextA(&out, "fresh", nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET); }},
      {"CryptGetProvParam",
       [&] {
         length = 16;
         return CryptGetProvParam(provider_, PP_CONTAINER, data.data(), &length, 0);
       }},
      {"CryptGetUserKey", [&] { return CryptGetUserKey(provider_, AT_KEYEXCHANGE, &out); }},
      {"CryptGenKey", [&] { return CryptGenKey(provider_, CALG_RC4, CRYPT_EXPORTABLE, &out); }},
      {"CryptExportKey",
       [&] {
         length = 0;
         return CryptExportKey(sessionKey_, exchange_, SIMPLEBLOB, 0, nullptr, &length);
       }},
      {"CryptImportKey",
       [&] { return CryptImportKey(provider_, blob_.data(), static_cast<DWORD>(blob_.size()), 0, 0, &out); }},
      {"CryptCreateHash", [&] { return CryptCreateHash(provider_, CALG_MD5, 0, 0, &out); }},
      {"CryptHashData", [&] { return CryptHashData(hash, data.data(), 16, 0); }},
      {"CryptDeriveKey", [&] { return CryptDeriveKey(provider_, CALG_RC4, hash, 0, &out); }},
      {"CryptEncrypt",
       [&] {
         length = 16;
         return CryptEncrypt(sessionKey_, 0, TRUE, 0, data.data(), &length, 16);
       }},
      {"CryptDecrypt",
       [&] {
         length = 16;
         return CryptDecrypt(sessionKey_, 0, TRUE, 0, data.data(), &length);
       }},
  };
  for (const auto& [name, call] : operations) {
    InjectFault(name, kInjected);
    out = 0;
    EXPECT_EQ(FailureOf(call), kInjected) << name;
    EXPECT_EQ(FailureOf(call), kInjected) << name << " stays failing";
    EXPECT_EQ(out, 0u) << name << " handed out a handle";
    EXPECT_EQ(data, Bytes(16, 0)) << name << " touched the data";
    ClearFaults();
  }
  EXPECT_FALSE(std::filesystem::exists(home_.KeyStore() / "fresh")) << "the failed acquire created a container";
  // The hash took no data and no key was derived: its value is still MD5("").
  Bytes value(16);
  length = 16;
  ASSERT_TRUE(CryptGetHashParam(hash, HP_HASHVAL, value.data(), &length, 0));
  EXPECT_EQ(ToHex(value), "d41d8cd98f00b204e9800998ecf8427e");
  // Nor did the faulted encrypt and decrypt calls draw keystream.
  EXPECT_EQ(Keystream(sessionKey_, 16), Keystream(Import(provider_, blob_), 16));
}

TEST_F(FaultInjectionTest, OtherOperationsAreUnaffected) {
  InjectFault("CryptGenKey", kInjected);
  HCRYPTKEY key = 0;
  EXPECT_TRUE(CryptGetUserKey(provider_, AT_SIGNATURE, &key));
  EXPECT_TRUE(CryptImportKey(provider_, blob_.data(), static_cast<DWORD>(blob_.size()), 0, 0, &key));
  EXPECT_EQ(FailureOf([&] { return CryptGenKey(provider_, AT_SIGNATURE, 0, &key); }), kInjected);
  ClearFaults();
  EXPECT_TRUE(CryptGenKey(provider_, CALG_RC4, 0, &key));
}

TEST_F(FaultInjectionTest, SkipLetsCallsPassFirstAndOnceFailsOnlyOne) {
  const auto encryptOnce = [&] {
    Bytes data(8, 0);
    DWORD length = 8;
    return CryptEncrypt(sessionKey_, 0, TRUE, 0, data.data(), &length, 8);
  };
  InjectFault("CryptEncrypt", kInjected, 2, true);
  EXPECT_TRUE(encryptOnce());
  EXPECT_TRUE(encryptOnce());
  EXPECT_EQ(FailureOf(encryptOnce), kInjected);
  EXPECT_TRUE(encryptOnce());
  EXPECT_TRUE(encryptOnce());

  InjectFault("CryptEncrypt", NTE_BAD_KEY, 1);
  EXPECT_TRUE(encryptOnce());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(FailureOf(encryptOnce), NTE_BAD_KEY);

  // Arming the same operation again replaces its fault.
  InjectFault("CryptEncrypt", NTE_FAIL, 0, true);
  EXPECT_EQ(FailureOf(encryptOnce), NTE_FAIL);
  EXPECT_TRUE(encryptOnce());
}

TEST_F(FaultInjectionTest, CountsCallsFromManyThreadsExactly) {
  InjectFault("CryptHashData", kInjected, 300);
  std::atomic<int> passed{0};
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      HCRYPTHASH hash = 0;
      if (!CryptCreateHash(provider_, CALG_MD5, 0, 0, &hash)) return;
      const BYTE byte = 1;
      for (int i = 0; i < 100; ++i) {
        if (CryptHashData(hash, &byte, 1, 0)) {
          ++passed;
        } else if (GetLastError() == kInjected) {
          ++failed;
        }
      }
      CryptDestroyHash(hash);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(passed.load(), 300);
  EXPECT_EQ(failed.load(), 100);
}

}  // namespace
}  // namespace cipherdesk::cryptoapi::test
