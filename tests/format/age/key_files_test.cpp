// Identity and recipients files as age-keygen writes them and age reads
// them, and the text forms of the keys.

#include "format/age/key_files.h"

#include <gtest/gtest.h>

#include <string>

#include "format/age/bech32.h"
#include "tests/format/age/age_test_support.h"

namespace age = cipherdesk::age;

namespace {

// The CCTV vectors' identity and, as `age-keygen -y` gives it, its recipient.
constexpr const char* kRecipient = "age1xmwwc06ly3ee5rytxm9mflaz2u56jjj36s0mypdrwsvlul66mv4q47ryef";

TEST(KeyFiles, AnIdentityFileTakesCommentsBlankLinesCrlfAndSeveralKeys) {
  const age::X25519Identity second = age::X25519Identity::Generate().Value();
  // Mixes both line endings, an empty line, a line of spaces only, and a key with spaces on either
  // side.
  const std::string text = "# created: 2024-01-01T00:00:00Z\r\n# public key: " + std::string(kRecipient) + "\r\n" +
                           cipherdesk::testing::kTestIdentity + "\r\n\n   \n  " + second.Encode() + "  \n";
  const age::Result<std::vector<age::X25519Identity>> identities = age::ParseIdentityFile(text);
  ASSERT_TRUE(identities.Ok());
  // Asserted before the indexing below; the keys must come back in the order of the file.
  ASSERT_EQ(identities.Value().size(), 2u);
  EXPECT_EQ(identities.Value()[0].Recipient().Encode(), kRecipient);
  EXPECT_EQ(identities.Value()[1].Recipient(), second.Recipient());
}

TEST(KeyFiles, ABadLineIsNamedByItsNumberAndAFileWithoutKeysIsRefused) {
  struct Case {
    std::string text;
    age::FailureDetail detail;
    // Counted from 1; 0 when no single line is to blame.
    std::int64_t line;
  };
  const std::string good = cipherdesk::testing::kTestIdentity;
  std::string corrupted = good;
  // Index 20 lies past the 16 characters of "AGE-SECRET-KEY-1", in the data part. Q and P are both
  // Bech32 characters, so the swap breaks only the checksum and not the alphabet.
  corrupted[20] = corrupted[20] == 'Q' ? 'P' : 'Q';
  const std::vector<Case> cases = {
      {"# only a comment\n\n", age::FailureDetail::kKeyFileEmpty, 0},
      {"", age::FailureDetail::kKeyFileEmpty, 0},
      {good + "\n# fine\n" + corrupted + "\n", age::FailureDetail::kBech32, 3},
      {"\n" + std::string(kRecipient) + "\n", age::FailureDetail::kIdentityType, 2},
      {"ssh-ed25519 AAAA\n", age::FailureDetail::kBech32, 1},
  };
  for (const Case& c : cases) {
    const age::Result<std::vector<age::X25519Identity>> parsed = age::ParseIdentityFile(c.text);
    ASSERT_FALSE(parsed.Ok()) << c.text;
    EXPECT_EQ(parsed.Error().detail, c.detail) << c.text;
    EXPECT_EQ(parsed.Error().figure, c.line) << c.text;
  }
}

TEST(KeyFiles, ARecipientsFileTakesSeveralAndRefusesAnIdentity) {
  const age::X25519Identity second = age::X25519Identity::Generate().Value();
  // The last line has no newline and must still be read.
  const age::Result<std::vector<age::X25519Recipient>> recipients =
      age::ParseRecipientsFile("# Alice\n" + std::string(kRecipient) + "\n# Bob\n" + second.Recipient().Encode());
  ASSERT_TRUE(recipients.Ok());
  ASSERT_EQ(recipients.Value().size(), 2u);
  EXPECT_EQ(recipients.Value()[1], second.Recipient());
  // A well-formed secret key among recipients is reported as the wrong type, not as bad Bech32.
  const auto refused = age::ParseRecipientsFile(std::string(cipherdesk::testing::kTestIdentity) + "\n");
  ASSERT_FALSE(refused.Ok());
  EXPECT_EQ(refused.Error().detail, age::FailureDetail::kRecipientType);
}

TEST(KeyFiles, TheWrittenIdentityFileIsAgeKeygensAndReadsBack) {
  const age::X25519Identity identity = cipherdesk::testing::TestIdentity();
  // The time is passed in, so the whole text can be compared: 1700000000 seconds after the epoch
  // is 22:13:20 UTC on 14 November 2023.
  const std::string text = age::FormatIdentityFile(identity, 1700000000);
  EXPECT_EQ(text, "# created: 2023-11-14T22:13:20Z\n# public key: " + std::string(kRecipient) + "\n" +
                      cipherdesk::testing::kTestIdentity + "\n");
  const auto parsed = age::ParseIdentityFile(text);
  ASSERT_TRUE(parsed.Ok());
  // Encoding the parsed key again must give the same text, upper case included.
  EXPECT_EQ(parsed.Value()[0].Encode(), cipherdesk::testing::kTestIdentity);
}

TEST(KeyText, KeysOfTheWrongKindOrLengthAreRefused) {
  // A valid Bech32 string under another human part, and age's under a
  // 31-byte key.
  EXPECT_EQ(age::X25519Recipient::Parse("a12uel5l").Error().detail, age::FailureDetail::kRecipientType);
  // The prefix and checksum are right here, so only the length is wrong: 31 bytes where an X25519
  // key has 32.
  const std::vector<std::uint8_t> shortKey(31, 1);
  EXPECT_EQ(age::X25519Recipient::Parse(age::EncodeBech32("age", shortKey, false)).Error().detail,
            age::FailureDetail::kKeyLength);
  EXPECT_EQ(age::X25519Identity::Parse(kRecipient).Error().detail, age::FailureDetail::kIdentityType);
  // Lower case is Bech32 too; mixed case is not.
  std::string lower = cipherdesk::testing::kTestIdentity;
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_TRUE(age::X25519Identity::Parse(lower).Ok());
  // A single capital in front, "Age-secret-key-1...", is enough to mix the cases, and the error is
  // then about Bech32 and not the key's type.
  lower[0] = 'A';
  EXPECT_EQ(age::X25519Identity::Parse(lower).Error().detail, age::FailureDetail::kBech32);
}

}  // namespace
