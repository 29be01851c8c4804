// Keys from elsewhere, in every form the platform and openssl write them,
// read to the same key as the openssl command reads; and every file that is
// not a usable private key refused for what it is.

#include <gtest/gtest.h>

#include <optional>

#include "platform/keys/foreign_key_file.h"
#include "tests/platform/cryptoapi/provider_test_support.h"
#include "tests/support/quoted.h"
#include "tests/support/shell_output.h"

namespace cipherdesk::cryptoapi::test {
namespace {

namespace fs = std::filesystem;
using Status = ForeignKeyReading::Status;
using testing::Quoted;

constexpr const char* kPassphrase = "hunter2";

fs::path Legacy(const char* name) { return testing::VectorsDir() / "legacy-platform" / name; }

// The openssl command's SHA-256 fingerprint of a private key's public half.
std::string OpensslFingerprint(const fs::path& pem) {
  std::string base64 = testing::ShellOutput("openssl pkey -in " + Quoted(pem) +
                                            " -pubout -outform DER | openssl dgst -sha256 -binary | openssl base64 -A");
  while (!base64.empty() && base64.back() == '=') base64.pop_back();
  return "SHA256:" + base64;
}

class ForeignKeyFileTest : public ::testing::Test {
 protected:
  fs::path Made(const std::string& name, const std::string& opensslArguments) {
    const fs::path path = home_.Root() / name;
    EXPECT_TRUE(Shell("openssl " + opensslArguments + " -out " + Quoted(path) + " 2>/dev/null")) << name;
    return path;
  }

  // Reads `path`, giving `passphrase` when asked; counts the questions.
  ForeignKeyReading Read(const fs::path& path, std::optional<std::string> passphrase = kPassphrase) {
    const Bytes content = ToBytes(testing::ReadFile(path));
    asked_ = 0;
    return ReadForeignKey(content, [&]() -> std::optional<SecretBytes> {
      ++asked_;
      if (!passphrase) return std::nullopt;
      return SecretBytes(passphrase->begin(), passphrase->end());
    });
  }

  testing::TempHome home_;
  int asked_ = 0;
};

TEST_F(ForeignKeyFileTest, ReadsEveryFormToTheKeyOpensslReads) {
  const fs::path pem = Legacy("exchange.pkcs8.pem");
  const std::string in = " -in " + Quoted(pem);
  const std::string legacy = " -provider legacy -provider default";
  const struct {
    fs::path file;
    KeyFileForm form;
    bool protectedByPassphrase;
  } cases[] = {
      {Legacy("exchange.privblob"), KeyFileForm::kPrivateKeyBlob, false},
      {Legacy("exchange.pvk"), KeyFileForm::kPvk, false},
      {pem, KeyFileForm::kPem, false},
      {Made("pkcs8.der", "pkcs8 -topk8 -nocrypt -outform DER" + in), KeyFileForm::kDer, false},
      {Made("pkcs1.pem", "rsa -traditional" + in), KeyFileForm::kPem, false},
      {Made("pkcs1.der", "rsa -traditional -outform DER" + in), KeyFileForm::kDer, false},
      {Made("sealed.pem", "pkcs8 -topk8 -v2 aes-256-cbc -passout pass:" + std::string(kPassphrase) + in),
       KeyFileForm::kPem, true},
      {Made("sealed.der", "pkcs8 -topk8 -v2 aes-256-cbc -outform DER -passout pass:" + std::string(kPassphrase) + in),
       KeyFileForm::kDer, true},
      {Made("pkcs1-aes.pem", "rsa -traditional -aes128 -passout pass:" + std::string(kPassphrase) + in),
       KeyFileForm::kPem, true},
      {Made("sealed.pvk", "rsa -outform PVK -passout pass:" + std::string(kPassphrase) + legacy + in),
       KeyFileForm::kPvk, true},
  };
  const std::string expected = OpensslFingerprint(pem);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    const ForeignKeyReading reading = Read(c.file);
    EXPECT_EQ(reading.form, c.form);
    ASSERT_EQ(reading.status, Status::kRead);
    EXPECT_EQ(reading.key->Fingerprint(), expected);
    EXPECT_EQ(reading.key->Bits(), 512u);
    EXPECT_EQ(asked_, c.protectedByPassphrase ? 1 : 0) << "asked only when protected, and once";
  }
}

TEST_F(ForeignKeyFileTest, RefusesWhatIsNotAUsablePrivateKeyForWhatItIs) {
  const std::string blob = testing::ReadFile(Legacy("exchange.privblob"));
  testing::WriteFile(home_.Root() / "cut.privblob", blob.substr(0, 200));
  testing::WriteFile(home_.Root() / "noise.bin", "not a key at all");
  std::string damagedPem = testing::ReadFile(Legacy("exchange.pkcs8.pem"));
  damagedPem[100] = damagedPem[100] == 'A' ? 'B' : 'A';
  testing::WriteFile(home_.Root() / "damaged.pem", damagedPem);
  const fs::path ec = Made("ec.pem", "genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256");
  const fs::path sealedPvk =
      Made("sealed.pvk", "rsa -outform PVK -passout pass:" + std::string(kPassphrase) +
                             " -provider legacy -provider default -in " + Quoted(Legacy("exchange.pkcs8.pem")));
  const struct {
    fs::path file;
    std::optional<std::string> passphrase;
    Status status;
  } cases[] = {
      {home_.Root() / "cut.privblob", kPassphrase, Status::kDamaged},
      {home_.Root() / "damaged.pem", kPassphrase, Status::kDamaged},
      {home_.Root() / "noise.bin", kPassphrase, Status::kUnrecognised},
      {Legacy("exchange.pubblob"), kPassphrase, Status::kPublicOnly},
      {Legacy("exchange.pub.pem"), kPassphrase, Status::kPublicOnly},
      {ec, kPassphrase, Status::kUnusable},
      {sealedPvk, std::string("wrong"), Status::kWrongPassphrase},
      {sealedPvk, std::nullopt, Status::kNoPassphrase},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    const ForeignKeyReading reading = Read(c.file, c.passphrase);
    EXPECT_EQ(reading.status, c.status);
    EXPECT_FALSE(reading.key.has_value());
  }
  EXPECT_EQ(Read(ec).unusable.algorithm, "EC");
}

}  // namespace
}  // namespace cipherdesk::cryptoapi::test
