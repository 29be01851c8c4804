// PKCS #1 v1.5 key unwrapping against Wycheproof, through the layer's RSA
// code and through CryptImportKey with each group's key as the container's
// exchange pair.

#include <nlohmann/json.hpp>

#include <fstream>

#include "platform/cryptoapi/rc4_stream.h"
#include "tests/platform/cryptoapi/provider_test_support.h"

namespace cipherdesk::cryptoapi::test {
namespace {

nlohmann::json LoadSuite(const std::string& file) {
  std::ifstream in(testing::VectorsDir() / "wycheproof" / file);
  if (!in) throw std::runtime_error("cannot read " + file);
  return nlohmann::json::parse(in);
}

Bytes Rc4KeystreamOf(const Bytes& key, std::size_t count) {
  auto stream = Rc4Stream::Create(key);
  if (!stream) throw std::runtime_error("RC4 key refused");
  Bytes data(count, 0);
  if (!stream->Apply(data)) throw std::runtime_error("RC4 failed");
  return data;
}

class WycheproofPkcs1 : public ProviderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(WycheproofPkcs1, UnwrapGivesExactlyEachValidMessageAndNoInvalidOne) {
  const nlohmann::json suite = LoadSuite(GetParam());
  int validCases = 0;
  for (const auto& group : suite.at("testGroups")) {
    const auto pair = RsaKeyPair::FromPem(group.at("privateKeyPem").get<std::string>());
    ASSERT_TRUE(pair);
    for (const auto& test : group.at("tests")) {
      const Bytes message = FromHex(test.at("msg").get<std::string>());
      const auto unwrapped = pair->DecryptPkcs1(FromHex(test.at("ct").get<std::string>()));
      const int id = test.at("tcId").get<int>();
      if (test.at("result") == "valid") {
        ++validCases;
        ASSERT_TRUE(unwrapped) << "tcId " << id;
        EXPECT_EQ(ToHex(Bytes(unwrapped->begin(), unwrapped->end())), ToHex(message)) << "tcId " << id;
      } else if (unwrapped) {
        // Never the message the case was built around.
        EXPECT_NE(ToHex(Bytes(unwrapped->begin(), unwrapped->end())), ToHex(message)) << "tcId " << id;
      }
    }
  }
  EXPECT_GT(validCases, 0);
}

TEST_P(WycheproofPkcs1, ImportAcceptsValidKeySizedMessagesAndRefusesTheRest) {
  const nlohmann::json suite = LoadSuite(GetParam());
  int importedKeys = 0;
  for (const auto& group : suite.at("testGroups")) {
    testing::PlantPem(home_.KeyStore(), kContainer, testing::KeyKind::Exchange,
                      group.at("privateKeyPem").get<std::string>());
    const HCRYPTPROV provider = Acquire();
    for (const auto& test : group.at("tests")) {
      const Bytes message = FromHex(test.at("msg").get<std::string>());
      const Bytes blob = SimpleBlobAround(FromHex(test.at("ct").get<std::string>()));
      const int id = test.at("tcId").get<int>();
      HCRYPTKEY key = 0;
      SetLastError(0);
      const BOOL imported = CryptImportKey(provider, blob.data(), static_cast<DWORD>(blob.size()), 0, 0, &key);
      const bool keySized = message.size() >= 5 && message.size() <= 16;
      if (test.at("result") == "valid" && keySized) {
        ++importedKeys;
        ASSERT_TRUE(imported) << "tcId " << id << " error " << std::hex << GetLastError();
        EXPECT_EQ(ToHex(Keystream(key, 64)), ToHex(Rc4KeystreamOf(message, 64))) << "tcId " << id;
        CryptDestroyKey(key);
      } else if (test.at("result") == "valid") {
        EXPECT_FALSE(imported) << "tcId " << id;
        EXPECT_EQ(GetLastError(), NTE_BAD_DATA) << "tcId " << id << ": " << message.size() << "-byte key";
      } else {
        EXPECT_FALSE(imported) << "tcId " << id;
        EXPECT_NE(GetLastError(), 0u) << "tcId " << id;
      }
    }
    CryptReleaseContext(provider, 0);
  }
  EXPECT_GT(importedKeys, 0);
}

INSTANTIATE_TEST_SUITE_P(Suites, WycheproofPkcs1,
                         ::testing::Values("rsa_pkcs1_2048_test.json", "rsa_pkcs1_3072_test.json"),
                         [](const auto& info) { return std::string(info.param).substr(10, 4) + "Bits"; });

}  // namespace
}  // namespace cipherdesk::cryptoapi::test
