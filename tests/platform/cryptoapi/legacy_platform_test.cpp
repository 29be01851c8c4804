// The platform's own data, as its CryptoAPI wrote it (tests/vectors/
// legacy-platform): password data under the platform's default and Base
// providers, its key-header data opened by its exchange key kept as a
// decrypt-only key, and the keystream restarted at every final-flagged
// chunk. Every expectation comes from the platform's files or from the
// openssl command, never from the provider itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "platform/cryptoapi/blob_unwrapping.h"
#include "platform/cryptoapi/provider_names.h"
#include "platform/cryptoapi/restarting_rc4.h"
#include "platform/keys/key_store.h"
#include "tests/platform/cryptoapi/provider_test_support.h"

namespace cipherdesk::cryptoapi::test {
namespace {

constexpr std::size_t kChunk = 1000;
constexpr const char* kPassword = "secret";

std::filesystem::path Legacy(const char* name) { return testing::VectorsDir() / "legacy-platform" / name; }

Bytes ReadVector(const char* name) { return ToBytes(testing::ReadFile(Legacy(name))); }

// The platform's 512-bit exchange pair, as openssl converted it.
RsaKeyPair PlatformExchangeKey() {
  auto key =
      RsaKeyPair::FromPem(testing::ReadFile(Legacy("exchange.pkcs8.pem")), nullptr, RsaKeyPair::kMinDecryptOnlyBits);
  if (!key) throw std::runtime_error("the platform's exchange key is unreadable");
  return *key;
}

// `data` enciphered as the platform does it, computed from openssl's RC4
// keystream alone: every 1000-byte chunk with the same first 1000 bytes.
Bytes RestartedPerChunk(std::span<const std::uint8_t> rc4Key, const Bytes& data, const std::filesystem::path& work) {
  const Bytes stream = OpensslRc4Keystream(rc4Key, kChunk, work);
  Bytes out = data;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] ^= stream[i % kChunk];
  return out;
}

// Runs `data` through the handle in the procedures' 1000-byte final calls.
Bytes InChunks(HCRYPTKEY key, Bytes data, bool encrypt) {
  for (std::size_t at = 0; at < data.size(); at += kChunk) {
    DWORD n = static_cast<DWORD>(std::min(kChunk, data.size() - at));
    const BOOL ok = encrypt ? CryptEncrypt(key, 0, TRUE, 0, data.data() + at, &n, kChunk)
                            : CryptDecrypt(key, 0, TRUE, 0, data.data() + at, &n);
    EXPECT_TRUE(ok) << std::hex << GetLastError();
  }
  return data;
}

class LegacyPlatformTest : public ProviderTest {
 protected:
  // A context of the provider named `provider` (null: ours).
  HCRYPTPROV AcquireAs(const char* provider) {
    HCRYPTPROV context = 0;
    if (!CryptAcquireContextA(&context, kContainer, provider, PROV_RSA_FULL, 0)) {
      ADD_FAILURE() << "CryptAcquireContextA failed: " << std::hex << GetLastError();
    }
    return context;
  }

  HCRYPTKEY DerivedKey(HCRYPTPROV provider, const char* password) {
    HCRYPTHASH hash = 0;
    HCRYPTKEY key = 0;
    EXPECT_TRUE(CryptCreateHash(provider, CALG_MD5, 0, 0, &hash));
    EXPECT_TRUE(CryptHashData(hash, reinterpret_cast<const BYTE*>(password), std::strlen(password), 0));
    EXPECT_TRUE(CryptDeriveKey(provider, CALG_RC4, hash, 0, &key)) << std::hex << GetLastError();
    CryptDestroyHash(hash);
    return key;
  }

  ContainerLocation Location() const { return {home_.DataHome().string(), kContainer}; }
};

TEST_F(LegacyPlatformTest, PasswordDataReadsAndWritesByteForByteAsThePlatforms) {
  const Bytes plain = ReadVector("plain.bin");
  const struct {
    const char* provider;
    const char* file;
  } cases[] = {{kPlatformDefaultProvider, "pw_default.bin"}, {kPlatformBaseProvider, "pw_base.bin"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes platform = ReadVector(c.file);
    const HCRYPTPROV provider = AcquireAs(c.provider);
    const HCRYPTKEY decrypting = DerivedKey(provider, kPassword);
    EXPECT_EQ(InChunks(decrypting, platform, false), plain);
    const HCRYPTKEY encrypting = DerivedKey(provider, kPassword);
    EXPECT_EQ(InChunks(encrypting, plain, true), platform);
    CryptDestroyKey(decrypting);
    CryptDestroyKey(encrypting);
    CryptReleaseContext(provider, 0);
  }
}

// Our own provider runs one keystream on: the platform's data comes out
// right for the first chunk only.
TEST_F(LegacyPlatformTest, OurOwnRulesReadOnlyTheFirstChunkOfThePlatformsData) {
  const Bytes plain = ReadVector("plain.bin");
  const HCRYPTPROV provider = AcquireAs(nullptr);
  const Bytes read = InChunks(DerivedKey(provider, kPassword), ReadVector("pw_default.bin"), false);
  EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + kChunk, read.begin()));
  EXPECT_FALSE(std::equal(plain.begin() + kChunk, plain.end(), read.begin() + kChunk));
  CryptReleaseContext(provider, 0);
}

TEST_F(LegacyPlatformTest, EveryChunkStartsTheKeystreamAgainAtEveryBoundary) {
  const Bytes digest = FromHex("5ebe2294ecd0e0f08eab7690d2a6ee69");  // MD5("secret")
  Bytes baseKey(digest.begin(), digest.begin() + 5);
  baseKey.resize(16, 0);  // the Base provider's 11 zero salt bytes
  const struct {
    const char* provider;
    Bytes rc4Key;
  } providers[] = {{kPlatformDefaultProvider, digest}, {kPlatformBaseProvider, baseKey}};
  for (const auto& p : providers) {
    for (const std::size_t size : {std::size_t{1}, std::size_t{999}, std::size_t{1000}, std::size_t{1001},
                                   std::size_t{2000}, std::size_t{2001}}) {
      SCOPED_TRACE(std::to_string(size) + " bytes, key " + ToHex(p.rc4Key));
      Bytes data(size);
      for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 % 251);
      const HCRYPTPROV provider = AcquireAs(p.provider);
      const Bytes ciphertext = InChunks(DerivedKey(provider, kPassword), data, true);
      EXPECT_EQ(ciphertext, RestartedPerChunk(p.rc4Key, data, home_.Root()));
      EXPECT_EQ(InChunks(DerivedKey(provider, kPassword), ciphertext, false), data);
      CryptReleaseContext(provider, 0);
    }
  }
}

TEST_F(LegacyPlatformTest, OnlyAFinalCallRestartsTheKeystream) {
  const Bytes key = FromHex("5ebe2294ecd0e0f08eab7690d2a6ee69");
  const Bytes stream = OpensslRc4Keystream(key, 300, home_.Root());
  const HCRYPTPROV provider = AcquireAs(kPlatformDefaultProvider);
  const HCRYPTKEY derived = DerivedKey(provider, kPassword);
  Bytes piece(100, 0);
  DWORD n = 100;
  ASSERT_TRUE(CryptEncrypt(derived, 0, FALSE, 0, piece.data(), &n, 100));
  EXPECT_EQ(piece, Bytes(stream.begin(), stream.begin() + 100));
  piece.assign(100, 0);
  ASSERT_TRUE(CryptEncrypt(derived, 0, TRUE, 0, piece.data(), &n, 100));
  EXPECT_EQ(piece, Bytes(stream.begin() + 100, stream.begin() + 200)) << "a call that is not final runs on";
  piece.assign(100, 0);
  ASSERT_TRUE(CryptEncrypt(derived, 0, TRUE, 0, piece.data(), &n, 100));
  EXPECT_EQ(piece, Bytes(stream.begin(), stream.begin() + 100)) << "after a final call the keystream starts again";
  CryptReleaseContext(provider, 0);
}

struct Call {
  std::size_t bytes;
  bool final;
};

// `data` through the handle in calls of `pattern` (cycled, the last one cut
// to what is left), encrypting and decrypting by turns.
Bytes InCalls(HCRYPTKEY key, Bytes data, std::span<const Call> pattern) {
  for (std::size_t at = 0, i = 0; at < data.size(); ++i) {
    const Call& call = pattern[i % pattern.size()];
    DWORD n = static_cast<DWORD>(std::min(call.bytes, data.size() - at));
    const BOOL ok = i % 2 == 0 ? CryptEncrypt(key, 0, call.final, 0, data.data() + at, &n, n)
                               : CryptDecrypt(key, 0, call.final, 0, data.data() + at, &n);
    EXPECT_TRUE(ok) << "call " << i << ": " << std::hex << GetLastError();
    at += n;
  }
  return data;
}

// The same by the rule alone over openssl's keystream: every call goes on
// from where the last one stopped, or from byte 0 after a final one.
Bytes ByTheRule(Bytes data, std::span<const Call> pattern, const Bytes& keystream) {
  std::size_t position = 0;
  for (std::size_t at = 0, i = 0; at < data.size(); ++i) {
    const Call& call = pattern[i % pattern.size()];
    const std::size_t n = std::min(call.bytes, data.size() - at);
    for (std::size_t j = 0; j < n; ++j) data[at + j] ^= keystream.at(position + j);
    position = call.final ? 0 : position + n;
    at += n;
  }
  return data;
}

// Calls of every length and flag, over a few megabytes of random data: the
// keystream made once and XORed in must give what RC4 restarted after every
// final call gives, also where a call or a run of calls reaches past the
// longest keystream kept.
TEST_F(LegacyPlatformTest, CallsOfEveryLengthAndFlagFollowTheRestartRule) {
  constexpr std::size_t kPad = RestartingRc4::kMaxPadBytes;
  const struct {
    const char* name;
    std::vector<Call> pattern;
  } cases[] = {
      {"1000-byte final calls, the last one short", {{kChunk, true}}},
      {"calls that are not final in between", {{1, false}, {299, false}, {700, true}, {17, true}, {983, false}}},
      {"zero-length calls", {{0, true}, {500, false}, {0, false}, {500, true}, {0, true}, {0, false}}},
      {"a call longer than the pad", {{kChunk, true}, {kPad + 4321, true}, {kChunk, true}, {3 * kPad, true}}},
      {"runs of calls past the pad, then back at the start",
       {{50'000, false}, {50'000, false}, {kChunk, true}, {kPad + 1, true}, {kPad - 1, false}, {7, true}}},
  };
  const Bytes rc4Key = FromHex("5ebe2294ecd0e0f08eab7690d2a6ee69");  // MD5("secret")
  const Bytes keystream = OpensslRc4Keystream(rc4Key, 3 * kPad, home_.Root());
  Bytes data(3'000'617);
  std::mt19937 random(20240933);
  for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
  const HCRYPTPROV provider = AcquireAs(kPlatformDefaultProvider);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HCRYPTKEY key = DerivedKey(provider, kPassword);
    const Bytes got = InCalls(key, data, c.pattern);
    const Bytes expected = ByTheRule(data, c.pattern, keystream);
    const auto wrong = std::mismatch(got.begin(), got.end(), expected.begin());
    EXPECT_EQ(static_cast<std::size_t>(wrong.first - got.begin()), data.size()) << "the first byte that differs";
    CryptDestroyKey(key);
  }
  CryptReleaseContext(provider, 0);
}

// Keys of different passwords, used by turns, each keep their own keystream.
TEST_F(LegacyPlatformTest, EveryKeyKeepsItsOwnKeystream) {
  const struct {
    const char* password;
    Bytes rc4Key;
  } keys[] = {{kPassword, FromHex("5ebe2294ecd0e0f08eab7690d2a6ee69")},
              {"password", FromHex("5f4dcc3b5aa765d61d8327deb882cf99")}};  // their MD5
  const HCRYPTPROV provider = AcquireAs(kPlatformDefaultProvider);
  const HCRYPTKEY handles[] = {DerivedKey(provider, keys[0].password), DerivedKey(provider, keys[1].password)};
  const Bytes streams[] = {OpensslRc4Keystream(keys[0].rc4Key, kChunk, home_.Root()),
                           OpensslRc4Keystream(keys[1].rc4Key, kChunk, home_.Root())};
  for (int round = 0; round < 6; ++round) {
    const int k = round % 2;
    EXPECT_EQ(Keystream(handles[k], kChunk), streams[k]) << "round " << round;
  }
  for (const HCRYPTKEY handle : handles) CryptDestroyKey(handle);
  CryptReleaseContext(provider, 0);
}

// What the platform's providers generate: 40 bits (Base, with 11 zero salt
// bytes the blob does not carry) or 128 bits.
TEST_F(LegacyPlatformTest, GeneratedSessionKeysHaveThePlatformsLengthAndSalt) {
  const struct {
    const char* provider;
    std::size_t keyBytes;
  } cases[] = {{kPlatformBaseProvider, 5}, {kPlatformDefaultProvider, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyBytes);
    const HCRYPTPROV provider = AcquireAs(c.provider);
    const HCRYPTKEY session = NewSessionKey(provider);
    const Bytes blob = Export(session, UserKey(provider, AT_KEYEXCHANGE));
    const auto wrapped = home_.Root() / "wrapped.bin";
    const auto unwrapped = home_.Root() / "key.bin";
    testing::WriteFile(wrapped, std::string(blob.rbegin(), blob.rend() - 12));
    ASSERT_TRUE(Shell("openssl pkeyutl -decrypt -pkeyopt rsa_padding_mode:pkcs1 -inkey '" +
                      (ContainerFolder() / "exchange.pem").string() + "' -in '" + wrapped.string() + "' -out '" +
                      unwrapped.string() + "'"));
    Bytes rc4Key = ToBytes(testing::ReadFile(unwrapped));
    ASSERT_EQ(rc4Key.size(), c.keyBytes);
    rc4Key.resize(16, 0);
    const Bytes data(2001, 0x5A);
    EXPECT_EQ(InChunks(session, data, true), RestartedPerChunk(rc4Key, data, home_.Root()));
    CryptReleaseContext(provider, 0);
  }
}

TEST_F(LegacyPlatformTest, ThePlatformsKeyHeaderOpensWithItsKeyKeptAsDecryptOnly) {
  const Bytes file = ReadVector("kh_default.bin");
  ASSERT_EQ(ToHex({file.data(), 4}), "4c000000");
  const Bytes blob(file.begin() + 4, file.begin() + 4 + 76);
  const Bytes ciphertext(file.begin() + 80, file.end());
  const HCRYPTPROV provider = Acquire();
  HCRYPTKEY key = 0;
  EXPECT_EQ(FailureOf([&] { return CryptImportKey(provider, blob.data(), 76, 0, 0, &key); }), NTE_BAD_LEN)
      << "no key of the container is 512 bits yet";

  ASSERT_EQ(AddDecryptOnlyKey(Location(), PlatformExchangeKey()), 0u);
  const HCRYPTKEY session = Import(provider, blob);
  EXPECT_EQ(InChunks(session, ciphertext, false), ReadVector("plain.bin"));

  // The same by openssl alone: unwrap the reversed blob body, then RC4
  // restarted at every chunk.
  const auto wrapped = home_.Root() / "wrapped.bin";
  const auto unwrapped = home_.Root() / "key.bin";
  testing::WriteFile(wrapped, std::string(blob.rbegin(), blob.rend() - 12));
  ASSERT_TRUE(Shell("openssl pkeyutl -decrypt -pkeyopt rsa_padding_mode:pkcs1 -inkey '" +
                    Legacy("exchange.pkcs8.pem").string() + "' -in '" + wrapped.string() + "' -out '" +
                    unwrapped.string() + "'"));
  EXPECT_EQ(RestartedPerChunk(ToBytes(testing::ReadFile(unwrapped)), ciphertext, home_.Root()),
            ReadVector("plain.bin"));
  CryptReleaseContext(provider, 0);
}

TEST_F(LegacyPlatformTest, ADecryptOnlyKeyUnwrapsThePlatformsKeyLengthsOnlyAndNeverWraps) {
  const RsaKeyPair platform = PlatformExchangeKey();
  ASSERT_EQ(AddDecryptOnlyKey(Location(), platform), 0u);
  const HCRYPTPROV provider = Acquire();
  // The container's own exchange pair stays what wraps new keys.
  const Bytes exported = Export(NewSessionKey(provider), UserKey(provider, AT_KEYEXCHANGE));
  EXPECT_EQ(exported.size(), 12u + 384u);

  const Bytes fortyBits = FromHex("0102030405");
  Bytes salted = fortyBits;
  salted.resize(16, 0);
  const HCRYPTKEY base = Import(provider, SimpleBlobAround(WrapKey(platform, fortyBits)));
  EXPECT_EQ(InChunks(base, Bytes(1500, 0), true), RestartedPerChunk(salted, Bytes(1500, 0), home_.Root()));
  for (const std::size_t length : {std::size_t{8}, std::size_t{15}}) {
    SCOPED_TRACE(length);
    const Bytes blob = SimpleBlobAround(WrapKey(platform, Bytes(length, 0x11)));
    HCRYPTKEY key = 0;
    EXPECT_EQ(FailureOf([&] { return CryptImportKey(provider, blob.data(), 76, 0, 0, &key); }), NTE_BAD_DATA);
  }
  CryptReleaseContext(provider, 0);
}

// A key unwrapped by the container's own pair keeps our rules, whatever the
// run chose for the contexts that name no provider.
TEST_F(LegacyPlatformTest, KeysUnwrappedByTheOwnPairRunOnUnderEveryChoice) {
  const Bytes key = FromHex("000102030405060708090a0b0c0d0e0f");
  const Bytes stream = OpensslRc4Keystream(key, 2000, home_.Root());
  const HCRYPTPROV provider = AcquireAs(kPlatformDefaultProvider);
  const HCRYPTKEY session = Import(provider, SimpleBlobAround(WrapKey(CachedPair(testing::KeyKind::Exchange), key)));
  EXPECT_EQ(InChunks(session, Bytes(2000, 0), true), stream);
  CryptReleaseContext(provider, 0);
}

// A context told its rules by its caller (PP_KEYSTREAM_RULES) reads and
// writes as the platform or as we do, whatever the switch for contexts
// that name no provider says, and imports a key header's key with the
// keystream the caller knows it was written under.
TEST_F(LegacyPlatformTest, RulesSetOnAContextOverrideTheProvidersChoice) {
  const Bytes plain = ReadVector("plain.bin");
  const auto withRules = [&](Rc4KeyRules made, ImportedKeystream imported) {
    const HCRYPTPROV provider = AcquireAs(kPlatformBaseProvider);  // what the rules set aside
    const KeystreamRules rules{made, imported};
    EXPECT_TRUE(CryptSetProvParam(provider, PP_KEYSTREAM_RULES, reinterpret_cast<const BYTE*>(&rules), 0));
    return provider;
  };
  HCRYPTPROV provider = withRules(kPlatformDefaultRc4Rules, ImportedKeystream::kAsUnwrapped);
  EXPECT_EQ(InChunks(DerivedKey(provider, kPassword), ReadVector("pw_default.bin"), false), plain);
  CryptReleaseContext(provider, 0);

  ASSERT_EQ(AddDecryptOnlyKey(Location(), PlatformExchangeKey()), 0u);
  const Bytes file = ReadVector("kh_default.bin");
  const Bytes blob(file.begin() + 4, file.begin() + 80);
  const Bytes ciphertext(file.begin() + 80, file.end());
  for (const ImportedKeystream imported : {ImportedKeystream::kAsUnwrapped, ImportedKeystream::kRestarted}) {
    provider = withRules(kOwnRc4Rules, imported);
    EXPECT_EQ(InChunks(Import(provider, blob), ciphertext, false), plain);
    CryptReleaseContext(provider, 0);
  }
  provider = withRules(kOwnRc4Rules, ImportedKeystream::kContinuous);
  const Bytes continuous = InChunks(Import(provider, blob), ciphertext, false);
  EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + kChunk, continuous.begin()));
  EXPECT_FALSE(std::equal(plain.begin() + kChunk, plain.end(), continuous.begin() + kChunk));

  const KeystreamRules tooLong{{16, 11, true}, ImportedKeystream::kAsUnwrapped};
  EXPECT_EQ(FailureOf([&] {
              return CryptSetProvParam(provider, PP_KEYSTREAM_RULES, reinterpret_cast<const BYTE*>(&tooLong), 0);
            }),
            NTE_BAD_DATA);
  EXPECT_EQ(FailureOf([&] { return CryptSetProvParam(provider, PP_CONTAINER, nullptr, 0); }), NTE_BAD_TYPE);
  CryptReleaseContext(provider, 0);
}

TEST_F(LegacyPlatformTest, TellsWhetherTheContainerHoldsAKeyForABlob) {
  EXPECT_TRUE(HoldsKeyForBlob(Location(), 12 + 384));
  EXPECT_FALSE(HoldsKeyForBlob(Location(), 76));
  ASSERT_EQ(AddDecryptOnlyKey(Location(), PlatformExchangeKey()), 0u);
  EXPECT_TRUE(HoldsKeyForBlob(Location(), 76));
  EXPECT_EQ(WrappingKeyBits(76), 512u);
}

}  // namespace
}  // namespace cipherdesk::cryptoapi::test
