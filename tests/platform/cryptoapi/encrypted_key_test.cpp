// Encrypted PKCS #8 blocks name their own key derivation. Blocks the openssl
// command makes by default are read; a block asking for a derivation far
// costlier than any of those is refused before it runs, with its cost named,
// so that a damaged or hostile backup cannot stall an import for hours.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/keys/derivation_cost_check.h"
#include "tests/platform/cryptoapi/provider_test_support.h"
#include "tests/support/quoted.h"
#include "tests/support/reencoded_pkcs8.h"
#include "tests/support/shell_output.h"

namespace cipherdesk::cryptoapi {
namespace {

using testing::KeyKind;
using Kind = KeyDerivationCost::Kind;

constexpr const char* kPassphrase = "secret";

class EncryptedKeyTest : public ::testing::Test {
 protected:
  // The cached exchange pair, encrypted by `openssl pkcs8 -topk8 OPTIONS`.
  [[nodiscard]] std::string OpensslBlock(const std::string& options) const {
    return testing::ShellOutput("openssl pkcs8 -topk8 " + options + " -passout pass:" + kPassphrase + " -in " +
                                testing::Quoted(testing::CachedPairPem(KeyKind::Exchange)));
  }
  [[nodiscard]] std::string Reencoded(const std::string& block, const std::string& algorithm) const {
    return testing::Reencoded(block, algorithm, home_.Root());
  }

  const testing::TempHome home_;
};

TEST_F(EncryptedKeyTest, AffordableDerivationsAreReadAndCostlyOnesRefusedUnrun) {
  const std::string pbkdf2 = OpensslBlock("-v2 aes-256-cbc -iter 2048");
  const std::string scrypt = OpensslBlock("-scrypt");
  const std::string pkcs12 = OpensslBlock("-v1 PBE-SHA1-3DES -iter 2048");
  constexpr std::uint64_t kBillions = (std::uint64_t{1} << 31) - 1;
  const struct {
    const char* what;
    std::string block;
    std::optional<KeyDerivationCost> refusedFor;  // nullopt: read
  } cases[] = {
      {"PBKDF2, openssl's 2048 iterations", pbkdf2, std::nullopt},
      {"that block encoded again", Reencoded(pbkdf2, testing::Pbes2Pbkdf2(2048)), std::nullopt},
      {"PBKDF2, 2^31-1 iterations", Reencoded(pbkdf2, testing::Pbes2Pbkdf2(kBillions)),
       KeyDerivationCost{Kind::kIterations, kBillions}},
      {"PBKDF2, one iteration over the limit",
       Reencoded(pbkdf2, testing::Pbes2Pbkdf2(RsaKeyPair::kMaxPassphraseIterations + 1)),
       KeyDerivationCost{Kind::kIterations, RsaKeyPair::kMaxPassphraseIterations + 1}},
      {"scrypt, openssl's N=16384 r=8 p=1", scrypt, std::nullopt},
      {"that scrypt block encoded again", Reencoded(scrypt, testing::Pbes2Scrypt(16384, 8, 1)), std::nullopt},
      {"scrypt, a huge N", Reencoded(scrypt, testing::Pbes2Scrypt(std::uint64_t{1} << 30, 8, 1)),
       KeyDerivationCost{Kind::kScrypt, 0, std::uint64_t{1} << 30, 8, 1}},
      {"scrypt, a huge p in little memory", Reencoded(scrypt, testing::Pbes2Scrypt(16384, 8, 1 << 20)),
       KeyDerivationCost{Kind::kScrypt, 0, 16384, 8, 1 << 20}},
      {"scrypt, work within the limit but 1 GiB of memory", Reencoded(scrypt, testing::Pbes2Scrypt(1 << 20, 8, 1)),
       KeyDerivationCost{Kind::kScrypt, 0, 1 << 20, 8, 1}},
      {"PKCS #12 3DES, openssl's 2048 iterations", pkcs12, std::nullopt},
      {"PKCS #12 3DES, 2^31-1 iterations", Reencoded(pkcs12, testing::Pkcs12TripleDes(kBillions)),
       KeyDerivationCost{Kind::kIterations, kBillions}},
  };
  const RsaKeyPair expected = test::CachedPair(KeyKind::Exchange);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KeyDerivationCost cost;
    const std::optional<RsaKeyPair> pair = RsaKeyPair::FromEncryptedPem(c.block, kPassphrase, nullptr, &cost);
    if (!c.refusedFor) {
      ASSERT_TRUE(pair);
      EXPECT_TRUE(pair->SamePairAs(expected));
      EXPECT_EQ(cost.kind, Kind::kNone);
      continue;
    }
    EXPECT_FALSE(pair);
    EXPECT_EQ(cost.kind, c.refusedFor->kind);
    EXPECT_EQ(cost.iterations, c.refusedFor->iterations);
    EXPECT_EQ(cost.n, c.refusedFor->n);
    EXPECT_EQ(cost.r, c.refusedFor->r);
    EXPECT_EQ(cost.p, c.refusedFor->p);
  }
}

// A wrong passphrase fails as before, not as too costly; parameters no
// derivation runs with are refused as malformed, before any derivation.
TEST_F(EncryptedKeyTest, WrongPassphraseIsNotCalledCostlyAndUnusableParametersAreMalformed) {
  const std::string pbkdf2 = OpensslBlock("-v2 aes-256-cbc -iter 2048");
  const std::string scrypt = OpensslBlock("-scrypt");
  const struct {
    const char* what;
    std::string block;
    const char* passphrase;
    Kind refusedAs;
  } cases[] = {
      {"a wrong passphrase", pbkdf2, "not the secret", Kind::kNone},
      {"zero iterations", Reencoded(pbkdf2, testing::Pbes2Pbkdf2(0)), kPassphrase, Kind::kMalformed},
      {"scrypt with an N that is not a power of two", Reencoded(scrypt, testing::Pbes2Scrypt(10000, 8, 1)), kPassphrase,
       Kind::kMalformed},
      {"scrypt with N=3", Reencoded(scrypt, testing::Pbes2Scrypt(3, 8, 1)), kPassphrase, Kind::kMalformed},
      {"scrypt with p=0", Reencoded(scrypt, testing::Pbes2Scrypt(16384, 8, 0)), kPassphrase, Kind::kMalformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KeyDerivationCost cost;
    UnusableKey unusable;
    EXPECT_FALSE(RsaKeyPair::FromEncryptedPem(c.block, c.passphrase, &unusable, &cost));
    EXPECT_EQ(cost.kind, c.refusedAs);
    // Never taken for a shortage of memory.
    EXPECT_FALSE(unusable.outOfMemory);
    // The same verdict before any passphrase is asked for.
    EXPECT_EQ(FirstRefusedDerivation(c.block).has_value(), c.refusedAs != Kind::kNone);
  }
}

}  // namespace
}  // namespace cipherdesk::cryptoapi
