// Handles: what happens with 0, unknown, released and wrong-kind handles,
// null out-pointers, objects outliving their context, and use from threads.

#include <functional>
#include <set>
#include <thread>

#include "tests/platform/cryptoapi/provider_test_support.h"

namespace cipherdesk::cryptoapi::test {
namespace {

class HandleTest : public ProviderTest {
 protected:
  void SetUp() override {
    ProviderTest::SetUp();
    provider_ = Acquire();
    sessionKey_ = NewSessionKey(provider_);
    exchange_ = UserKey(provider_, AT_KEYEXCHANGE);
    ASSERT_TRUE(CryptCreateHash(provider_, CALG_MD5, 0, 0, &hash_));
  }
  void TearDown() override { CryptReleaseContext(provider_, 0); }

  HCRYPTPROV provider_ = 0;
  HCRYPTKEY sessionKey_ = 0;
  HCRYPTKEY exchange_ = 0;
  HCRYPTHASH hash_ = 0;
};

// Each operation with one handle argument replaced by `bad`.
struct HandleUse {
  const char* what;
  std::function<BOOL(HCRYPTPROV provider, HCRYPTKEY key, HCRYPTHASH hash, std::uint32_t bad)> call;
  enum Kind { Provider, Key, Hash } kind;
};

std::vector<HandleUse> HandleUses() {
  static BYTE data[512];
  static DWORD length;
  return {
      {"CryptReleaseContext", [](auto, auto, auto, auto bad) { return CryptReleaseContext(bad, 0); },
       HandleUse::Provider},
      {"CryptGetProvParam",
       [](auto, auto, auto, auto bad) {
         length = sizeof data;
         return CryptGetProvParam(bad, PP_CONTAINER, data, &length, 0);
       },
       HandleUse::Provider},
      {"CryptGetUserKey",
       [](auto, auto, auto, auto bad) {
         HCRYPTKEY out = 0;
         return CryptGetUserKey(bad, AT_KEYEXCHANGE, &out);
       },
       HandleUse::Provider},
      {"CryptGenKey",
       [](auto, auto, auto, auto bad) {
         HCRYPTKEY out = 0;
         return CryptGenKey(bad, CALG_RC4, CRYPT_EXPORTABLE, &out);
       },
       HandleUse::Provider},
      {"CryptDeriveKey (context)",
       [](auto, auto, auto hash, auto bad) {
         HCRYPTKEY out = 0;
         return CryptDeriveKey(bad, CALG_RC4, hash, 0, &out);
       },
       HandleUse::Provider},
      {"CryptImportKey",
       [](auto, auto, auto, auto bad) {
         HCRYPTKEY out = 0;
         return CryptImportKey(bad, data, testing::kBlobLength, 0, 0, &out);
       },
       HandleUse::Provider},
      {"CryptCreateHash",
       [](auto, auto, auto, auto bad) {
         HCRYPTHASH out = 0;
         return CryptCreateHash(bad, CALG_MD5, 0, 0, &out);
       },
       HandleUse::Provider},
      {"CryptEncrypt",
       [](auto, auto, auto, auto bad) {
         length = 16;
         return CryptEncrypt(bad, 0, TRUE, 0, data, &length, 16);
       },
       HandleUse::Key},
      {"CryptDecrypt",
       [](auto, auto, auto, auto bad) {
         length = 16;
         return CryptDecrypt(bad, 0, TRUE, 0, data, &length);
       },
       HandleUse::Key},
      {"CryptExportKey",
       [](auto, auto key, auto, auto bad) {
         length = 0;
         return CryptExportKey(bad, key, SIMPLEBLOB, 0, nullptr, &length);
       },
       HandleUse::Key},
      {"CryptDestroyKey", [](auto, auto, auto, auto bad) { return CryptDestroyKey(bad); }, HandleUse::Key},
      {"CryptHashData", [](auto, auto, auto, auto bad) { return CryptHashData(bad, data, 4, 0); }, HandleUse::Hash},
      {"CryptGetHashParam",
       [](auto, auto, auto, auto bad) {
         length = 16;
         return CryptGetHashParam(bad, HP_HASHVAL, data, &length, 0);
       },
       HandleUse::Hash},
      {"CryptDeriveKey (hash)",
       [](auto provider, auto, auto, auto bad) {
         HCRYPTKEY out = 0;
         return CryptDeriveKey(provider, CALG_RC4, bad, 0, &out);
       },
       HandleUse::Hash},
      {"CryptDestroyHash", [](auto, auto, auto, auto bad) { return CryptDestroyHash(bad); }, HandleUse::Hash},
  };
}

TEST_F(HandleTest, UnknownReleasedAndWrongKindHandlesAreInvalid) {
  HCRYPTPROV releasedProvider = Acquire();
  CryptReleaseContext(releasedProvider, 0);
  HCRYPTKEY releasedKey = NewSessionKey(provider_);
  CryptDestroyKey(releasedKey);
  HCRYPTHASH releasedHash = 0;
  ASSERT_TRUE(CryptCreateHash(provider_, CALG_MD5, 0, 0, &releasedHash));
  CryptDestroyHash(releasedHash);

  for (const HandleUse& use : HandleUses()) {
    std::vector<std::pair<const char*, std::uint32_t>> bad = {{"unknown", 0x7FFFFF00u}, {"all ones", 0xFFFFFFFFu}};
    if (use.kind != HandleUse::Provider) bad.emplace_back("released context", releasedProvider);
    bad.emplace_back(use.kind == HandleUse::Provider ? "released context"
                     : use.kind == HandleUse::Key    ? "destroyed key"
                                                     : "destroyed hash",
                     use.kind == HandleUse::Provider ? releasedProvider
                     : use.kind == HandleUse::Key    ? releasedKey
                                                     : releasedHash);
    if (use.kind != HandleUse::Provider) bad.emplace_back("a context", provider_);
    if (use.kind != HandleUse::Key) bad.emplace_back("a key", sessionKey_);
    if (use.kind != HandleUse::Hash) bad.emplace_back("a hash", hash_);
    // 0 means "none": only the hash of CryptDeriveKey has its own error for it.
    bad.emplace_back("0", 0);
    for (const auto& [name, handle] : bad) {
      const DWORD expected =
          handle == 0 && std::string_view(use.what) == "CryptDeriveKey (hash)" ? NTE_BAD_HASH : ERROR_INVALID_HANDLE;
      // A copy for the lambda: clang 14 cannot capture a structured binding.
      const auto badHandle = handle;
      EXPECT_EQ(FailureOf([&] { return use.call(provider_, exchange_, hash_, badHandle); }), expected)
          << use.what << " with " << name;
    }
  }
}

TEST_F(HandleTest, HandlesAreNonzeroDistinctAndGoneOnceReleased) {
  std::set<std::uint32_t> seen = {provider_, sessionKey_, exchange_, hash_};
  std::vector<HCRYPTKEY> keys;
  for (int i = 0; i < 50; ++i) {
    keys.push_back(NewSessionKey(provider_));
    EXPECT_NE(keys.back(), 0u);
    EXPECT_TRUE(seen.insert(keys.back()).second) << "handle handed out twice";
  }
  for (HCRYPTKEY key : keys) {
    EXPECT_TRUE(CryptDestroyKey(key));
    EXPECT_EQ(FailureOf([&] { return CryptDestroyKey(key); }), ERROR_INVALID_HANDLE);
  }
  EXPECT_TRUE(CryptDestroyKey(exchange_)) << "a pair handle is a key handle too";
  EXPECT_EQ(FailureOf([&] { return CryptDestroyHash(sessionKey_); }), ERROR_INVALID_HANDLE);
  EXPECT_EQ(FailureOf([&] { return CryptReleaseContext(sessionKey_, 0); }), ERROR_INVALID_HANDLE);
}

TEST_F(HandleTest, NullOutPointersAreInvalidParameters) {
  const std::pair<const char*, std::function<BOOL()>> calls[] = {
      {"CryptAcquireContextA", [] { return CryptAcquireContextA(nullptr, "alice", nullptr, PROV_RSA_FULL, 0); }},
      {"CryptGetProvParam", [&] { return CryptGetProvParam(provider_, PP_CONTAINER, nullptr, nullptr, 0); }},
      {"CryptGetUserKey", [&] { return CryptGetUserKey(provider_, AT_KEYEXCHANGE, nullptr); }},
      {"CryptGenKey", [&] { return CryptGenKey(provider_, CALG_RC4, 0, nullptr); }},
      {"CryptGenKey (pair)", [&] { return CryptGenKey(provider_, AT_SIGNATURE, 0, nullptr); }},
      {"CryptCreateHash", [&] { return CryptCreateHash(provider_, CALG_MD5, 0, 0, nullptr); }},
      {"CryptEncrypt", [&] { return CryptEncrypt(sessionKey_, 0, TRUE, 0, nullptr, nullptr, 0); }},
      {"CryptDecrypt", [&] { return CryptDecrypt(sessionKey_, 0, TRUE, 0, nullptr, nullptr); }},
      {"CryptGetHashParam", [&] { return CryptGetHashParam(hash_, HP_HASHVAL, nullptr, nullptr, 0); }},
  };
  for (const auto& [what, call] : calls) EXPECT_EQ(FailureOf(call), ERROR_INVALID_PARAMETER) << what;
}

TEST_F(HandleTest, KeysAndHashesOutliveTheirContext) {
  const HCRYPTPROV provider = Acquire();
  const HCRYPTKEY sessionKey = NewSessionKey(provider);
  const HCRYPTKEY exchange = UserKey(provider, AT_KEYEXCHANGE);
  HCRYPTHASH hash = 0;
  ASSERT_TRUE(CryptCreateHash(provider, CALG_MD5, 0, 0, &hash));
  ASSERT_TRUE(CryptReleaseContext(provider, 0));

  EXPECT_EQ(Keystream(sessionKey, 32).size(), 32u);
  const Bytes blob = Export(sessionKey, exchange);
  EXPECT_EQ(blob.size(), testing::kBlobLength);
  const BYTE data[] = {'a', 'b', 'c'};
  EXPECT_TRUE(CryptHashData(hash, data, 3, 0));
  HCRYPTKEY derived = 0;
  EXPECT_EQ(FailureOf([&] { return CryptDeriveKey(provider, CALG_RC4, hash, 0, &derived); }), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(CryptDeriveKey(provider_, CALG_RC4, hash, 0, &derived));
  EXPECT_TRUE(CryptDestroyKey(sessionKey));
  EXPECT_TRUE(CryptDestroyKey(exchange));
  EXPECT_TRUE(CryptDestroyHash(hash));
}

TEST_F(HandleTest, EncryptAndDecryptRefuseBadArgumentsWithoutUsingTheKeystream) {
  const Bytes expectedStart = [&] {
    const Bytes blob = Export(sessionKey_, exchange_);
    return Keystream(Import(provider_, blob), 16);
  }();
  Bytes data(16, 0);
  DWORD length = 16;
  DWORD zero = 0;
  struct Case {
    const char* what;
    std::function<BOOL()> call;
    DWORD error;
  };
  const Case cases[] = {
      {"encrypt with a hash", [&] { return CryptEncrypt(sessionKey_, hash_, TRUE, 0, data.data(), &length, 16); },
       NTE_BAD_HASH},
      {"decrypt with a hash", [&] { return CryptDecrypt(sessionKey_, hash_, TRUE, 0, data.data(), &length); },
       NTE_BAD_HASH},
      {"encrypt flags", [&] { return CryptEncrypt(sessionKey_, 0, TRUE, 0x40, data.data(), &length, 16); },
       NTE_BAD_FLAGS},
      {"decrypt flags", [&] { return CryptDecrypt(sessionKey_, 0, TRUE, 0x40, data.data(), &length); }, NTE_BAD_FLAGS},
      {"more data than buffer", [&] { return CryptEncrypt(sessionKey_, 0, TRUE, 0, data.data(), &length, 15); },
       ERROR_MORE_DATA},
      {"encrypt null data", [&] { return CryptEncrypt(sessionKey_, 0, TRUE, 0, nullptr, &length, 16); },
       ERROR_INVALID_PARAMETER},
      {"decrypt null data", [&] { return CryptDecrypt(sessionKey_, 0, TRUE, 0, nullptr, &length); },
       ERROR_INVALID_PARAMETER},
      {"encrypt with a pair", [&] { return CryptEncrypt(exchange_, 0, TRUE, 0, data.data(), &length, 16); },
       NTE_BAD_KEY},
      {"decrypt with a pair", [&] { return CryptDecrypt(exchange_, 0, TRUE, 0, data.data(), &length); }, NTE_BAD_KEY},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf(c.call), c.error) << c.what;
    EXPECT_EQ(length, 16u) << c.what;
    EXPECT_EQ(data, Bytes(16, 0)) << c.what;
  }
  EXPECT_TRUE(CryptEncrypt(sessionKey_, 0, TRUE, 0, nullptr, &zero, 0)) << "nothing to do is no error";
  EXPECT_EQ(Keystream(sessionKey_, 16), expectedStart) << "failed calls drew no keystream";
}

TEST_F(HandleTest, ThreadsMayShareTheProvider) {
  const Bytes blob = Export(sessionKey_, exchange_);
  const Bytes reference = Keystream(Import(provider_, blob), 4000);
  const HCRYPTKEY shared = Import(provider_, blob);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  std::atomic<std::size_t> sharedBytes{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        HCRYPTKEY own = 0;
        if (!CryptImportKey(provider_, blob.data(), static_cast<DWORD>(blob.size()), 0, 0, &own)) ++failures;
        Bytes data(4000, 0);
        DWORD length = 4000;
        if (!CryptEncrypt(own, 0, TRUE, 0, data.data(), &length, length) || data != reference) ++failures;
        if (!CryptDestroyKey(own)) ++failures;
        Bytes piece(10, 0);
        DWORD pieceLength = 10;
        if (!CryptEncrypt(shared, 0, TRUE, 0, piece.data(), &pieceLength, 10)) ++failures;
        sharedBytes += 10;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  // The shared key went on by exactly what the threads drew together.
  EXPECT_EQ(ToHex(Keystream(shared, 16)), ToHex({reference.data() + sharedBytes.load(), 16}));
}

}  // namespace
}  // namespace cipherdesk::cryptoapi::test
