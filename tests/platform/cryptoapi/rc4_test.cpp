// RC4 against RFC 6229, inside the layer (the running stream and the one
// that starts again after every final call) and through the provider's key
// handles, and the keystream's course over many calls.

#include <map>
#include <utility>
#include <vector>

#include "platform/cryptoapi/rc4_stream.h"
#include "platform/cryptoapi/restarting_rc4.h"
#include "tests/platform/cryptoapi/provider_test_support.h"

namespace cipherdesk::cryptoapi::test {
namespace {

constexpr std::size_t kLastOffset = 4096;
constexpr std::size_t kStreamBytes = kLastOffset + 16;

// RFC 6229 section 2: for each key, in the file's order, the 16 keystream
// bytes at each offset. A list, not a map keyed by the key bytes: GCC 12 at
// -O3 reports a false -Wstringop-overread in std::vector's comparison.
using Rfc6229 = std::vector<std::pair<Bytes, std::map<std::size_t, Bytes>>>;

Rfc6229 LoadRfc6229() {
  Rfc6229 vectors;
  for (const auto& row : testing::ReadTsv(testing::VectorsDir() / "rc4_rfc6229.tsv")) {
    const Bytes key = FromHex(row.at(0));
    if (vectors.empty() || vectors.back().first != key) vectors.emplace_back(key, std::map<std::size_t, Bytes>{});
    vectors.back().second[std::stoul(row.at(2))] = FromHex(row.at(3));
  }
  return vectors;
}

void ExpectMatchesRfc6229(const Bytes& stream, const std::map<std::size_t, Bytes>& expected, const Bytes& key) {
  for (const auto& [offset, bytes] : expected) {
    ASSERT_LE(offset + 16, stream.size());
    EXPECT_EQ(ToHex({stream.data() + offset, 16}), ToHex(bytes)) << "key " << ToHex(key) << " offset " << offset;
  }
}

TEST(Rc4Stream, GivesRfc6229KeystreamsForEveryKeyLength) {
  const Rfc6229 vectors = LoadRfc6229();
  ASSERT_EQ(vectors.size(), 14u);  // 40 to 256 bits, two keys each
  for (const auto& [key, expected] : vectors) {
    auto stream = Rc4Stream::Create(key);
    ASSERT_TRUE(stream) << ToHex(key);
    Bytes data(kStreamBytes, 0);
    ASSERT_TRUE(stream->Apply(data));
    ExpectMatchesRfc6229(data, expected, key);
  }
}

TEST(Rc4Stream, RefusesKeysOutsideRc4sRange) {
  EXPECT_FALSE(Rc4Stream::Create({}));
  EXPECT_FALSE(Rc4Stream::Create(Bytes(257, 1)));
  EXPECT_FALSE(RestartingRc4::Create({}));
  EXPECT_FALSE(RestartingRc4::Create(Bytes(257, 1)));
}

// kStreamBytes of keystream in calls of `sizes` (cycled), each not final but
// the last.
Bytes InPieces(RestartingRc4& stream, std::span<const std::size_t> sizes) {
  Bytes out;
  for (std::size_t i = 0; out.size() < kStreamBytes; ++i) {
    Bytes piece(std::min(sizes[i % sizes.size()], kStreamBytes - out.size()), 0);
    EXPECT_TRUE(stream.Apply(piece, out.size() + piece.size() == kStreamBytes));
    out.insert(out.end(), piece.begin(), piece.end());
  }
  return out;
}

// The first time RC4 makes the bytes, later they come from the pad: in one
// call or in pieces that go on from one another, the RFC's keystream comes
// out again after every final call, for every key length.
TEST(RestartingRc4, GivesRfc6229KeystreamsAgainAfterEveryFinalCall) {
  static constexpr std::size_t kPieces[] = {1, 15, 16, 17, 240, 0, 1000, 7, 999, 33};
  for (const auto& [key, expected] : LoadRfc6229()) {
    auto stream = RestartingRc4::Create(key);
    ASSERT_TRUE(stream) << ToHex(key);
    Bytes first(16, 0);
    ASSERT_TRUE(stream->Apply(first, true));
    EXPECT_EQ(ToHex(first), ToHex(expected.at(0))) << "key " << ToHex(key);
    ExpectMatchesRfc6229(InPieces(*stream, kPieces), expected, key);  // the pad grows piece by piece
    Bytes whole(kStreamBytes, 0);
    ASSERT_TRUE(stream->Apply(whole, true));
    ExpectMatchesRfc6229(whole, expected, key);
    ExpectMatchesRfc6229(InPieces(*stream, kPieces), expected, key);
  }
}

class ProviderRc4Test : public ProviderTest {
 protected:
  void SetUp() override {
    ProviderTest::SetUp();
    provider_ = Acquire();
    exchange_ = CachedPair(testing::KeyKind::Exchange);
  }
  void TearDown() override { CryptReleaseContext(provider_, 0); }

  // A key handle for `key`, brought in as a SIMPLEBLOB built here.
  HCRYPTKEY KeyHandleFor(const Bytes& key) { return Import(provider_, SimpleBlobAround(WrapKey(*exchange_, key))); }

  [[nodiscard]] static Rfc6229 Rfc6229128BitKeys() {
    Rfc6229 keys;
    for (auto& [key, expected] : LoadRfc6229()) {
      if (key.size() == 16) keys.emplace_back(key, expected);
    }
    return keys;
  }

  HCRYPTPROV provider_ = 0;
  std::optional<RsaKeyPair> exchange_;
};

TEST_F(ProviderRc4Test, ImportedKeysGiveRfc6229Keystreams) {
  const auto keys = Rfc6229128BitKeys();
  ASSERT_EQ(keys.size(), 2u);
  for (const auto& [key, expected] : keys) {
    const HCRYPTKEY handle = KeyHandleFor(key);
    ExpectMatchesRfc6229(Keystream(handle, kStreamBytes), expected, key);
    CryptDestroyKey(handle);
  }
}

// Our own keys restart nothing after a final call: a file's chunks are
// enciphered with consecutive stretches of one keystream. (Keys under the
// platform's rules do restart: legacy_platform_test.cpp.)
TEST_F(ProviderRc4Test, KeystreamRunsOnAcrossFinalCalls) {
  for (const auto& [key, expected] : Rfc6229128BitKeys()) {
    const HCRYPTKEY handle = KeyHandleFor(key);
    Bytes stream;
    const std::size_t pieceSizes[] = {1, 15, 16, 17, 240, 0, 1000, 7, 999, 33};
    for (std::size_t i = 0; stream.size() < kStreamBytes; ++i) {
      const std::size_t size = std::min(pieceSizes[i % std::size(pieceSizes)], kStreamBytes - stream.size());
      Bytes piece(size, 0);
      DWORD length = static_cast<DWORD>(size);
      // Alternate the two directions: both draw on the same keystream.
      const BOOL ok = i % 2 == 0 ? CryptEncrypt(handle, 0, TRUE, 0, piece.data(), &length, length)
                                 : CryptDecrypt(handle, 0, TRUE, 0, piece.data(), &length);
      ASSERT_TRUE(ok) << std::hex << GetLastError();
      ASSERT_EQ(length, size);
      stream.insert(stream.end(), piece.begin(), piece.end());
    }
    ExpectMatchesRfc6229(stream, expected, key);
    CryptDestroyKey(handle);
  }
}

TEST_F(ProviderRc4Test, EachNewHandleStartsAtTheKeystreamsBeginning) {
  const auto keys = Rfc6229128BitKeys();
  const auto& [key, expected] = *keys.begin();
  const Bytes blob = SimpleBlobAround(WrapKey(*exchange_, key));
  const HCRYPTKEY first = Import(provider_, blob);
  (void)Keystream(first, 100);
  const HCRYPTKEY second = Import(provider_, blob);
  EXPECT_EQ(ToHex(Keystream(second, 16)), ToHex(expected.at(0)));
  const Bytes fromStart = Keystream(KeyHandleFor(key), 116);
  EXPECT_EQ(ToHex(Keystream(first, 16)), ToHex({fromStart.data() + 100, 16}))
      << "the first handle goes on from byte 100";
}

TEST_F(ProviderRc4Test, DecryptUndoesEncryptOverTheSameChunks) {
  const HCRYPTKEY sender = NewSessionKey(provider_);
  const Bytes blob = Export(sender, UserKey(provider_, AT_KEYEXCHANGE));
  Bytes plaintext(2501);
  for (std::size_t i = 0; i < plaintext.size(); ++i) plaintext[i] = static_cast<std::uint8_t>(i * 7 + 3);

  Bytes data = plaintext;
  for (std::size_t at = 0; at < data.size(); at += 1000) {
    DWORD length = static_cast<DWORD>(std::min<std::size_t>(1000, data.size() - at));
    ASSERT_TRUE(CryptEncrypt(sender, 0, TRUE, 0, data.data() + at, &length, 1000));
  }
  EXPECT_NE(data, plaintext);
  // Equal plaintext chunks must not give equal ciphertext chunks.
  Bytes zeros(2000, 0);
  DWORD zeroLength = 1000;
  ASSERT_TRUE(CryptEncrypt(sender, 0, TRUE, 0, zeros.data(), &zeroLength, 1000));
  ASSERT_TRUE(CryptEncrypt(sender, 0, TRUE, 0, zeros.data() + 1000, &zeroLength, 1000));
  EXPECT_FALSE(std::equal(zeros.begin(), zeros.begin() + 1000, zeros.begin() + 1000));

  const HCRYPTKEY receiver = Import(provider_, blob);
  for (std::size_t at = 0; at < data.size(); at += 1000) {
    DWORD length = static_cast<DWORD>(std::min<std::size_t>(1000, data.size() - at));
    ASSERT_TRUE(CryptDecrypt(receiver, 0, TRUE, 0, data.data() + at, &length));
  }
  EXPECT_EQ(data, plaintext);
}

}  // namespace
}  // namespace cipherdesk::cryptoapi::test
