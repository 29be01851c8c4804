// The command line's entry points over streams it made: an empty source
// taken as data where it asks, no key setup before a decryption, and the
// procedures' own steps otherwise, as the window runs them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/keys/rsa_key.h"
#include "platform/keys/rsa_public_key.h"
#include "platform/toolkit/string_stream.h"
#include "tests/crypto/openssl_reference.h"
#include "tests/crypto/procedure_fixture.h"
#include "tests/support/key_cache.h"

namespace cipherdesk::testing {
namespace {

using messages::Id;
using ::testing::ElementsAre;

constexpr const char* kPassword = "secret";

class StreamProceduresTest : public ProcedureTest {
 protected:
  // The procedure's output, or nothing when it failed.
  std::optional<std::string> Run(bool encrypting, const std::string& input, const char* password,
                                 const ProcedureChoices& choices) {
    auto destination = std::make_unique<TStringStream>();
    TStringStream& output = *destination;
    std::string written;
    const auto complete = [&] {
      written = output.DataString();
      return true;
    };
    auto source = std::make_unique<TStringStream>(input);
    const bool done =
        encrypting ? procedures_.EncryptStreams(std::move(source), std::move(destination), password, choices, complete)
                   : procedures_.DecryptStreams(std::move(source), std::move(destination), password, choices, complete);
    if (!done) return std::nullopt;
    return written;
  }
};

TEST_F(StreamProceduresTest, AnEmptySourceIsDataWhereTheCallerSaysSo) {
  PlantKeyContainer();
  ProcedureChoices empty;
  empty.emptySource = true;
  // The key header alone, or nothing at all, and back to nothing.
  const std::optional<std::string> keyHeader = Run(true, "", nullptr, empty);
  ASSERT_TRUE(keyHeader);
  EXPECT_EQ(keyHeader->size(), 4u + 12 + 384);
  EXPECT_EQ(openssl::UnwrapSessionKey(*keyHeader, ExchangePem()).size(), 16u);
  EXPECT_EQ(Run(false, *keyHeader, nullptr, empty), "");
  EXPECT_EQ(Run(true, "", kPassword, empty), "");
  EXPECT_EQ(Run(false, "", kPassword, empty), "");
  EXPECT_THAT(box_.ids, ElementsAre(Id::kEncryptDone, Id::kDecryptDone, Id::kEncryptDone, Id::kDecryptDone));

  // Otherwise as the window's procedures have it: the first read fails.
  ForgetMessages();
  EXPECT_FALSE(Run(true, "", kPassword, {}));
  EXPECT_FALSE(Run(false, *keyHeader, nullptr, {}));
  EXPECT_THAT(box_.ids, ElementsAre(Id::kEncryptRead, Id::kDecryptRead));
}

TEST_F(StreamProceduresTest, ADecryptionWithoutKeySetupMakesNoKeys) {
  const std::string plain = SampleText(2500);
  const std::string encrypted = openssl::Rc4(openssl::Md5Hex(kPassword), plain);
  ProcedureChoices decryption;
  decryption.setUpKeys = false;
  decryption.withoutKeyStore = true;
  EXPECT_EQ(Run(false, encrypted, kPassword, decryption), plain);
  EXPECT_FALSE(StoreTouched()) << "a password needs no key store";

  // A container that lost its exchange pair keeps having none.
  PlantKeyContainer();
  const std::string keyHeader = openssl::MakeKeyHeaderData(plain, "0123456789abcdef", ExchangePem());
  std::filesystem::remove(ExchangePem());
  ForgetMessages();
  EXPECT_FALSE(Run(false, keyHeader, nullptr, decryption));
  EXPECT_THAT(box_.ids, ElementsAre(Id::kDecryptImport));
  EXPECT_FALSE(std::filesystem::exists(ExchangePem()));
}

TEST_F(StreamProceduresTest, ARecipientsKeyWrapsTheSessionKeyInPlaceOfTheUsersOwn) {
  const std::filesystem::path recipientPem = CachedPairPem(KeyKind::Exchange, 1);
  const std::optional<cryptoapi::RsaKeyPair> pair = cryptoapi::RsaKeyPair::FromPem(ReadFile(recipientPem));
  ASSERT_TRUE(pair.has_value());
  const std::optional<cryptoapi::RsaPublicKey> recipient = cryptoapi::RsaPublicKey::FromDer(pair->PublicKeyDer());
  ASSERT_TRUE(recipient.has_value());
  ProcedureChoices forRecipient;
  forRecipient.recipient = recipient->ToPublicKeyBlob();

  const std::string plain = SampleText(2500);
  const std::optional<std::string> encrypted = Run(true, plain, nullptr, forRecipient);
  ASSERT_TRUE(encrypted.has_value());
  EXPECT_EQ(openssl::DecryptKeyHeaderData(*encrypted, recipientPem), plain) << "the recipient's private key opens it";
  // The user's own container, made by the run, has no key for it.
  ForgetMessages();
  EXPECT_FALSE(Run(false, *encrypted, nullptr, {}));
  EXPECT_THAT(box_.ids, ElementsAre(Id::kDecryptImport));
}

}  // namespace
}  // namespace cipherdesk::testing
