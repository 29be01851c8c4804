// Wrapping for someone else: a recipient's public key, brought in as the
// platform's PUBLICKEYBLOB, wraps a session key that the recipient's private
// key (with the openssl tool) unwraps; for a run with a recipient the
// procedures' contexts answer for the exchange key with it, the key
// container setup's never.

#include "platform/cryptoapi/recipient_key.h"

#include <string>

#include "platform/keys/rsa_public_key.h"
#include "tests/platform/cryptoapi/provider_test_support.h"

namespace cipherdesk::cryptoapi::test {
namespace {

class RecipientKeyTest : public ProviderTest {
 protected:
  void TearDown() override { SetRecipient(std::nullopt); }

  // The public half of the cached exchange pair of another user.
  static RsaPublicKey Recipient() {
    const std::optional<RsaPublicKey> key =
        RsaPublicKey::FromDer(CachedPair(testing::KeyKind::Exchange, 1).PublicKeyDer());
    EXPECT_TRUE(key.has_value());
    return *key;
  }

  // The session key in a blob, unwrapped by the openssl tool with `pem`.
  Bytes UnwrapWithOpenssl(const Bytes& blob, const std::filesystem::path& pem) {
    const auto wrapped = home_.Root() / "wrapped.bin";
    const auto key = home_.Root() / "key.bin";
    testing::WriteFile(wrapped, std::string(blob.rbegin(), blob.rend() - 12));
    if (!Shell("openssl pkeyutl -decrypt -pkeyopt rsa_padding_mode:pkcs1 -inkey '" + pem.string() + "' -in '" +
               wrapped.string() + "' -out '" + key.string() + "' 2>/dev/null")) {
      return {};
    }
    return ToBytes(testing::ReadFile(key));
  }
};

// The platform's own PUBLICKEYBLOB reads as the key its PEM holds, and is
// written back byte for byte.
TEST_F(RecipientKeyTest, ThePlatformsPublicKeyBlobReadsAndWritesAsThePlatformHasIt) {
  const std::filesystem::path platform = testing::VectorsDir() / "legacy-platform";
  const std::string blob = testing::ReadFile(platform / "exchange.pubblob");
  const std::optional<RsaPublicKey> fromBlob = RsaPublicKey::FromPublicKeyBlob(ToBytes(blob));
  const std::optional<RsaPublicKey> fromPem = RsaPublicKey::FromPem(testing::ReadFile(platform / "exchange.pub.pem"));
  ASSERT_TRUE(fromBlob && fromPem);
  EXPECT_EQ(fromBlob->Bits(), 512U);
  EXPECT_EQ(fromBlob->Fingerprint(), fromPem->Fingerprint());
  EXPECT_EQ(fromBlob->ToPublicKeyBlob(), ToBytes(blob));
  // Cut, padded or private: not a PUBLICKEYBLOB.
  EXPECT_FALSE(RsaPublicKey::FromPublicKeyBlob(ToBytes(blob.substr(0, blob.size() - 1))));
  EXPECT_FALSE(RsaPublicKey::FromPublicKeyBlob(ToBytes(blob + '\0')));
  EXPECT_FALSE(RsaPublicKey::FromPublicKeyBlob(ToBytes(testing::ReadFile(platform / "exchange.privblob"))));
}

TEST_F(RecipientKeyTest, AnImportedPublicKeyBlobWrapsForItsPrivateKeyOnly) {
  const HCRYPTPROV provider = Acquire();
  const Bytes publicBlob = Recipient().ToPublicKeyBlob();
  HCRYPTKEY recipient = 0;
  ASSERT_TRUE(CryptImportKey(provider, publicBlob.data(), static_cast<DWORD>(publicBlob.size()), 0, 0, &recipient));
  const HCRYPTKEY sessionKey = NewSessionKey(provider);
  const HCRYPTKEY own = UserKey(provider, AT_KEYEXCHANGE);
  const Bytes forRecipient = Export(sessionKey, recipient);
  const Bytes forSelf = Export(sessionKey, own);
  ASSERT_EQ(forRecipient.size(), 12U + Recipient().ModulusBytes());
  EXPECT_EQ(ToHex({forRecipient.data(), 12}), "010200000168000000a40000");
  // The same session key in both, each opened only by its own private key.
  const Bytes key = UnwrapWithOpenssl(forRecipient, testing::CachedPairPem(testing::KeyKind::Exchange, 1));
  ASSERT_EQ(key.size(), 16U);
  EXPECT_EQ(UnwrapWithOpenssl(forSelf, ContainerFolder() / "exchange.pem"), key);
  EXPECT_TRUE(UnwrapWithOpenssl(forRecipient, ContainerFolder() / "exchange.pem").empty());
  // Our own import does not open what was wrapped for someone else.
  HCRYPTKEY unwrapped = 0;
  EXPECT_EQ(FailureOf([&] {
              return CryptImportKey(provider, forRecipient.data(), static_cast<DWORD>(forRecipient.size()), 0, 0,
                                    &unwrapped);
            }),
            NTE_BAD_DATA);
  EXPECT_TRUE(CryptDestroyKey(recipient));
  CryptDestroyKey(sessionKey);
  CryptDestroyKey(own);
  CryptReleaseContext(provider, 0);
}

// Whatever a key was made for, the provider wraps nothing under one that is
// too short or has numbers no real key has: an exponent of 1 would send the
// session key in the clear.
TEST_F(RecipientKeyTest, AKeyUnfitToWrapUnderWrapsNothingAndBadBlobsAreRefused) {
  const HCRYPTPROV provider = Acquire();
  const HCRYPTKEY sessionKey = NewSessionKey(provider);
  const Bytes good = Recipient().ToPublicKeyBlob();
  // RSAPUBKEY's exponent at 16, the modulus from 20, little-endian.
  const auto withExponent = [&](std::uint8_t exponent) {
    Bytes b = good;
    b[16] = exponent;
    b[17] = b[18] = b[19] = 0;
    return b;
  };
  Bytes evenModulus = good;
  evenModulus[20] &= 0xFE;
  const struct {
    const char* what;
    Bytes blob;
  } unfit[] = {
      {"512 bits", ToBytes(testing::ReadFile(testing::VectorsDir() / "legacy-platform" / "exchange.pubblob"))},
      {"exponent 1", withExponent(1)},
      {"exponent 3", withExponent(3)},
      {"even exponent", withExponent(4)},
      {"even modulus", evenModulus},
  };
  for (const auto& c : unfit) {
    HCRYPTKEY recipient = 0;
    ASSERT_TRUE(CryptImportKey(provider, c.blob.data(), static_cast<DWORD>(c.blob.size()), 0, 0, &recipient)) << c.what;
    DWORD length = 0;
    EXPECT_EQ(FailureOf([&] { return CryptExportKey(sessionKey, recipient, SIMPLEBLOB, 0, nullptr, &length); }),
              NTE_BAD_KEY)
        << c.what;
    CryptDestroyKey(recipient);
  }

  const struct {
    const char* what;
    Bytes blob;
    DWORD error;
  } cases[] = {
      {"header only", Bytes(good.begin(), good.begin() + 7), NTE_BAD_LEN},
      {"version 3",
       [&] {
         Bytes b = good;
         b[1] = 3;
         return b;
       }(),
       NTE_BAD_VER},
      {"a signature key",
       [&] {
         Bytes b = good;
         b[5] = 0x24;
         return b;
       }(),
       NTE_BAD_ALGID},
      {"cut", Bytes(good.begin(), good.end() - 1), NTE_BAD_DATA},
      {"not RSA1",
       [&] {
         Bytes b = good;
         b[8] = 'X';
         return b;
       }(),
       NTE_BAD_DATA},
  };
  for (const auto& c : cases) {
    HCRYPTKEY key = 0;
    EXPECT_EQ(FailureOf([&] {
                return CryptImportKey(provider, c.blob.data(), static_cast<DWORD>(c.blob.size()), 0, 0, &key);
              }),
              c.error)
        << c.what;
  }
  CryptDestroyKey(sessionKey);
  CryptReleaseContext(provider, 0);
}

// With a recipient for the run, a context that names no provider answers
// for the exchange key with the recipient's; one that names ours (the key
// container setup's) still has the user's own pair.
TEST_F(RecipientKeyTest, TheRunsRecipientStandsForTheExchangeKeyOfUnnamedContextsOnly) {
  SetRecipient(Recipient());
  HCRYPTPROV unnamed = 0;
  HCRYPTPROV named = 0;
  ASSERT_TRUE(CryptAcquireContextA(&unnamed, kContainer, nullptr, PROV_RSA_FULL, 0));
  ASSERT_TRUE(CryptAcquireContextA(&named, kContainer, MS_DEF_PROV_A, PROV_RSA_FULL, 0));
  const HCRYPTKEY sessionKey = NewSessionKey(unnamed);
  const HCRYPTKEY recipient = UserKey(unnamed, AT_KEYEXCHANGE);
  const HCRYPTKEY own = UserKey(named, AT_KEYEXCHANGE);
  const Bytes key =
      UnwrapWithOpenssl(Export(sessionKey, recipient), testing::CachedPairPem(testing::KeyKind::Exchange, 1));
  EXPECT_EQ(key.size(), 16U);
  EXPECT_EQ(UnwrapWithOpenssl(Export(sessionKey, own), ContainerFolder() / "exchange.pem"), key);
  // The signature pair is the user's own either way.
  const HCRYPTKEY signature = UserKey(unnamed, AT_SIGNATURE);
  EXPECT_NE(signature, 0U);
  for (const HCRYPTKEY k : {sessionKey, recipient, own, signature}) CryptDestroyKey(k);
  CryptReleaseContext(unnamed, 0);
  CryptReleaseContext(named, 0);

  SetRecipient(std::nullopt);
  const HCRYPTPROV after = Acquire();
  const HCRYPTKEY again = NewSessionKey(after);
  const HCRYPTKEY exchange = UserKey(after, AT_KEYEXCHANGE);
  EXPECT_EQ(UnwrapWithOpenssl(Export(again, exchange), ContainerFolder() / "exchange.pem").size(), 16U);
  CryptDestroyKey(again);
  CryptDestroyKey(exchange);
  CryptReleaseContext(after, 0);
}

}  // namespace
}  // namespace cipherdesk::cryptoapi::test
