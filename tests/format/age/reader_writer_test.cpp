// The writer and the reader against each other: the chunking at every
// boundary that matters, on one thread and on several, binary and armored,
// fed whole and in odd pieces; several recipients and passphrases; and one
// flipped bit anywhere failing with nothing unauthenticated released.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/age/scrypt.h"
#include "format/age/stream.h"
#include "tests/format/age/age_test_support.h"

namespace age = cipherdesk::age;
using cipherdesk::testing::DecryptAll;
using cipherdesk::testing::EncryptAll;
using cipherdesk::testing::Plaintext;
using cipherdesk::testing::TestIdentity;

namespace {

constexpr std::size_t kChunk = age::kChunkSize;

struct Shape {
  std::size_t size;
  unsigned threads;
  bool armor;
  std::size_t piece;  // 0: written at once
};

void PrintTo(const Shape& s, std::ostream* out) {
  *out << s.size << " bytes, " << s.threads << " threads, " << (s.armor ? "armored" : "binary") << ", pieces of "
       << s.piece;
}

class RoundTrip : public ::testing::TestWithParam<Shape> {};

TEST_P(RoundTrip, GivesBackThePlaintextInTheChunksItShould) {
  const Shape shape = GetParam();
  const age::X25519Identity identity = TestIdentity();
  const age::X25519Recipient recipient = identity.Recipient();
  const std::string plaintext = Plaintext(shape.size);

  const auto encrypted =
      EncryptAll(plaintext, {&recipient}, {.armor = shape.armor, .threads = shape.threads}, shape.piece);
  ASSERT_FALSE(encrypted.failure);
  if (!shape.armor) {
    // One chunk a started 64 KiB, and one for an empty payload: a payload of
    // whole chunks ends with a full last chunk, never an empty one.
    const std::size_t chunks = shape.size == 0 ? 1 : (shape.size + kChunk - 1) / kChunk;
    const std::size_t header = encrypted.file.find("\n--- ") + 49;
    EXPECT_EQ(encrypted.file.size(), header + age::kPayloadNonceSize + shape.size + chunks * 16);
  } else {
    EXPECT_EQ(encrypted.file.rfind("-----BEGIN AGE ENCRYPTED FILE-----\n", 0), 0u);
  }
  const auto decrypted = DecryptAll(encrypted.file, {&identity}, {.threads = shape.threads}, shape.piece);
  ASSERT_FALSE(decrypted.failure) << static_cast<int>(decrypted.failure->detail);
  EXPECT_TRUE(decrypted.released == plaintext);
}

std::vector<Shape> Shapes() {
  std::vector<Shape> shapes;
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, kChunk - 1, kChunk, kChunk + 1, 3 * kChunk, 5 * kChunk + 12345}) {
    for (const unsigned threads : {1u, 4u}) {
      for (const bool armor : {false, true}) {
        for (const std::size_t piece : {std::size_t{0}, std::size_t{7777}})
          shapes.push_back({size, threads, armor, piece});
      }
    }
  }
  return shapes;
}

INSTANTIATE_TEST_SUITE_P(Shapes, RoundTrip, ::testing::ValuesIn(Shapes()),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                           const Shape& s = info.param;
                           return "size" + std::to_string(s.size) + "_threads" + std::to_string(s.threads) +
                                  (s.armor ? "_armor" : "_binary") + "_piece" + std::to_string(s.piece);
                         });

TEST(ReaderWriter, EveryRecipientOfSeveralOpensTheFile) {
  std::vector<age::X25519Identity> identities;
  for (int i = 0; i < 3; ++i) identities.push_back(age::X25519Identity::Generate().Value());
  std::vector<age::X25519Recipient> recipients;
  for (const auto& identity : identities) recipients.push_back(identity.Recipient());
  const std::string plaintext = Plaintext(1000);
  const auto encrypted = EncryptAll(plaintext, {&recipients[0], &recipients[1], &recipients[2]});
  ASSERT_FALSE(encrypted.failure);
  for (const auto& identity : identities) {
    const auto decrypted = DecryptAll(encrypted.file, {&identity});
    ASSERT_FALSE(decrypted.failure);
    EXPECT_EQ(decrypted.released, plaintext);
  }
  const age::X25519Identity other = TestIdentity();
  const auto stranger = DecryptAll(encrypted.file, {&other});
  ASSERT_TRUE(stranger.failure);
  EXPECT_EQ(stranger.failure->failureClass, age::FailureClass::kNoIdentityMatches);
  EXPECT_EQ(stranger.released, "");
}

TEST(ReaderWriter, APassphraseOpensItsFileAndNoOtherDoes) {
  const age::ScryptRecipient recipient("correct horse", 10);
  const std::string plaintext = Plaintext(70000);
  const auto encrypted = EncryptAll(plaintext, {&recipient});
  ASSERT_FALSE(encrypted.failure);
  EXPECT_NE(encrypted.file.find("\n-> scrypt "), std::string::npos);
  EXPECT_NE(encrypted.file.find(" 10\n"), std::string::npos);

  const age::ScryptIdentity right("correct horse");
  EXPECT_EQ(DecryptAll(encrypted.file, {&right}).released, plaintext);
  const age::ScryptIdentity wrong("battery staple");
  const auto refused = DecryptAll(encrypted.file, {&wrong});
  ASSERT_TRUE(refused.failure);
  EXPECT_EQ(refused.failure->failureClass, age::FailureClass::kNoIdentityMatches);
}

TEST(ReaderWriter, AWorkFactorAboveTheReadersLimitIsRefusedWithItsFigure) {
  const age::ScryptRecipient recipient("pass", 12);
  const auto encrypted = EncryptAll("x", {&recipient});
  ASSERT_FALSE(encrypted.failure);
  const age::ScryptIdentity strict("pass", 11);
  const auto refused = DecryptAll(encrypted.file, {&strict});
  ASSERT_TRUE(refused.failure);
  EXPECT_EQ(*refused.failure, (age::Failure{age::FailureClass::kHeader, age::FailureDetail::kWorkFactorTooHigh, 12}));
}

TEST(ReaderWriter, TheWriterRefusesNoRecipientAndAPassphraseBesideOthers) {
  const age::ScryptRecipient passphrase("pass", 10);
  const age::X25519Recipient recipient = TestIdentity().Recipient();
  const auto none = EncryptAll("x", {});
  ASSERT_TRUE(none.failure);
  EXPECT_EQ(none.failure->detail, age::FailureDetail::kNoRecipients);
  const auto mixed = EncryptAll("x", {&recipient, &passphrase});
  ASSERT_TRUE(mixed.failure);
  EXPECT_EQ(mixed.failure->detail, age::FailureDetail::kScryptWithOthers);
  EXPECT_EQ(mixed.file, "") << "nothing is written before the recipients are right";
}

TEST(ReaderWriter, TheFormIsToldByTheFirstByteOrAsTheCallerSays) {
  const age::X25519Identity identity = TestIdentity();
  const age::X25519Recipient recipient = identity.Recipient();
  const auto binary = EncryptAll("text", {&recipient});
  const auto armored = EncryptAll("text", {&recipient}, {.armor = true});
  EXPECT_EQ(DecryptAll(armored.file, {&identity}).released, "text");
  EXPECT_EQ(DecryptAll("\r\n \t" + armored.file + "\n\n", {&identity}).released, "text");
  const auto binaryAsArmor = DecryptAll(binary.file, {&identity}, {.form = age::InputForm::kArmored});
  ASSERT_TRUE(binaryAsArmor.failure);
  EXPECT_EQ(binaryAsArmor.failure->failureClass, age::FailureClass::kArmor);
  const auto armorAsBinary = DecryptAll(armored.file, {&identity}, {.form = age::InputForm::kBinary});
  ASSERT_TRUE(armorAsBinary.failure);
  EXPECT_EQ(armorAsBinary.failure->detail, age::FailureDetail::kNotAgeFile);
}

TEST(ReaderWriter, ASinksFailureStopsTheReaderAndComesBackUnchanged) {
  const age::X25519Identity identity = TestIdentity();
  const age::X25519Recipient recipient = identity.Recipient();
  const auto encrypted = EncryptAll(Plaintext(4 * kChunk), {&recipient});
  const age::Failure full{age::FailureClass::kOutput, age::FailureDetail::kWrite, 28};
  int calls = 0;
  age::Reader reader({&identity},
                     [&](std::span<const std::uint8_t>) -> std::optional<age::Failure> {
                       return ++calls == 2 ? std::optional(full) : std::nullopt;
                     },
                     {.threads = 4});
  std::optional<age::Failure> failure = reader.Write(cipherdesk::testing::AsBytes(encrypted.file));
  if (!failure) failure = reader.Finish();
  EXPECT_EQ(failure, full);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(reader.Finish(), full) << "a failure stays";
}

// Flips bit `bit` of `file`.
std::string Flipped(const std::string& file, std::size_t bit) {
  std::string damaged = file;
  damaged[bit / 8] = static_cast<char>(damaged[bit / 8] ^ (1 << (bit % 8)));
  return damaged;
}

TEST(BitFlips, AnyBitOfASmallFileMakesItFailAndReleasesNothing) {
  const age::X25519Identity identity = TestIdentity();
  const age::X25519Recipient recipient = identity.Recipient();
  const auto encrypted = EncryptAll(Plaintext(100), {&recipient});
  ASSERT_FALSE(encrypted.failure);
  for (std::size_t bit = 0; bit < encrypted.file.size() * 8; ++bit) {
    const auto decrypted = DecryptAll(Flipped(encrypted.file, bit), {&identity}, {.threads = 1});
    ASSERT_TRUE(decrypted.failure) << "bit " << bit;
    ASSERT_EQ(decrypted.released, "") << "bit " << bit;
  }
}

TEST(BitFlips, ABitOfALargeFileReleasesOnlyTheWholeChunksBeforeIt) {
  const age::X25519Identity identity = TestIdentity();
  const age::X25519Recipient recipient = identity.Recipient();
  const std::string plaintext = Plaintext(3 * kChunk + 100);
  const auto encrypted = EncryptAll(plaintext, {&recipient});
  ASSERT_FALSE(encrypted.failure);
  const std::size_t payload = encrypted.file.find("\n--- ") + 49 + age::kPayloadNonceSize;
  // Every bit of the header and the nonce, and in each chunk bits of its first,
  // middle and last bytes and of its tag.
  std::vector<std::size_t> bytes;
  for (std::size_t at = 0; at < payload; ++at) bytes.push_back(at);
  for (std::size_t chunk = 0; chunk < 4; ++chunk) {
    const std::size_t start = payload + chunk * age::kSealedChunkSize;
    const std::size_t end = std::min(start + age::kSealedChunkSize, encrypted.file.size());
    for (const std::size_t at : {start, (start + end) / 2, end - 17, end - 16, end - 1}) bytes.push_back(at);
  }
  for (const std::size_t at : bytes) {
    const std::size_t bit = at * 8 + at % 8;
    const auto decrypted = DecryptAll(Flipped(encrypted.file, bit), {&identity}, {.threads = 4});
    ASSERT_TRUE(decrypted.failure) << "byte " << at;
    const std::size_t damagedChunk = at < payload ? 0 : (at - payload) / age::kSealedChunkSize;
    ASSERT_LE(decrypted.released.size(), damagedChunk * kChunk) << "byte " << at;
    ASSERT_EQ(decrypted.released.size() % kChunk, 0u) << "byte " << at;
    ASSERT_TRUE(plaintext.compare(0, decrypted.released.size(), decrypted.released) == 0) << "byte " << at;
  }
}

}  // namespace
