// How the store reads a pair file: the key's numbers checked against each
// other, the same verdict on a damaged key as OpenSSL's own decoder and a
// trial run give, and a file read once a run but looked at on every use.

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/pem.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "platform/keys/key_store.h"
#include "platform/keys/rsa_private_numbers.h"
#include "tests/platform/cryptoapi/provider_test_support.h"

namespace cipherdesk::cryptoapi::test {
namespace {

namespace fs = std::filesystem;
using testing::KeyKind;

constexpr DWORD kSucceeded = 0xFFFFFFFFu;

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// The cached exchange pair with one of its numbers (an OpenSSL parameter
// name) raised by 2, written out as PKCS #8 PEM by OpenSSL, which checks
// nothing on the way.
std::string PemWithNumberChanged(const char* number) {
  const std::string pem = testing::ReadFile(testing::CachedPairPem(KeyKind::Exchange));
  BIO* input = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  Pkey key(PEM_read_bio_PrivateKey(input, nullptr, nullptr, nullptr));
  BIO_free(input);
  EXPECT_TRUE(key);
  OSSL_PARAM* params = nullptr;
  EXPECT_EQ(EVP_PKEY_todata(key.get(), EVP_PKEY_KEYPAIR, &params), 1);
  OSSL_PARAM* found = OSSL_PARAM_locate(params, number);
  EXPECT_NE(found, nullptr) << number;
  BIGNUM* value = nullptr;
  EXPECT_EQ(OSSL_PARAM_get_BN(found, &value), 1);
  EXPECT_EQ(BN_add_word(value, 2), 1);
  // The parameter's buffer holds the number at its old length; +2 fits in
  // all but a run of all-ones bytes, which these keys do not have.
  EXPECT_EQ(OSSL_PARAM_set_BN(found, value), 1);
  BN_clear_free(value);

  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  EVP_PKEY* changed = nullptr;
  EXPECT_EQ(EVP_PKEY_fromdata_init(context), 1);
  EXPECT_EQ(EVP_PKEY_fromdata(context, &changed, EVP_PKEY_KEYPAIR, params), 1);
  EVP_PKEY_CTX_free(context);
  OSSL_PARAM_free(params);
  Pkey owned(changed);
  BIO* output = BIO_new(BIO_s_mem());
  EXPECT_EQ(PEM_write_bio_PrivateKey(output, owned.get(), nullptr, nullptr, 0, nullptr, nullptr), 1);
  char* data = nullptr;
  const long length = BIO_get_mem_data(output, &data);
  std::string result(data, static_cast<std::size_t>(length));
  BIO_free(output);
  return result;
}

struct DamageCase {
  const char* number;
  // What a key file with this damage has always given: refused when the
  // pair no longer works at all; taken when OpenSSL's RSA still works with
  // it (it falls back from a broken CRT part to d, or never needs d).
  bool taken;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.number; }

class DamagedNumber : public ProviderTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedNumber, GetsTheVerdictOfADecoderAndATrialRunAndATakenKeyWorks) {
  const std::string pem = PemWithNumberChanged(GetParam().number);
  const fs::path file = testing::PlantPem(home_.KeyStore(), kContainer, KeyKind::Exchange, pem);
  const HCRYPTPROV provider = Acquire();
  HCRYPTKEY exchange = 0;
  const DWORD lookup = FailureOf([&] { return CryptGetUserKey(provider, AT_KEYEXCHANGE, &exchange); });
  if (!GetParam().taken) {
    EXPECT_EQ(lookup, NTE_KEYSET_ENTRY_BAD);
    CryptReleaseContext(provider, 0);
    return;
  }
  ASSERT_EQ(lookup, kSucceeded);

  // openssl wraps under the file's public key; the store unwraps it with the
  // file's private key.
  const fs::path work = home_.Root();
  const Bytes sessionKey(16, 0x5C);
  testing::WriteFile(work / "key.bin", std::string(sessionKey.begin(), sessionKey.end()));
  ASSERT_TRUE(Shell("openssl pkeyutl -encrypt -pkeyopt rsa_padding_mode:pkcs1 -inkey '" + file.string() + "' -in '" +
                    (work / "key.bin").string() + "' -out '" + (work / "wrapped.bin").string() + "'"));
  const std::string wrapped = testing::ReadFile(work / "wrapped.bin");
  const Bytes blob = SimpleBlobAround(Bytes(wrapped.begin(), wrapped.end()));
  const HCRYPTKEY imported = Import(provider, blob);
  EXPECT_EQ(Keystream(imported, 32), OpensslRc4Keystream(sessionKey, 32, work));

  // What it wraps, openssl unwraps with the same file.
  const HCRYPTKEY fresh = NewSessionKey(provider);
  const Bytes exported = Export(fresh, exchange);
  testing::WriteFile(work / "exported.bin", std::string(exported.rbegin(), exported.rend() - 12));
  EXPECT_TRUE(Shell("openssl pkeyutl -decrypt -pkeyopt rsa_padding_mode:pkcs1 -inkey '" + file.string() + "' -in '" +
                    (work / "exported.bin").string() + "' -out '" + (work / "unwrapped.bin").string() + "'"));
  EXPECT_EQ(testing::ReadFile(work / "unwrapped.bin").size(), 16u);
  CryptDestroyKey(imported);
  CryptDestroyKey(fresh);
  CryptDestroyKey(exchange);
  CryptReleaseContext(provider, 0);
}

INSTANTIATE_TEST_SUITE_P(
    EachNumber, DamagedNumber,
    ::testing::Values(DamageCase{OSSL_PKEY_PARAM_RSA_N, false}, DamageCase{OSSL_PKEY_PARAM_RSA_E, false},
                      DamageCase{OSSL_PKEY_PARAM_RSA_D, true}, DamageCase{OSSL_PKEY_PARAM_RSA_FACTOR1, true},
                      DamageCase{OSSL_PKEY_PARAM_RSA_FACTOR2, true}, DamageCase{OSSL_PKEY_PARAM_RSA_EXPONENT1, true},
                      DamageCase{OSSL_PKEY_PARAM_RSA_EXPONENT2, true},
                      DamageCase{OSSL_PKEY_PARAM_RSA_COEFFICIENT1, true}),
    [](const auto& info) {
      std::string name = info.param.number;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// The numbers are read only from the two plain RSA forms, and only when they
// belong together; everything else is left to OpenSSL's decoder.
TEST(RsaPrivateNumbers, AreReadFromPlainRsaBlocksWhoseNumbersBelongTogether) {
  testing::TempHome home;
  const std::string cached = "'" + testing::CachedPairPem(KeyKind::Exchange).string() + "'";
  auto opensslOutput = [&](const std::string& command) {
    const fs::path made = home.Root() / "made.pem";
    EXPECT_TRUE(Shell(command + " -out '" + made.string() + "' 2>/dev/null")) << command;
    return testing::ReadFile(made);
  };
  const std::string pkcs8 = testing::ReadFile(testing::CachedPairPem(KeyKind::Exchange));
  const std::optional<RsaPrivateNumbers> read = ReadConsistentRsaNumbers(pkcs8);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(BN_num_bits(read->n.get()), 3072);
  EXPECT_TRUE(BN_is_word(read->e.get(), 65537));
  EXPECT_TRUE(ReadConsistentRsaNumbers(opensslOutput("openssl pkey -traditional -in " + cached)).has_value());
  EXPECT_TRUE(ReadConsistentRsaNumbers("some words first\n" + pkcs8).has_value());

  const std::pair<const char*, std::string> others[] = {
      {"encrypted PKCS #8", opensslOutput("openssl pkcs8 -topk8 -v2 aes-128-cbc -passout pass:x -in " + cached)},
      {"encrypted traditional", opensslOutput("openssl rsa -aes128 -passout pass:x -traditional -in " + cached)},
      {"public key", opensslOutput("openssl pkey -pubout -in " + cached)},
      {"EC key", opensslOutput("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256")},
      {"RSA-PSS key", opensslOutput("openssl genpkey -algorithm RSA-PSS -pkeyopt rsa_keygen_bits:2048")},
      {"three primes", opensslOutput("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 "
                                     "-pkeyopt rsa_keygen_primes:3")},
      {"cut short", pkcs8.substr(0, pkcs8.size() / 2) + "\n-----END PRIVATE KEY-----\n"},
      {"n changed", PemWithNumberChanged(OSSL_PKEY_PARAM_RSA_N)},
      {"d changed", PemWithNumberChanged(OSSL_PKEY_PARAM_RSA_D)},
      {"q changed", PemWithNumberChanged(OSSL_PKEY_PARAM_RSA_FACTOR2)},
      {"qinv changed", PemWithNumberChanged(OSSL_PKEY_PARAM_RSA_COEFFICIENT1)},
  };
  for (const auto& [what, pem] : others) {
    EXPECT_FALSE(ReadConsistentRsaNumbers(pem).has_value()) << what;
  }
}

class KeyFileReadingTest : public ProviderTest {
 protected:
  ContainerLocation Location() const { return {home_.DataHome().string(), kContainer}; }
  fs::path ExchangeFile() const { return ContainerFolder() / "exchange.pem"; }

  // The fingerprint of the exchange pair the store hands out, or its error.
  std::string StoredExchange() const {
    Outcome<RsaKeyPair> pair = LoadPair(Location(), PairKind::Exchange);
    return pair.ok() ? pair.value().Fingerprint() : "error " + std::to_string(pair.error());
  }
};

// A file is read once a run, but one rewritten in its place, even to the
// same length, is read again.
TEST_F(KeyFileReadingTest, AFileRewrittenInPlaceIsReadAgain) {
  std::string first = testing::ReadFile(testing::CachedPairPem(KeyKind::Exchange, 0));
  std::string second = testing::ReadFile(testing::CachedPairPem(KeyKind::Exchange, 1));
  // Blank lines after the block make both the same length.
  first.append(std::max(first.size(), second.size()) - first.size(), '\n');
  second.append(first.size() - second.size(), '\n');
  testing::PlantPem(home_.KeyStore(), kContainer, KeyKind::Exchange, first);
  EXPECT_EQ(StoredExchange(), CachedPair(KeyKind::Exchange, 0).Fingerprint());

  struct stat before {};
  ASSERT_EQ(::stat(ExchangeFile().c_str(), &before), 0);
  std::ofstream(ExchangeFile(), std::ios::binary | std::ios::trunc) << second;
  struct stat after {};
  ASSERT_EQ(::stat(ExchangeFile().c_str(), &after), 0);
  ASSERT_EQ(before.st_ino, after.st_ino);
  ASSERT_EQ(before.st_size, after.st_size);
  EXPECT_EQ(StoredExchange(), CachedPair(KeyKind::Exchange, 1).Fingerprint());

  // Now too weak, in the same file: refused, as on a first reading.
  ASSERT_TRUE(Shell("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out '" +
                    (home_.Root() / "weak.pem").string() + "' 2>/dev/null"));
  std::ofstream(ExchangeFile(), std::ios::binary | std::ios::trunc) << testing::ReadFile(home_.Root() / "weak.pem");
  EXPECT_EQ(StoredExchange(), "error " + std::to_string(NTE_BAD_KEY));
}

// What was read stays remembered, yet every use looks at the file again.
TEST_F(KeyFileReadingTest, EveryUseChecksTheFileAfterItWasRead) {
  const std::string good = CachedPair(KeyKind::Exchange).Fingerprint();
  ASSERT_EQ(StoredExchange(), good);

  ASSERT_EQ(::chmod(ExchangeFile().c_str(), 0640), 0);
  EXPECT_EQ(StoredExchange(), "error " + std::to_string(NTE_PERM));
  ASSERT_EQ(::chmod(ExchangeFile().c_str(), 0600), 0);
  EXPECT_EQ(StoredExchange(), good);

  const fs::path moved = home_.Root() / "moved.pem";
  fs::rename(ExchangeFile(), moved);
  EXPECT_EQ(StoredExchange(), "error " + std::to_string(NTE_NO_KEY));
  fs::create_symlink(moved, ExchangeFile());
  EXPECT_EQ(StoredExchange(), "error " + std::to_string(NTE_PERM));
  fs::remove(ExchangeFile());
  fs::rename(moved, ExchangeFile());
  EXPECT_EQ(StoredExchange(), good);

  // The folders on the way, each looked at again.
  for (const fs::path& folder : {ContainerFolder(), home_.KeyStore(), home_.KeyStore().parent_path()}) {
    SCOPED_TRACE(folder.string());
    ASSERT_EQ(::chmod(folder.c_str(), 0750), 0);
    EXPECT_EQ(StoredExchange(), "error " + std::to_string(NTE_PERM));
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    EXPECT_EQ(StoredExchange(), good);
  }

  // Another container in the place of the one read: its own pair is handed
  // out; a link in its place is refused.
  fs::rename(ContainerFolder(), home_.Root() / "old-container");
  testing::PlantPair(home_.KeyStore(), kContainer, KeyKind::Exchange, 1);
  EXPECT_EQ(StoredExchange(), CachedPair(KeyKind::Exchange, 1).Fingerprint());
  fs::remove_all(ContainerFolder());
  fs::create_directory_symlink(home_.Root() / "old-container", ContainerFolder());
  EXPECT_EQ(StoredExchange(), "error " + std::to_string(NTE_PERM));
}

}  // namespace
}  // namespace cipherdesk::cryptoapi::test
