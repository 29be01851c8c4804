// The primitives and codecs against published vectors: RFC 5869 (HKDF),
// RFC 4231 (HMAC), RFC 7748 (X25519), RFC 7914 (scrypt, whose mix is our
// own, also checked against OpenSSL's scrypt), RFC 4648 (base64) and BIP 173
// (Bech32). ChaCha20-Poly1305 without associated data, as age
// uses it, is checked by the CCTV vectors' payloads.

#include "format/age/primitives.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <optional>
#include <string>
#include <vector>

#include "format/age/base64.h"
#include "format/age/bech32.h"

namespace age = cipherdesk::age;
namespace primitives = cipherdesk::age::primitives;

namespace {

std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::vector<std::uint8_t> FromText(const std::string& text) { return {text.begin(), text.end()}; }

template <std::size_t N>
std::span<const std::uint8_t, N> Fixed(const std::vector<std::uint8_t>& bytes) {
  return std::span<const std::uint8_t, N>(bytes.data(), N);
}

TEST(Primitives, HkdfSha256GivesRfc5869TestCase1) {
  const std::vector<std::uint8_t> info = FromHex("f0f1f2f3f4f5f6f7f8f9");
  std::vector<std::uint8_t> okm(42);
  ASSERT_TRUE(primitives::HkdfSha256(std::vector<std::uint8_t>(22, 0x0b), FromHex("000102030405060708090a0b0c"),
                                     {reinterpret_cast<const char*>(info.data()), info.size()}, okm));
  EXPECT_EQ(okm, FromHex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"));
}

TEST(Primitives, HkdfSha256WithoutSaltGivesRfc5869TestCase3) {
  std::vector<std::uint8_t> okm(42);
  ASSERT_TRUE(primitives::HkdfSha256(std::vector<std::uint8_t>(22, 0x0b), {}, "", okm));
  EXPECT_EQ(okm, FromHex("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"));
}

TEST(Primitives, HmacSha256GivesRfc4231TestCase2) {
  std::array<std::uint8_t, 32> mac{};
  ASSERT_TRUE(primitives::HmacSha256(FromText("Jefe"), FromText("what do ya want for nothing?"), mac));
  EXPECT_EQ(std::vector<std::uint8_t>(mac.begin(), mac.end()),
            FromHex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
}

TEST(Primitives, X25519GivesRfc7748Section61) {
  const auto alice = FromHex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
  const auto bob = FromHex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
  std::array<std::uint8_t, 32> alicePublic{};
  std::array<std::uint8_t, 32> bobPublic{};
  ASSERT_TRUE(primitives::X25519Public(Fixed<32>(alice), alicePublic));
  ASSERT_TRUE(primitives::X25519Public(Fixed<32>(bob), bobPublic));
  EXPECT_EQ(std::vector<std::uint8_t>(alicePublic.begin(), alicePublic.end()),
            FromHex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"));
  std::array<std::uint8_t, 32> shared{};
  ASSERT_EQ(primitives::X25519(Fixed<32>(alice), bobPublic, shared), primitives::ExchangeResult::kDone);
  EXPECT_EQ(std::vector<std::uint8_t>(shared.begin(), shared.end()),
            FromHex("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"));
  // A low-order point (here 0) would make the secret all zeros.
  const std::array<std::uint8_t, 32> zero{};
  EXPECT_EQ(primitives::X25519(Fixed<32>(alice), zero, shared), primitives::ExchangeResult::kZeroSecret);
}

TEST(Primitives, ScryptGivesRfc7914Vector3) {
  std::vector<std::uint8_t> key(64);
  ASSERT_TRUE(primitives::Scrypt("pleaseletmein", FromText("SodiumChloride"), 14, key));
  EXPECT_EQ(key, FromHex("7023bdcb3afd7348461c06cd81fd38ebfda8fbba904f8e3ea9b543f6545da1f2"
                         "d5432955613f0fcf62d49705242a9af9e61e85dc0d651e40dfcf017b45575887"));
}

TEST(Primitives, ScryptOfAnyShapeGivesRfc7914Vectors1And2) {
  std::vector<std::uint8_t> key(64);
  ASSERT_TRUE(primitives::ScryptGeneral("", {}, 16, 1, 1, key));
  EXPECT_EQ(key, FromHex("77d6576238657b203b19ca42c18a0497f16b4844e3074ae8dfdffa3fede21442"
                         "fcd0069ded0948f8326a753a0fc81f17e8d3e0fb2e0d3628cf35e20c38d18906"));
  ASSERT_TRUE(primitives::ScryptGeneral("password", FromText("NaCl"), 1024, 8, 16, key));
  EXPECT_EQ(key, FromHex("fdbabe1c9d3472007856e7190d01e9fe7c6ad7cbc8237830e77376634b373162"
                         "2eaf30d92e22a3886ff109279d9830dac727afb94a83ee6d8360cbdfa2cc0640"));
  EXPECT_FALSE(primitives::ScryptGeneral("password", {}, 1000, 8, 1, key)) << "N must be a power of two";
}

// The mix is ours, so beside the RFC's three shapes it must agree with
// OpenSSL's own scrypt on shapes the RFC does not have: block sizes that
// are not 1 or 8, and several lanes.
TEST(Primitives, ScryptAgreesWithOpensslsOnOtherShapes) {
  struct Shape {
    std::uint64_t n;
    std::uint64_t r;
    std::uint64_t p;
  };
  for (const Shape shape :
       {Shape{2, 1, 1}, Shape{64, 2, 3}, Shape{256, 3, 1}, Shape{512, 5, 2}, Shape{4096, 8, 1}, Shape{128, 16, 1}}) {
    std::vector<std::uint8_t> salt(16);
    std::vector<std::uint8_t> passphrase(21);
    ASSERT_EQ(RAND_bytes(salt.data(), static_cast<int>(salt.size())), 1);
    ASSERT_EQ(RAND_bytes(passphrase.data(), static_cast<int>(passphrase.size())), 1);
    const std::string text(passphrase.begin(), passphrase.end());
    std::vector<std::uint8_t> ours(32);
    std::vector<std::uint8_t> theirs(32);
    ASSERT_TRUE(primitives::ScryptGeneral(text, salt, shape.n, shape.r, shape.p, ours));
    ASSERT_EQ(EVP_PBE_scrypt(text.data(), text.size(), salt.data(), salt.size(), shape.n, shape.r, shape.p, 0,
                             theirs.data(), theirs.size()),
              1);
    EXPECT_EQ(ours, theirs) << "N " << shape.n << ", r " << shape.r << ", p " << shape.p;
  }
}

TEST(Primitives, AnAeadTagThatIsWrongOpensNothing) {
  primitives::Aead aead;
  aead.SetKey(Fixed<32>(std::vector<std::uint8_t>(32, 7)));
  std::vector<std::uint8_t> sealed(5 + primitives::kTagSize);
  ASSERT_TRUE(aead.Seal(primitives::Nonce{}, FromText("hello").data(), 5, sealed.data()));
  std::vector<std::uint8_t> opened(5);
  EXPECT_TRUE(aead.Open(primitives::Nonce{}, sealed.data(), sealed.size(), opened.data()));
  EXPECT_EQ(opened, FromText("hello"));
  sealed.back() ^= 1;
  EXPECT_FALSE(aead.Open(primitives::Nonce{}, sealed.data(), sealed.size(), opened.data()));
  primitives::Nonce other{};
  other[11] = 1;
  sealed.back() ^= 1;
  EXPECT_FALSE(aead.Open(other, sealed.data(), sealed.size(), opened.data()));
}

struct Base64Case {
  std::string text;
  std::optional<std::string> unpadded;  // the bytes, or nullopt: refused
  std::optional<std::string> padded;
};

TEST(Base64, DecodesOnlyTheCanonicalForm) {
  const std::vector<Base64Case> cases = {
      // RFC 4648 section 10, in both forms.
      {"", "", ""},
      {"Zg", "f", std::nullopt},
      {"Zg==", std::nullopt, "f"},
      {"Zm8", "fo", std::nullopt},
      {"Zm8=", std::nullopt, "fo"},
      {"Zm9v", "foo", "foo"},
      {"Zm9vYg", "foob", std::nullopt},
      {"Zm9vYmE", "fooba", std::nullopt},
      {"Zm9vYmFy", "foobar", "foobar"},
      // Unused bits set: "Zh" and "Zm9=" would say "f" and "fo" as well.
      {"Zh", std::nullopt, std::nullopt},
      {"Zh==", std::nullopt, std::nullopt},
      {"Zm9=", std::nullopt, std::nullopt},
      // A lone character, padding inside, characters outside the alphabet.
      {"Z", std::nullopt, std::nullopt},
      {"Zm=v", std::nullopt, std::nullopt},
      {"Z===", std::nullopt, std::nullopt},
      {"Zm9v\n", std::nullopt, std::nullopt},
      {"Zm-_", std::nullopt, std::nullopt},
  };
  for (const Base64Case& c : cases) {
    const std::optional<std::vector<std::uint8_t>> unpadded = age::DecodeBase64Unpadded(c.text);
    ASSERT_EQ(unpadded.has_value(), c.unpadded.has_value()) << c.text;
    if (unpadded) {
      EXPECT_EQ(std::string(unpadded->begin(), unpadded->end()), *c.unpadded) << c.text;
      EXPECT_EQ(age::EncodeBase64Unpadded(*unpadded), c.text);
    }
    std::vector<std::uint8_t> out(c.text.size());
    const std::optional<std::size_t> padded = age::DecodeBase64Padded(c.text, out.data());
    ASSERT_EQ(padded.has_value(), c.padded.has_value()) << c.text;
    if (padded) {
      EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(*padded)), *c.padded) << c.text;
      EXPECT_EQ(age::EncodeBase64Padded(FromText(*c.padded)), c.text);
    }
  }
}

TEST(Bech32, TakesBip173sValidStringsAndWritesThemAgain) {
  for (const std::string text : {"A12UEL5L", "a12uel5l", "abcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw",
                                 "split1checkupstagehandshakeupstreamerranterredcaperred2y9e3w", "?1ezyfcl"}) {
    const std::optional<age::Bech32Data> decoded = age::DecodeBech32(text);
    ASSERT_TRUE(decoded) << text;
    const bool upper = text[0] == 'A';
    EXPECT_EQ(age::EncodeBech32(decoded->humanPart, decoded->bytes, upper), text);
  }
  const std::optional<age::Bech32Data> abc = age::DecodeBech32("abcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw");
  ASSERT_TRUE(abc);
  EXPECT_EQ(abc->humanPart, "abcdef");
  EXPECT_EQ(abc->bytes, FromHex("00443214c74254b635cf84653a56d7c675be77df"));
}

TEST(Bech32, RefusesBip173sInvalidStrings) {
  for (const std::string text : {
           " 1nwldj5",       // a character outside the human part's range
           "pzry9x0s0muk",   // no separator
           "1pzry9x0s0muk",  // no human part
           "x1b4n0q5v",      // 'b' is not in the data alphabet
           "li1dgmt3",       // a checksum too short
           "A1G7SGD8",       // a checksum made over the upper-case human part
           "a12UEL5L",       // mixed case
           "a12uel5m",       // a checksum that fails
       }) {
    EXPECT_FALSE(age::DecodeBech32(text)) << text;
  }
}

}  // namespace
