// MD5 hashes and the keys derived from them.

#include <cstring>

#include "tests/platform/cryptoapi/provider_test_support.h"

namespace cipherdesk::cryptoapi::test {
namespace {

class HashTest : public ProviderTest {
 protected:
  void SetUp() override {
    ProviderTest::SetUp();
    provider_ = Acquire();
  }
  void TearDown() override { CryptReleaseContext(provider_, 0); }

  HCRYPTHASH NewHash() {
    HCRYPTHASH hash = 0;
    EXPECT_TRUE(CryptCreateHash(provider_, CALG_MD5, 0, 0, &hash)) << std::hex << GetLastError();
    return hash;
  }

  HCRYPTHASH HashOf(std::string_view text) {
    const HCRYPTHASH hash = NewHash();
    EXPECT_TRUE(CryptHashData(hash, reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()), 0));
    return hash;
  }

  Bytes ValueOf(HCRYPTHASH hash) {
    Bytes value(16);
    DWORD length = 16;
    EXPECT_TRUE(CryptGetHashParam(hash, HP_HASHVAL, value.data(), &length, 0)) << std::hex << GetLastError();
    EXPECT_EQ(length, 16u);
    return value;
  }

  HCRYPTPROV provider_ = 0;
};

TEST_F(HashTest, GivesRfc1321Digests) {
  const auto vectors = testing::ReadTsv(testing::VectorsDir() / "md5_rfc1321.tsv");
  ASSERT_EQ(vectors.size(), 7u);
  for (const auto& row : vectors) {
    const Bytes input = row.size() > 2 ? FromHex(row[2]) : Bytes{};
    ASSERT_EQ(input.size(), std::stoul(row.at(1)));

    const HCRYPTHASH whole = NewHash();
    ASSERT_TRUE(CryptHashData(whole, input.data(), static_cast<DWORD>(input.size()), 0));
    EXPECT_EQ(ToHex(ValueOf(whole)), row[0]);

    // The same bytes one at a time, and an empty piece in between.
    const HCRYPTHASH pieces = NewHash();
    for (std::uint8_t byte : input) {
      ASSERT_TRUE(CryptHashData(pieces, &byte, 1, 0));
      ASSERT_TRUE(CryptHashData(pieces, nullptr, 0, 0));
    }
    EXPECT_EQ(ToHex(ValueOf(pieces)), row[0]);
    CryptDestroyHash(whole);
    CryptDestroyHash(pieces);
  }
}

TEST_F(HashTest, ReportsItsParametersWithWindowsLengthRules) {
  const HCRYPTHASH hash = HashOf("abc");
  struct Case {
    DWORD param;
    Bytes expected;
  };
  const Case cases[] = {{HP_ALGID, {0x03, 0x80, 0x00, 0x00}},
                        {HP_HASHSIZE, {0x10, 0x00, 0x00, 0x00}},
                        {HP_HASHVAL, FromHex("900150983cd24fb0d6963f7d28e17f72")}};
  for (const Case& c : cases) {
    const auto size = static_cast<DWORD>(c.expected.size());
    DWORD length = 0;
    ASSERT_TRUE(CryptGetHashParam(hash, c.param, nullptr, &length, 0));
    EXPECT_EQ(length, size) << c.param;

    Bytes buffer(size + 4, 0xEE);
    length = size - 1;
    EXPECT_EQ(FailureOf([&] { return CryptGetHashParam(hash, c.param, buffer.data(), &length, 0); }), ERROR_MORE_DATA);
    EXPECT_EQ(length, size);
    EXPECT_EQ(buffer, Bytes(size + 4, 0xEE)) << "nothing written on ERROR_MORE_DATA";

    length = size + 4;
    ASSERT_TRUE(CryptGetHashParam(hash, c.param, buffer.data(), &length, 0));
    EXPECT_EQ(length, size);
    EXPECT_EQ(ToHex({buffer.data(), size}), ToHex(c.expected)) << c.param;
    EXPECT_EQ(buffer[size], 0xEE);
  }
  DWORD length = 16;
  Bytes buffer(16);
  EXPECT_EQ(FailureOf([&] { return CryptGetHashParam(hash, 0x9, buffer.data(), &length, 0); }), NTE_BAD_TYPE);
  EXPECT_EQ(FailureOf([&] { return CryptGetHashParam(hash, HP_HASHVAL, buffer.data(), &length, 1); }), NTE_BAD_FLAGS);
  EXPECT_EQ(FailureOf([&] { return CryptGetHashParam(hash, HP_HASHVAL, buffer.data(), nullptr, 0); }),
            ERROR_INVALID_PARAMETER);
}

TEST_F(HashTest, TakesNoDataOnceItsValueIsReadOrAKeyDerived) {
  const BYTE more[] = {'x'};

  const HCRYPTHASH queried = HashOf("abc");
  DWORD length = 0;
  ASSERT_TRUE(CryptGetHashParam(queried, HP_HASHVAL, nullptr, &length, 0));
  EXPECT_TRUE(CryptHashData(queried, more, 1, 0)) << "a length query does not end the hash";

  const HCRYPTHASH read = HashOf("abc");
  const Bytes value = ValueOf(read);
  EXPECT_EQ(FailureOf([&] { return CryptHashData(read, more, 1, 0); }), NTE_BAD_HASH_STATE);
  EXPECT_EQ(ValueOf(read), value) << "the value stays readable";

  const HCRYPTHASH derived = HashOf("abc");
  HCRYPTKEY key = 0;
  ASSERT_TRUE(CryptDeriveKey(provider_, CALG_RC4, derived, 0, &key));
  EXPECT_EQ(FailureOf([&] { return CryptHashData(derived, more, 1, 0); }), NTE_BAD_HASH_STATE);
  EXPECT_EQ(ToHex(ValueOf(derived)), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(HashTest, RefusesWhatItCannotDo) {
  HCRYPTHASH hash = 0;
  struct Case {
    const char* what;
    ALG_ID algid;
    HCRYPTKEY key;
    DWORD flags;
    HCRYPTHASH* out;
    DWORD error;
  };
  const Case cases[] = {
      {"SHA-1", 0x8004, 0, 0, &hash, NTE_BAD_ALGID},
      {"RC4 is no hash", CALG_RC4, 0, 0, &hash, NTE_BAD_ALGID},
      {"keyed", CALG_MD5, 1, 0, &hash, NTE_BAD_KEY},
      {"flags", CALG_MD5, 0, 1, &hash, NTE_BAD_FLAGS},
      {"no out-pointer", CALG_MD5, 0, 0, nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] { return CryptCreateHash(provider_, c.algid, c.key, c.flags, c.out); }), c.error) << c.what;
  }
  const HCRYPTHASH good = NewHash();
  EXPECT_EQ(FailureOf([&] { return CryptHashData(good, nullptr, 1, 0); }), ERROR_INVALID_PARAMETER);
  const BYTE data[] = {1};
  EXPECT_EQ(FailureOf([&] { return CryptHashData(good, data, 1, 1); }), NTE_BAD_FLAGS);
}

// The derived key must be the digest itself, so that anyone holding the
// password can decipher with standard tools.
TEST_F(HashTest, DerivedKeyIsTheDigestAsOpensslUsesIt) {
  for (std::string_view password : {"", "abc", "a longer pass phrase, 27 b."}) {
    const HCRYPTHASH hash = HashOf(password);
    HCRYPTKEY key = 0;
    ASSERT_TRUE(CryptDeriveKey(provider_, CALG_RC4, hash, 0, &key)) << std::hex << GetLastError();
    const Bytes digest = ValueOf(hash);
    EXPECT_EQ(ToHex(Keystream(key, 1000)), ToHex(OpensslRc4Keystream(digest, 1000, home_.Root()))) << password;

    // Same password, same key.
    HCRYPTKEY again = 0;
    ASSERT_TRUE(CryptDeriveKey(provider_, CALG_RC4, HashOf(password), 0, &again));
    EXPECT_EQ(ToHex(Keystream(again, 1000)), ToHex(OpensslRc4Keystream(digest, 1000, home_.Root())));
  }
}

TEST_F(HashTest, DerivedKeysAreExportableOnlyWhenAskedFor) {
  const HCRYPTKEY exchange = UserKey(provider_, AT_KEYEXCHANGE);
  HCRYPTKEY plain = 0;
  ASSERT_TRUE(CryptDeriveKey(provider_, CALG_RC4, HashOf("pw"), 0, &plain));
  DWORD length = 0;
  EXPECT_EQ(FailureOf([&] { return CryptExportKey(plain, exchange, SIMPLEBLOB, 0, nullptr, &length); }),
            NTE_BAD_KEY_STATE);

  HCRYPTKEY exportable = 0;
  ASSERT_TRUE(CryptDeriveKey(provider_, CALG_RC4, HashOf("pw"), CRYPT_EXPORTABLE | (128u << 16), &exportable));
  const HCRYPTKEY imported = Import(provider_, Export(exportable, exchange));
  EXPECT_EQ(Keystream(imported, 64), Keystream(plain, 64));
}

TEST_F(HashTest, DeriveKeyRefusesBadArguments) {
  const HCRYPTHASH hash = HashOf("pw");
  const HCRYPTKEY sessionKey = NewSessionKey(provider_);
  HCRYPTKEY key = 0;
  struct Case {
    const char* what;
    ALG_ID algid;
    HCRYPTHASH hash;
    DWORD flags;
    HCRYPTKEY* out;
    DWORD error;
  };
  const Case cases[] = {
      {"not RC4", CALG_MD5, hash, 0, &key, NTE_BAD_ALGID},
      {"no hash", CALG_RC4, 0, 0, &key, NTE_BAD_HASH},
      {"unknown hash", CALG_RC4, 0x7FFFFFF0, 0, &key, ERROR_INVALID_HANDLE},
      {"a key for a hash", CALG_RC4, sessionKey, 0, &key, ERROR_INVALID_HANDLE},
      {"40-bit key", CALG_RC4, hash, 40u << 16, &key, NTE_BAD_FLAGS},
      {"unknown flag", CALG_RC4, hash, 0x10, &key, NTE_BAD_FLAGS},
      {"no out-pointer", CALG_RC4, hash, 0, nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] { return CryptDeriveKey(provider_, c.algid, c.hash, c.flags, c.out); }), c.error) << c.what;
  }
  const BYTE more[] = {'x'};
  EXPECT_TRUE(CryptHashData(hash, more, 1, 0)) << "failed derivations leave the hash open";
}

}  // namespace
}  // namespace cipherdesk::cryptoapi::test
