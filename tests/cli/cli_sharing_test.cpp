// Sending to someone else, across two homes: Alice exports her exchange
// public key, Bob checks its fingerprint and encrypts for her with -r; only
// Alice's key container (and the openssl tool with her exchange.pem) opens
// it, and Bob cannot decrypt what he sent.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/crypto/openssl_reference.h"
#include "tests/support/key_cache.h"
#include "tests/support/made_up_public_key.h"
#include "tests/support/quoted.h"
#include "tests/support/shell_output.h"
#include "tests/support/vectors.h"

namespace cipherdesk::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

class CliSharingTest : public CliTest {
 protected:
  void SetUp() override {
    PlantKeyContainer();  // Alice's, in home_
    cipherdesk::testing::PlantKeyContainer(bob_.KeyStore(), LoginName(), 1);
    WriteFile(bob_.Root() / "plain", plain_);
  }

  CliResult Bob(const std::vector<std::string>& args) const { return RunCli(bob_.Root(), args); }
  [[nodiscard]] std::string BobsPath(const std::string& name) const { return (bob_.Root() / name).string(); }

  // The fingerprint `key show` gives for `kind` ("exchange") in a home.
  static std::string ShownFingerprint(const std::string& shown, const std::string& label) {
    std::istringstream lines(shown);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with(label)) return line.substr(line.find("SHA256:"));
    }
    return {};
  }

  TempHome bob_;
  const std::string plain_ = std::string(2500, 's') + "end";
};

TEST_F(CliSharingTest, BobEncryptsForAliceAndOnlyAliceDecrypts) {
  const std::string alicePub = PathOf("alice.pub");
  const CliResult exported = Run({"key", "export", "--public", "--out", alicePub});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  const std::string aliceFingerprint = ShownFingerprint(Run({"key", "show"}).out, "exchange");
  ASSERT_THAT(aliceFingerprint, StartsWith("SHA256:"));
  EXPECT_THAT(exported.err, HasSubstr(aliceFingerprint));
  // PEM after two comment lines, the second with the fingerprint; openssl
  // reads it and finds the same fingerprint.
  const std::string file = ReadFile(alicePub);
  EXPECT_THAT(file, StartsWith("# cipherdesk exchange public key of the key container '" + LoginName() + "'\n# " +
                               aliceFingerprint + " (RSA 3072)\n-----BEGIN PUBLIC KEY-----\n"));
  std::string byOpenssl = ShellOutput("openssl pkey -pubin -in '" + alicePub +
                                      "' -outform DER | openssl dgst -sha256 -binary | openssl base64 -A");
  while (!byOpenssl.empty() && (byOpenssl.back() == '=' || byOpenssl.back() == '\n')) byOpenssl.pop_back();
  EXPECT_EQ("SHA256:" + byOpenssl, aliceFingerprint);

  // Bob is handed the file and checks it.
  fs::copy_file(alicePub, BobsPath("alice.pub"));
  const CliResult shown = Bob({"key", "show", BobsPath("alice.pub")});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(ShownFingerprint(shown.out, "public"), aliceFingerprint);

  const CliResult sent = Bob({"encrypt", "-r", BobsPath("alice.pub"), BobsPath("plain"), BobsPath("for-alice")});
  ASSERT_EQ(sent.exitCode, 0) << sent.err;
  EXPECT_THAT(sent.err, HasSubstr("only the key container of " + aliceFingerprint + " decrypts it; you cannot"));
  const std::string data = ReadFile(BobsPath("for-alice"));
  EXPECT_EQ(data.size(), kKeyHeaderLength + plain_.size());
  EXPECT_EQ(openssl::DecryptKeyHeaderData(data, ContainerFolder() / "exchange.pem"), plain_);

  // Bob cannot decrypt what he sent; Alice can.
  const CliResult bobTries = Bob({"decrypt", BobsPath("for-alice"), BobsPath("back")});
  EXPECT_EQ(bobTries.exitCode, 1);
  EXPECT_THAT(bobTries.err, HasSubstr("cannot unwrap the session key"));
  EXPECT_FALSE(fs::exists(BobsPath("back")));
  fs::copy_file(BobsPath("for-alice"), PathOf("from-bob"));
  const CliResult aliceReads = Run({"decrypt", PathOf("from-bob"), PathOf("read")});
  EXPECT_EQ(aliceReads.exitCode, 0) << aliceReads.err;
  EXPECT_EQ(ReadFile(PathOf("read")), plain_);
  // Bob's own encryptions stay his.
  ASSERT_EQ(Bob({"encrypt", BobsPath("plain"), BobsPath("own")}).exitCode, 0);
  EXPECT_EQ(Bob({"decrypt", BobsPath("own"), BobsPath("own-back")}).exitCode, 0);
}

TEST_F(CliSharingTest, WeakForeignOrMissingRecipientsAreRefusedAndNothingIsWritten) {
  const fs::path work = bob_.Root() / "work";
  fs::create_directories(work);
  (void)ShellOutput("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out '" + (work / "k.pem").string() +
                    "' 2>/dev/null && openssl pkey -in '" + (work / "k.pem").string() + "' -pubout -out '" +
                    (work / "weak.pub").string() + "'");
  fs::copy_file(VectorsDir() / "legacy-platform" / "exchange.pubblob", work / "platform.pubblob");
  WriteFile(work / "not-a-key", "hello\n");
  const struct {
    std::string file;
    std::string err;
  } cases[] = {
      {(work / "weak.pub").string(), "'" + (work / "weak.pub").string() +
                                         "' holds an RSA key of 1024 bits, too weak to encrypt for: at least 2048 "
                                         "bits are required"},
      {(work / "platform.pubblob").string(), "'" + (work / "platform.pubblob").string() +
                                                 "' holds an RSA key of 512 bits, too weak to encrypt for: at least "
                                                 "2048 bits are required"},
      {(work / "not-a-key").string(), "'" + (work / "not-a-key").string() +
                                          "' is not an RSA public key (a PEM public key, as 'key export --public' "
                                          "writes, or a PUBLICKEYBLOB)"},
      {(work / "missing").string(),
       "cannot open the public key file '" + (work / "missing").string() + "': No such file or directory"},
  };
  for (const auto& c : cases) {
    const CliResult result = Bob({"encrypt", "-r", c.file, BobsPath("plain"), BobsPath("out")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "cipherdesk-cli: " + c.err + "\n");
    EXPECT_FALSE(fs::exists(BobsPath("out")));
  }
  // A platform key is shown all the same.
  EXPECT_THAT(Bob({"key", "show", (work / "platform.pubblob").string()}).out, HasSubstr("public     RSA 512  SHA256:"));
  // A recipient and a password contradict each other.
  const CliResult both = Bob({"encrypt", "-r", (work / "weak.pub").string(), "-p", BobsPath("plain"), BobsPath("out")});
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_THAT(both.err, HasSubstr("--password and --recipient cannot be given together"));
}

// Keys with numbers no real key has, handed over as a recipient's: each is
// refused with its reason, and nothing is written. An exponent of 1 would
// have sent the session key in the clear; the others would give data that
// nobody can decrypt.
TEST_F(CliSharingTest, DegenerateRecipientKeysAreRefusedWithTheirReasonAndNothingIsWritten) {
  const fs::path work = bob_.Root() / "work";
  fs::create_directories(work);
  (void)ShellOutput("openssl pkey -in '" + CachedPairPem(KeyKind::Exchange, 1).string() + "' -pubout -out '" +
                    (work / "real.pub").string() + "'");
  const std::string n = ModulusHex(work / "real.pub");
  ASSERT_EQ(n.size(), 768u);
  std::string evenN = n;
  evenN.back() = 'E';
  const std::string allOnes(768, 'F');  // odd, 3072 bits, and divisible by 3
  const struct {
    const char* name;
    std::string n;
    std::string e;
    std::string reason;
  } cases[] = {
      {"e1", "0x" + n, "1",
       "holds an RSA key with the public exponent 1, too small to encrypt for safely: at least "
       "65537 is required"},
      {"e3", "0x" + n, "3",
       "holds an RSA key with the public exponent 3, too small to encrypt for safely: at least "
       "65537 is required"},
      {"e0", "0x" + n, "0",
       "holds an RSA key with an even public exponent, which no real key has: the file is damaged "
       "or made to fail"},
      {"e65536", "0x" + n, "65536",
       "holds an RSA key with an even public exponent, which no real key has: the file is damaged or made to fail"},
      // (Its exported numbers carry no sign; OpenSSL's check passes it now
      // and then: its encoding shows it.)
      {"negative", "-0x" + n, "65537",
       "holds an RSA key whose modulus is not a positive odd number, which no real key has: the file is damaged or "
       "made to fail"},
      {"even", "0x" + evenN, "65537",
       "holds an RSA key whose modulus is not a positive odd number, which no real key has: the file is damaged or "
       "made to fail"},
      {"tiny", "0x0F", "65537", "holds an RSA key of 4 bits, too weak to encrypt for: at least 2048 bits are required"},
      {"long", "0x" + std::string(4098, 'F'), "65537",
       "holds an RSA key of 16392 bits, longer than any that can be encrypted for: at most 16384 bits"},
      {"small-factor", "0x" + allOnes, "65537",
       "holds an RSA key that fails OpenSSL's public key check: the file is damaged or made to fail"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = work / (std::string(c.name) + ".pub");
    WriteFile(file, MadeUpPublicKeyPem(c.n, c.e, work));
    const CliResult result = Bob({"encrypt", "-r", file.string(), BobsPath("plain"), BobsPath("out")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "cipherdesk-cli: '" + file.string() + "' " + c.reason + "\n");
    EXPECT_FALSE(fs::exists(BobsPath("out")));
  }
  // The real numbers, made the same way, are taken.
  WriteFile(work / "remade.pub", MadeUpPublicKeyPem("0x" + n, "65537", work));
  EXPECT_EQ(Bob({"encrypt", "-q", "-r", (work / "remade.pub").string(), BobsPath("plain"), BobsPath("out")}).exitCode,
            0);
}

// A recipient key that is not a container's pair here: a 2048-bit key made
// by openssl, handed out as PEM or as the platform's PUBLICKEYBLOB (by
// openssl's MSBLOB writer), and held by Carol as a decrypt-only key.
class CliRecipientRuleTest : public CliSharingTest {
 protected:
  void SetUp() override {
    CliSharingTest::SetUp();
    WriteFile(bob_.Root() / "plain", sensible_);
    const std::string key = Quoted(KeyFile());
    (void)ShellOutput("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " + key +
                      " 2>/dev/null && openssl pkey -in " + key + " -pubout -out " + Quoted(BobsPath("k.pub")) +
                      " && openssl rsa -in " + key + " -pubout -outform MSBLOB -out " + Quoted(BobsPath("k.pubblob")) +
                      " 2>/dev/null && openssl rsa -in " + key + " -outform MSBLOB -out " +
                      Quoted(carol_.Root() / "k.privblob") + " 2>/dev/null");
    cipherdesk::testing::PlantKeyContainer(carol_.KeyStore(), LoginName(), 2);
  }

  [[nodiscard]] fs::path KeyFile() const { return carol_.Root() / "k.pem"; }
  CliResult Carol(const std::vector<std::string>& args, const std::string& input = "") const {
    return RunCli(carol_.Root(), args, input);
  }
  [[nodiscard]] std::string CarolsPath(const std::string& name) const { return (carol_.Root() / name).string(); }

  // What Bob sends for the key in `file`, as Carol receives it.
  std::string Sent(const std::string& file) const {
    const CliResult sent = Bob({"encrypt", "-q", "-r", BobsPath(file), BobsPath("plain"), BobsPath("sent")});
    EXPECT_EQ(sent.exitCode, 0) << sent.err;
    fs::copy_file(BobsPath("sent"), CarolsPath("received"), fs::copy_options::overwrite_existing);
    return ReadFile(BobsPath("sent"));
  }

  TempHome carol_;
  // Text, so that every chunk shows which keystream rule reads it right.
  std::string sensible_ = [] {
    std::string text;
    while (text.size() < 3500) text += "line " + std::to_string(text.size()) + " of the report\n";
    return text;
  }();
};

TEST_F(CliRecipientRuleTest, APlatformKeyGetsThePlatformsKeystreamWhichOpensslReadsChunkByChunk) {
  const std::string data = Sent("k.pubblob");
  // By openssl alone: the session key unwrapped from the reversed blob
  // body, then each 1000-byte chunk with RC4 restarted.
  const std::string sessionKey = openssl::UnwrapSessionKey(data, KeyFile());
  ASSERT_EQ(sessionKey.size(), 16u);
  const std::string ciphertext = data.substr(4 + 12 + 256);
  std::string read;
  for (std::size_t at = 0; at < ciphertext.size(); at += 1000) {
    read += openssl::Rc4(openssl::LowerHex(sessionKey), ciphertext.substr(at, 1000));
  }
  EXPECT_EQ(read, sensible_);

  // Carol holds the platform's private blob as a decrypt-only key.
  ASSERT_EQ(Carol({"key", "import", CarolsPath("k.privblob")}).exitCode, 0);
  const CliResult decrypted = Carol({"decrypt", CarolsPath("received"), CarolsPath("read")});
  EXPECT_EQ(decrypted.exitCode, 0) << decrypted.err;
  EXPECT_EQ(ReadFile(CarolsPath("read")), sensible_);
  EXPECT_THAT(decrypted.err, Not(HasSubstr("warning")));
  EXPECT_THAT(decrypted.err, Not(HasSubstr("read with")));
}

TEST_F(CliRecipientRuleTest, APemKeysDataReadsRightForItsDecryptOnlyHolder) {
  const std::string data = Sent("k.pub");
  EXPECT_EQ(openssl::DecryptKeyHeaderData(data, KeyFile()), sensible_) << "one keystream, as for our own pairs";

  // Carol imported the PEM key itself: a decrypt-only key, whose data the
  // key alone cannot tell the platform's from a sender's here.
  ASSERT_EQ(Carol({"key", "import", KeyFile().string()}).exitCode, 0);
  const CliResult inspected = Carol({"inspect", CarolsPath("received")});
  EXPECT_THAT(inspected.out, HasSubstr("the platform's data, or written for a recipient key"));
  const CliResult decrypted = Carol({"decrypt", CarolsPath("received"), CarolsPath("read")});
  EXPECT_EQ(decrypted.exitCode, 0) << decrypted.err;
  EXPECT_EQ(ReadFile(CarolsPath("read")), sensible_);
  EXPECT_THAT(decrypted.err, HasSubstr(CarolsPath("received") + ": read with one keystream over the whole data"));
  EXPECT_THAT(decrypted.err, Not(HasSubstr("warning")));
  const CliResult text = Carol({"decrypt-text", "-q"}, openssl::UpperHex(data));
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out, sensible_);

  // And recrypt moves it onto Carol's own pair, read the same way.
  const CliResult recrypted = Carol({"recrypt", CarolsPath("received")});
  EXPECT_EQ(recrypted.exitCode, 0) << recrypted.err;
  ASSERT_EQ(Carol({"decrypt", "-q", "-f", CarolsPath("received"), CarolsPath("read")}).exitCode, 0);
  EXPECT_EQ(ReadFile(CarolsPath("read")), sensible_);
}

TEST_F(CliSharingTest, APublicKeyExportNeverReplacesAFileAndTakesNoPassphrase) {
  WriteFile(PathOf("taken"), "mine");
  const CliResult refused = Run({"key", "export", "--public", "--out", PathOf("taken")});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err,
            "cipherdesk-cli: '" + PathOf("taken") + "' already exists; a key export never replaces a file\n");
  EXPECT_EQ(ReadFile(PathOf("taken")), "mine");
  const CliResult passphrase = Run({"key", "export", "--public", "--passphrase-stdin", "--out", PathOf("new.pub")});
  EXPECT_EQ(passphrase.exitCode, 2);
  EXPECT_FALSE(fs::exists(PathOf("new.pub")));
}

// `--out -`: the public key on standard output for a pipe, the same text a
// file would hold, and no file named "-".
TEST_F(CliSharingTest, APublicKeyExportToADashGoesToStandardOutput) {
  ASSERT_EQ(Run({"key", "export", "--public", "--out", PathOf("own.pub")}).exitCode, 0);
  const CliResult piped = Run({"key", "export", "--public", "--out", "-"});
  EXPECT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(piped.out, ReadFile(PathOf("own.pub")));
  EXPECT_THAT(piped.err, HasSubstr("to 'standard output'"));
  EXPECT_FALSE(fs::exists(fs::current_path() / "-"));
  EXPECT_FALSE(fs::exists(home_.Root() / "-"));
}

}  // namespace
}  // namespace cipherdesk::testing
