// Session key transport as SIMPLEBLOB: the exported bytes, keys wrapped by
// the openssl tool, and every way an import can be refused.

#include <random>

#include "tests/platform/cryptoapi/provider_test_support.h"

namespace cipherdesk::cryptoapi::test {
namespace {

constexpr DWORD kBlobBytes = 12 + 384;  // header + 3072-bit modulus

class KeyBlobTest : public ProviderTest {
 protected:
  void SetUp() override {
    ProviderTest::SetUp();
    provider_ = Acquire();
    exchange_ = UserKey(provider_, AT_KEYEXCHANGE);
  }
  void TearDown() override { CryptReleaseContext(provider_, 0); }

  // A valid blob carrying `key`, wrapped here under the container's exchange key.
  Bytes BlobCarrying(const Bytes& key) {
    return SimpleBlobAround(WrapKey(CachedPair(testing::KeyKind::Exchange), key));
  }

  // The session key inside a blob, unwrapped by the openssl tool with the
  // stored exchange.pem.
  Bytes UnwrapWithOpenssl(const Bytes& blob) {
    const auto wrapped = home_.Root() / "wrapped.bin";
    const auto key = home_.Root() / "key.bin";
    testing::WriteFile(wrapped, std::string(blob.rbegin(), blob.rend() - 12));
    EXPECT_TRUE(Shell("openssl pkeyutl -decrypt -pkeyopt rsa_padding_mode:pkcs1 -inkey '" +
                      (ContainerFolder() / "exchange.pem").string() + "' -in '" + wrapped.string() + "' -out '" +
                      key.string() + "'"));
    return ToBytes(testing::ReadFile(key));
  }

  DWORD ImportFailure(const Bytes& blob, DWORD flags = 0) {
    HCRYPTKEY key = 0;
    return FailureOf(
        [&] { return CryptImportKey(provider_, blob.data(), static_cast<DWORD>(blob.size()), 0, flags, &key); });
  }

  HCRYPTPROV provider_ = 0;
  HCRYPTKEY exchange_ = 0;
};

TEST_F(KeyBlobTest, ExportWritesMicrosoftsLayoutAroundAStandardPkcs1Block) {
  const HCRYPTKEY sessionKey = NewSessionKey(provider_);
  DWORD length = 0;
  ASSERT_TRUE(CryptExportKey(sessionKey, exchange_, SIMPLEBLOB, 0, nullptr, &length));
  EXPECT_EQ(length, kBlobBytes);
  const Bytes blob = Export(sessionKey, exchange_);
  ASSERT_EQ(blob.size(), kBlobBytes);
  EXPECT_EQ(ToHex({blob.data(), 12}), "010200000168000000a40000");

  const Bytes key = UnwrapWithOpenssl(blob);
  ASSERT_EQ(key.size(), 16u);
  EXPECT_EQ(ToHex(Keystream(sessionKey, 256)), ToHex(OpensslRc4Keystream(key, 256, home_.Root())));

  // Two exports of one key differ (random padding) but carry the same key.
  const Bytes again = Export(sessionKey, exchange_);
  EXPECT_NE(again, blob);
  EXPECT_EQ(UnwrapWithOpenssl(again), key);
}

TEST_F(KeyBlobTest, ImportedKeyRunsTheExportedKeysStreamFromItsStart) {
  const HCRYPTKEY sessionKey = NewSessionKey(provider_);
  const Bytes blob = Export(sessionKey, exchange_);
  const Bytes expected = Keystream(sessionKey, 3000);
  const HCRYPTKEY imported = Import(provider_, blob);
  EXPECT_EQ(Keystream(imported, 3000), expected);
}

TEST_F(KeyBlobTest, ExportFollowsWindowsLengthRules) {
  const HCRYPTKEY sessionKey = NewSessionKey(provider_);
  Bytes buffer(kBlobBytes + 8, 0xEE);
  DWORD length = kBlobBytes - 1;
  EXPECT_EQ(FailureOf([&] { return CryptExportKey(sessionKey, exchange_, SIMPLEBLOB, 0, buffer.data(), &length); }),
            ERROR_MORE_DATA);
  EXPECT_EQ(length, kBlobBytes);
  EXPECT_EQ(buffer, Bytes(kBlobBytes + 8, 0xEE));

  length = static_cast<DWORD>(buffer.size());
  ASSERT_TRUE(CryptExportKey(sessionKey, exchange_, SIMPLEBLOB, 0, buffer.data(), &length));
  EXPECT_EQ(length, kBlobBytes);
  EXPECT_EQ(Bytes(buffer.begin() + kBlobBytes, buffer.end()), Bytes(8, 0xEE));
}

TEST_F(KeyBlobTest, ImportsABlobWrappedByTheOpensslTool) {
  const Bytes key = FromHex("00112233445566778899aabbccddeeff");
  const auto folder = home_.Root();
  testing::WriteFile(folder / "key.bin", std::string(key.begin(), key.end()));
  ASSERT_TRUE(Shell("openssl pkey -pubout -in '" + (ContainerFolder() / "exchange.pem").string() + "' -out '" +
                    (folder / "pub.pem").string() + "'"));
  ASSERT_TRUE(Shell("openssl pkeyutl -encrypt -pubin -inkey '" + (folder / "pub.pem").string() +
                    "' -pkeyopt rsa_padding_mode:pkcs1 -in '" + (folder / "key.bin").string() + "' -out '" +
                    (folder / "wrapped.bin").string() + "'"));
  const Bytes blob = SimpleBlobAround(ToBytes(testing::ReadFile(folder / "wrapped.bin")));
  ASSERT_EQ(blob.size(), kBlobBytes);
  const HCRYPTKEY imported = Import(provider_, blob);
  EXPECT_EQ(ToHex(Keystream(imported, 1000)), ToHex(OpensslRc4Keystream(key, 1000, folder)));
}

TEST_F(KeyBlobTest, ImportUnderAnotherUsersContainerFails) {
  testing::PlantPair(home_.KeyStore(), "bob", testing::KeyKind::Exchange, 1);
  const HCRYPTPROV bob = Acquire("bob");
  const Bytes blob = Export(NewSessionKey(provider_), exchange_);
  HCRYPTKEY key = 0;
  EXPECT_EQ(FailureOf([&] { return CryptImportKey(bob, blob.data(), kBlobBytes, 0, 0, &key); }), NTE_BAD_DATA);
  CryptReleaseContext(bob, 0);
}

TEST_F(KeyBlobTest, ImportWithoutAnExchangePairFailsWithNoKey) {
  testing::PlantPair(home_.KeyStore(), "signer", testing::KeyKind::Signature);
  const HCRYPTPROV signer = Acquire("signer");
  const Bytes blob = BlobCarrying(Bytes(16, 1));
  HCRYPTKEY key = 0;
  EXPECT_EQ(FailureOf([&] { return CryptImportKey(signer, blob.data(), kBlobBytes, 0, 0, &key); }), NTE_NO_KEY);
  CryptReleaseContext(signer, 0);
}

TEST_F(KeyBlobTest, ImportRefusesEachFlawWithWindowsError) {
  const Bytes good = BlobCarrying(Bytes(16, 0x42));
  auto with = [&](std::size_t offset, std::uint8_t value) {
    Bytes blob = good;
    blob[offset] = value;
    return blob;
  };
  struct Case {
    const char* what;
    Bytes blob;
    DWORD error;
  };
  const Bytes bigEndian = [&] {
    Bytes blob(good.size());
    std::copy(good.begin(), good.begin() + 12, blob.begin());
    std::reverse_copy(good.begin() + 12, good.end(), blob.begin() + 12);
    return blob;
  }();
  const Case cases[] = {
      {"empty", {}, NTE_BAD_LEN},
      {"11 bytes", Bytes(good.begin(), good.begin() + 11), NTE_BAD_LEN},
      {"11 bytes of a bad type", Bytes(11, 0x07), NTE_BAD_LEN},
      // A PUBLICKEYBLOB header, but the key is RC4 (recipient_key_test.cpp has real ones).
      {"PUBLICKEYBLOB", with(0, 0x06), NTE_BAD_ALGID},
      {"bad type and version",
       [&] {
         Bytes b = with(0, 0x07);
         b[1] = 3;
         return b;
       }(),
       NTE_BAD_TYPE},
      {"version 3", with(1, 3), NTE_BAD_VER},
      {"bad version and key algorithm",
       [&] {
         Bytes b = with(1, 3);
         b[5] = 0x66;
         return b;
       }(),
       NTE_BAD_VER},
      {"DES key", with(5, 0x66), NTE_BAD_ALGID},
      {"RC4 id in the wrong byte order",
       [&] {
         Bytes b = with(4, 0x68);
         b[5] = 0x01;
         return b;
       }(),
       NTE_BAD_ALGID},
      {"wrapped by a signature key", with(9, 0x24), NTE_BAD_ALGID},
      {"header only", Bytes(good.begin(), good.begin() + 12), NTE_BAD_LEN},
      {"one byte short", Bytes(good.begin(), good.end() - 1), NTE_BAD_LEN},
      {"one byte over",
       [&] {
         Bytes b = good;
         b.push_back(0);
         return b;
       }(),
       NTE_BAD_LEN},
      {"flipped ciphertext bit", with(100, good[100] ^ 0x01), NTE_BAD_DATA},
      {"ciphertext not reversed", bigEndian, NTE_BAD_DATA},
      {"4-byte key", BlobCarrying(Bytes(4, 1)), NTE_BAD_DATA},
      {"17-byte key", BlobCarrying(Bytes(17, 1)), NTE_BAD_DATA},
      {"empty key", BlobCarrying({}), NTE_BAD_DATA},
  };
  for (const Case& c : cases) EXPECT_EQ(ImportFailure(c.blob), c.error) << c.what;
  EXPECT_EQ(ImportFailure(good, 0x2), NTE_BAD_FLAGS);

  HCRYPTKEY key = 0;
  EXPECT_EQ(FailureOf([&] { return CryptImportKey(provider_, nullptr, 12, 0, 0, &key); }), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(FailureOf([&] { return CryptImportKey(provider_, good.data(), kBlobBytes, 0, 0, nullptr); }),
            ERROR_INVALID_PARAMETER);
}

// Keys of other lengths checked against RFC 6229's 40-, 56-, 80- and
// 128-bit vectors (offsets 0 and 16).
TEST_F(KeyBlobTest, ImportTakesKeysOfFiveToSixteenBytesAndIgnoresTheReservedField) {
  struct Case {
    const char* key;
    const char* first32;
  };
  const Case cases[] = {
      {"0102030405", "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919"},
      {"01020304050607", "293f02d47f37c9b633f2af5285feb46be620f1390d19bd84e2e0fd752031afc1"},
      {"0102030405060708090a", "ede3b04643e586cc907dc2185170990203516ba78f413beb223aa5d4d2df6711"},
      {"0102030405060708090a0b0c0d0e0f10", "9ac7cc9a609d1ef7b2932899cde41b975248c4959014126a6e8a84f11d1a9e1c"},
  };
  for (const Case& c : cases) {
    Bytes blob = BlobCarrying(FromHex(c.key));
    blob[2] = 0x5A;
    const HCRYPTKEY imported = Import(provider_, blob);
    EXPECT_EQ(ToHex(Keystream(imported, 32)), c.first32) << c.key;
  }
}

TEST_F(KeyBlobTest, ImportCanNameItsUnwrappingPair) {
  const HCRYPTKEY sessionKey = NewSessionKey(provider_);
  const HCRYPTKEY signature = UserKey(provider_, AT_SIGNATURE);
  const Bytes blob = Export(sessionKey, signature);
  ASSERT_EQ(blob.size(), kBlobBytes);
  EXPECT_EQ(ImportFailure(blob), NTE_BAD_DATA) << "the exchange pair cannot unwrap it";
  HCRYPTKEY imported = 0;
  ASSERT_TRUE(CryptImportKey(provider_, blob.data(), kBlobBytes, signature, 0, &imported));
  EXPECT_EQ(Keystream(imported, 100), Keystream(sessionKey, 100));
  EXPECT_EQ(FailureOf([&] { return CryptImportKey(provider_, blob.data(), kBlobBytes, sessionKey, 0, &imported); }),
            NTE_BAD_KEY);
  EXPECT_EQ(FailureOf([&] { return CryptImportKey(provider_, blob.data(), kBlobBytes, provider_, 0, &imported); }),
            ERROR_INVALID_HANDLE);
}

TEST_F(KeyBlobTest, ImportedKeysAreExportableOnlyWhenAskedFor) {
  const Bytes blob = BlobCarrying(Bytes(16, 7));
  const HCRYPTKEY locked = Import(provider_, blob);
  DWORD length = 0;
  EXPECT_EQ(FailureOf([&] { return CryptExportKey(locked, exchange_, SIMPLEBLOB, 0, nullptr, &length); }),
            NTE_BAD_KEY_STATE);
  const HCRYPTKEY open = Import(provider_, blob, CRYPT_EXPORTABLE);
  EXPECT_EQ(UnwrapWithOpenssl(Export(open, exchange_)), Bytes(16, 7));
}

TEST_F(KeyBlobTest, ExportRefusesEachFlawWithWindowsError) {
  const HCRYPTKEY exportable = NewSessionKey(provider_);
  const HCRYPTKEY locked = NewSessionKey(provider_, 0);
  HCRYPTHASH hash = 0;
  ASSERT_TRUE(CryptCreateHash(provider_, CALG_MD5, 0, 0, &hash));
  DWORD length = 0;
  struct Case {
    const char* what;
    HCRYPTKEY key;
    HCRYPTKEY wrapping;
    DWORD blobType;
    DWORD flags;
    DWORD* length;
    DWORD error;
  };
  const Case cases[] = {
      {"PUBLICKEYBLOB", exportable, exchange_, 0x6, 0, &length, NTE_BAD_TYPE},
      {"PRIVATEKEYBLOB", exportable, exchange_, 0x7, 0, &length, NTE_BAD_TYPE},
      {"flags", exportable, exchange_, SIMPLEBLOB, 0x40, &length, NTE_BAD_FLAGS},
      {"no wrapping key", exportable, 0, SIMPLEBLOB, 0, &length, NTE_BAD_KEY},
      {"session key as wrapping key", exportable, locked, SIMPLEBLOB, 0, &length, NTE_BAD_KEY},
      {"hash as wrapping key", exportable, hash, SIMPLEBLOB, 0, &length, ERROR_INVALID_HANDLE},
      {"a pair as SIMPLEBLOB", exchange_, exchange_, SIMPLEBLOB, 0, &length, NTE_BAD_KEY},
      {"not exportable", locked, exchange_, SIMPLEBLOB, 0, &length, NTE_BAD_KEY_STATE},
      {"no length", exportable, exchange_, SIMPLEBLOB, 0, nullptr, ERROR_INVALID_PARAMETER},
      {"hash as key", hash, exchange_, SIMPLEBLOB, 0, &length, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] { return CryptExportKey(c.key, c.wrapping, c.blobType, c.flags, nullptr, c.length); }),
              c.error)
        << c.what;
  }
}

// Whatever arrives in a key header, import fails cleanly or gives a key.
TEST_F(KeyBlobTest, ImportSurvivesArbitraryInput) {
  std::mt19937 random(20240611);
  auto randomBytes = [&](std::size_t size) {
    Bytes bytes(size);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
  };
  const Bytes header = {0x01, 0x02, 0x00, 0x00, 0x01, 0x68, 0x00, 0x00, 0x00, 0xA4, 0x00, 0x00};
  for (int round = 0; round < 600; ++round) {
    Bytes blob;
    switch (round % 3) {
      case 0:  // anything at all
        blob = randomBytes(random() % 700);
        break;
      case 1:  // a valid header, a body of any length
        blob = header;
        for (auto byte : randomBytes(random() % 500)) blob.push_back(byte);
        break;
      default:  // a valid header, a body of the right length
        blob = header;
        for (auto byte : randomBytes(kBlobBytes - 12)) blob.push_back(byte);
        break;
    }
    HCRYPTKEY key = 0;
    if (CryptImportKey(provider_, blob.data(), static_cast<DWORD>(blob.size()), 0, 0, &key)) {
      EXPECT_EQ(Keystream(key, 16).size(), 16u);
      CryptDestroyKey(key);
    } else {
      EXPECT_NE(GetLastError(), 0u);
    }
  }
}

}  // namespace
}  // namespace cipherdesk::cryptoapi::test
