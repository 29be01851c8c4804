// `key show`, `key export` and `key import`: a backup made in one home
// restores the pairs in another, the openssl command alone reads it, and
// every refusal leaves the key store byte for byte as it was.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/support/key_cache.h"
#include "tests/support/quoted.h"
#include "tests/support/reencoded_pkcs8.h"
#include "tests/support/shell_output.h"
#include "tests/support/tree_snapshot.h"

namespace cipherdesk::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr const char* kPassphrase = "correct horse battery staple";
constexpr const char* kBegin = "-----BEGIN ENCRYPTED PRIVATE KEY-----";
constexpr const char* kEnd = "-----END ENCRYPTED PRIVATE KEY-----";

// The fingerprint of a PEM private key, computed by the openssl command.
std::string OpensslFingerprint(const fs::path& pem, const std::string& passin = "") {
  std::string base64 = ShellOutput("openssl pkey -in " + Quoted(pem) + passin +
                                   " -pubout -outform DER | openssl dgst -sha256 -binary | openssl base64 -A");
  while (!base64.empty() && base64.back() == '=') base64.pop_back();
  return "SHA256:" + base64;
}

std::string PublicPem(const fs::path& pem, const std::string& passin = "") {
  return ShellOutput("openssl pkey -in " + Quoted(pem) + passin + " -pubout");
}

// The encrypted blocks of a backup, each with its BEGIN and END lines.
std::vector<std::string> Blocks(const std::string& backup) {
  std::vector<std::string> blocks;
  for (std::size_t from = 0; (from = backup.find(kBegin, from)) != std::string::npos;) {
    const std::size_t end = backup.find(kEnd, from) + std::string(kEnd).size();
    blocks.push_back(backup.substr(from, end - from) + "\n");
    from = end;
  }
  return blocks;
}

class CliKeyTest : public CliTest {
 protected:
  void SetUp() override {
    WriteFile(PathOf("pass"), std::string(kPassphrase) + "\n");
    WriteFile(PathOf("wrong"), "incorrect horse\n");
  }

  CliResult Export(const std::string& out) const {
    return Run({"key", "export", "--out", out, "--passphrase-file", PathOf("pass")});
  }
  CliResult Import(const fs::path& home, const std::string& file, const std::string& passFile) const {
    return RunCli(home, {"key", "import", file, "--passphrase-file", passFile});
  }
  // A backup of the cached pairs (variant 0), made by the program.
  std::string MakeBackup() const {
    PlantKeyContainer();
    const CliResult exported = Export(PathOf("backup"));
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    return PathOf("backup");
  }
  [[nodiscard]] std::string ShowLine(KeyKind kind, const char* name, unsigned variant = 0) const {
    return std::string(name) + "RSA 3072  " + OpensslFingerprint(CachedPairPem(kind, variant));
  }

  const std::string passin_ = " -passin file:" + Quoted(PathOf("pass"));
};

TEST_F(CliKeyTest, ShowPrintsNameFolderAndOpensslsFingerprints) {
  PlantKeyContainer();
  const CliResult shown = Run({"key", "show"});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(shown.out, "container  " + LoginName() + "\nfolder     " + ContainerFolder().string() + "\n" +
                           ShowLine(KeyKind::Signature, "signature  ") + "\n" +
                           ShowLine(KeyKind::Exchange, "exchange   ") + "\n");
  EXPECT_THAT(shown.err, IsEmpty());
}

TEST_F(CliKeyTest, ShowWithoutContainerFailsAndCreatesNothing) {
  const CliResult shown = Run({"key", "show"});
  EXPECT_EQ(shown.exitCode, 1);
  EXPECT_THAT(shown.err, HasSubstr("no key container yet"));
  EXPECT_THAT(shown.err, HasSubstr("`cipherdesk-cli init`"));
  EXPECT_FALSE(StoreTouched());
}

TEST_F(CliKeyTest, BackupRestoresThePairsInAnotherHome) {
  const std::string backup = MakeBackup();
  EXPECT_EQ(fs::status(backup).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  WriteFile(PathOf("plain"), std::string("\0secret\n", 8) + std::string(2500, 'x'));
  ASSERT_EQ(Run({"encrypt", PathOf("plain"), PathOf("enc")}).exitCode, 0);

  const TempHome other;
  const CliResult imported = Import(other.Root(), backup, PathOf("pass"));
  EXPECT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_THAT(imported.err,
              AllOf(HasSubstr("restored"), HasSubstr(OpensslFingerprint(CachedPairPem(KeyKind::Exchange)))));
  const fs::path otherContainer = other.KeyStore() / LoginName();
  for (const fs::path& folder : {other.DataHome() / "cipherdesk", other.KeyStore(), otherContainer}) {
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
  }
  for (const char* file : {"signature.pem", "exchange.pem"}) {
    EXPECT_EQ(fs::status(otherContainer / file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  }

  const CliResult decrypted = RunCli(other.Root(), {"decrypt", PathOf("enc"), PathOf("dec")});
  EXPECT_EQ(decrypted.exitCode, 0) << decrypted.err;
  EXPECT_EQ(ReadFile(PathOf("dec")), ReadFile(PathOf("plain")));

  const CliResult here = Run({"key", "show"});
  const CliResult there = RunCli(other.Root(), {"key", "show"});
  ASSERT_EQ(here.exitCode, 0);
  ASSERT_EQ(there.exitCode, 0);
  // The same lines but the folder's.
  auto withoutFolder = [](std::string text) {
    const std::size_t folder = text.find("folder");
    return text.erase(folder, text.find("signature") - folder);
  };
  EXPECT_EQ(withoutFolder(here.out), withoutFolder(there.out));

  // Again: the same pairs are there, so nothing to do.
  const auto before = Snapshot(other.DataHome());
  const CliResult again = Import(other.Root(), backup, PathOf("pass"));
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_THAT(again.err, HasSubstr("already holds exactly these pairs"));
  EXPECT_EQ(Snapshot(other.DataHome()), before);
}

// A container holding the backup's signature pair only gets the exchange
// pair; the stored file is left as it was.
TEST_F(CliKeyTest, ImportCompletesAContainerHoldingOneOfThePairs) {
  const std::string backup = MakeBackup();
  const TempHome other;
  const fs::path signature = PlantPair(other.KeyStore(), LoginName(), KeyKind::Signature);
  const std::string stored = ReadFile(signature);
  const CliResult imported = Import(other.Root(), backup, PathOf("pass"));
  EXPECT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_EQ(ReadFile(signature), stored);
  EXPECT_EQ(PublicPem(other.KeyStore() / LoginName() / "exchange.pem"), PublicPem(CachedPairPem(KeyKind::Exchange)));
}

// A decryption makes no keys: with the exchange pair gone it says which
// pair and how to bring it back, and leaves the store as it is, so that the
// backup still restores it.
TEST_F(CliKeyTest, ADecryptThatFindsItsPairMissingSaysWhichAndMakesNone) {
  const std::string backup = MakeBackup();
  WriteFile(PathOf("plain"), "for my own key only\n");
  ASSERT_EQ(Run({"encrypt", "-q", PathOf("plain"), PathOf("own")}).exitCode, 0);
  const CliResult hex = Run({"encrypt-text", "-q"}, "for my own key only");
  ASSERT_EQ(hex.exitCode, 0);
  fs::remove(ContainerFolder() / "exchange.pem");
  const auto before = Snapshot(home_.DataHome());
  const std::string missing =
      "this data is wrapped for your key-exchange pair, and your key container has none (exchange.pem is missing "
      "from " +
      ContainerFolder().string() +
      "); nothing was created. Restore it from your backup with "
      "`cipherdesk-cli key import BACKUP`";
  const CliResult file = Run({"decrypt", PathOf("own"), PathOf("back")});
  EXPECT_EQ(file.exitCode, 1);
  EXPECT_EQ(file.err, "cipherdesk-cli: " + PathOf("own") + ": " + missing + "\n");
  const CliResult text = Run({"decrypt-text"}, hex.out);
  EXPECT_EQ(text.exitCode, 1);
  EXPECT_EQ(text.err, "cipherdesk-cli: standard input: " + missing + "\n");
  EXPECT_EQ(Snapshot(home_.DataHome()), before);
  EXPECT_FALSE(fs::exists(PathOf("back")));

  const CliResult restored = Import(home_.Root(), backup, PathOf("pass"));
  EXPECT_EQ(restored.exitCode, 0) << restored.err;
  const CliResult decrypted = Run({"decrypt", "-q", PathOf("own"), PathOf("back")});
  EXPECT_EQ(decrypted.exitCode, 0) << decrypted.err;
  EXPECT_EQ(ReadFile(PathOf("back")), "for my own key only\n");
}

// A password needs no key store: its decryption makes none.
TEST_F(CliKeyTest, APasswordDecryptionMakesNoKeyStore) {
  const TempHome sender;
  WriteFile(sender.Root() / "plain", "a note\n");
  ASSERT_EQ(RunCli(sender.Root(), {"encrypt", "-q", "--password-file", PathOf("pass"),
                                   (sender.Root() / "plain").string(), PathOf("note.enc")})
                .exitCode,
            0);
  const CliResult decrypted = Run({"decrypt", "--password-file", PathOf("pass"), PathOf("note.enc"), PathOf("note")});
  EXPECT_EQ(decrypted.exitCode, 0) << decrypted.err;
  EXPECT_EQ(ReadFile(PathOf("note")), "a note\n");
  EXPECT_THAT(decrypted.err, Not(HasSubstr("creating")));
  EXPECT_FALSE(StoreTouched());
}

TEST_F(CliKeyTest, OpensslReadsEachBlockAndShowsTheKdf) {
  const std::string backup = ReadFile(MakeBackup());
  EXPECT_THAT(backup, AllOf(HasSubstr("# signature RSA 3072 " + OpensslFingerprint(CachedPairPem(KeyKind::Signature))),
                            HasSubstr("# exchange RSA 3072 " + OpensslFingerprint(CachedPairPem(KeyKind::Exchange))),
                            HasSubstr(LoginName())));
  const std::vector<std::string> blocks = Blocks(backup);
  ASSERT_EQ(blocks.size(), 2u);
  const KeyKind kinds[2] = {KeyKind::Signature, KeyKind::Exchange};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const fs::path block = PathOf("block" + std::to_string(i));
    WriteFile(block, blocks[i]);
    EXPECT_EQ(PublicPem(block, passin_), PublicPem(CachedPairPem(kinds[i])));
    const std::string parsed = ShellOutput("openssl asn1parse -in " + Quoted(block));
    EXPECT_THAT(parsed, AllOf(HasSubstr(":PBES2"), HasSubstr(":PBKDF2"), HasSubstr(":hmacWithSHA256"),
                              HasSubstr(":aes-256-cbc")));
    // PBKDF2's parameters: a 16-byte salt, then 600000 (0x0927C0) iterations.
    std::vector<std::string> lines;
    std::istringstream in(parsed);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::size_t kdf = 0;
    while (kdf < lines.size() && lines[kdf].find(":PBKDF2") == std::string::npos) ++kdf;
    ASSERT_LT(kdf + 3, lines.size()) << parsed;
    EXPECT_THAT(lines[kdf + 2], HasSubstr("l=  16 prim: OCTET STRING"));
    EXPECT_THAT(lines[kdf + 3], HasSubstr("prim: INTEGER           :0927C0"));
  }
  EXPECT_NE(blocks[0], blocks[1]);
}

// Each refused import exits 1 and leaves the store (or its absence) as it was.
TEST_F(CliKeyTest, RefusedImportsChangeNothing) {
  const std::string backup = MakeBackup();
  const std::string text = ReadFile(backup);
  const std::vector<std::string> blocks = Blocks(text);
  ASSERT_EQ(blocks.size(), 2u);

  std::string damaged = text;
  damaged[text.find(kBegin, text.find(kEnd)) + 300] ^= 0x01;
  WriteFile(PathOf("damaged"), damaged);
  // A valid signature block, then a 1024-bit key encrypted the same way.
  const fs::path weak = PathOf("weak.pem");
  ShellOutput(
      "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 2>/dev/null | openssl pkcs8 -topk8 -v2 "
      "aes-256-cbc -passout file:" +
      Quoted(PathOf("pass")) + " -out " + Quoted(weak));
  WriteFile(PathOf("weak-backup"), blocks[0] + ReadFile(weak));
  WriteFile(PathOf("empty"), "\n");
  // A backup's first line, then one block: a backup cut short. (One block
  // alone is one key from elsewhere, which becomes a decrypt-only key.)
  WriteFile(PathOf("one-block"), text.substr(0, text.find('\n') + 1) + blocks[0]);
  // The signature block as written, but naming 2^31-1 PBKDF2 iterations:
  // minutes of derivation if it were run.
  WriteFile(PathOf("costly"), Reencoded(blocks[0], Pbes2Pbkdf2(2147483647), home_.Root()) + blocks[1]);

  const TempHome holdingOthers;
  cipherdesk::testing::PlantKeyContainer(holdingOthers.KeyStore(), LoginName(), 1);
  const TempHome fresh;

  const struct {
    const char* what;
    const TempHome& home;
    std::string file;
    std::string passFile;
    std::vector<std::string> said;
  } cases[] = {
      {"over other pairs",
       holdingOthers,
       backup,
       PathOf("pass"),
       {"holds other key pairs", "move the existing folder aside",
        OpensslFingerprint(CachedPairPem(KeyKind::Exchange, 1)), OpensslFingerprint(CachedPairPem(KeyKind::Exchange))}},
      {"a wrong passphrase", fresh, backup, PathOf("wrong"), {"wrong passphrase, or the file is damaged"}},
      {"a wrong passphrase over pairs", holdingOthers, backup, PathOf("wrong"), {"wrong passphrase"}},
      {"a damaged backup", fresh, PathOf("damaged"), PathOf("pass"), {"second key (the exchange pair)"}},
      {"a 1024-bit block", fresh, PathOf("weak-backup"), PathOf("pass"), {"1024 bits", "at least 2048"}},
      {"a costly derivation",
       fresh,
       PathOf("costly"),
       PathOf("pass"),
       {"the key derivation of the first key (the signature pair) of '" + PathOf("costly") +
        "' is too costly (2147483647 iterations); the backup is damaged or not ours"}},
      {"one block only", fresh, PathOf("one-block"), PathOf("pass"), {"holds 1 encrypted private keys"}},
      {"an empty passphrase", fresh, backup, PathOf("empty"), {"empty passphrase is refused"}},
      {"a missing file", fresh, PathOf("nowhere"), PathOf("pass"), {"cannot open the key backup"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = Snapshot(c.home.DataHome());
    const CliResult result = Import(c.home.Root(), c.file, c.passFile);
    EXPECT_EQ(result.exitCode, 1);
    for (const std::string& part : c.said) EXPECT_THAT(result.err, HasSubstr(part));
    EXPECT_EQ(Snapshot(c.home.DataHome()), before);
  }
  EXPECT_FALSE(fs::exists(fresh.DataHome() / "cipherdesk"));
}

// Backups made by `openssl pkcs8 -topk8 -scrypt` (N=16384, r=8, p=1) restore;
// one naming a huge N is refused without deriving, and not as a wrong
// passphrase.
TEST_F(CliKeyTest, ImportReadsOpensslScryptBlocksAndRefusesAHugeN) {
  std::string blocks[2];
  const KeyKind kinds[2] = {KeyKind::Signature, KeyKind::Exchange};
  for (int i = 0; i < 2; ++i) {
    blocks[i] = ShellOutput("openssl pkcs8 -topk8 -scrypt -passout file:" + Quoted(PathOf("pass")) + " -in " +
                            Quoted(CachedPairPem(kinds[i])));
  }
  WriteFile(PathOf("scrypt"), blocks[0] + blocks[1]);
  const TempHome other;
  const CliResult imported = Import(other.Root(), PathOf("scrypt"), PathOf("pass"));
  EXPECT_EQ(imported.exitCode, 0) << imported.err;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(PublicPem(other.KeyStore() / LoginName() / (i == 0 ? "signature.pem" : "exchange.pem")),
              PublicPem(CachedPairPem(kinds[i])));
  }

  WriteFile(PathOf("huge"), blocks[0] + Reencoded(blocks[1], Pbes2Scrypt(std::uint64_t{1} << 30, 8, 1), home_.Root()));
  const TempHome fresh;
  const CliResult refused = Import(fresh.Root(), PathOf("huge"), PathOf("pass"));
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "cipherdesk-cli: the key derivation of the second key (the exchange pair) of '" +
                             PathOf("huge") +
                             "' is too costly (scrypt N=1073741824, r=8, p=1); the backup is "
                             "damaged or not ours; nothing changed\n");
  EXPECT_FALSE(fs::exists(fresh.DataHome() / "cipherdesk"));
}

TEST_F(CliKeyTest, RefusedExportsWriteNothing) {
  PlantKeyContainer();
  WriteFile(PathOf("taken"), "someone else's file\n");
  WriteFile(PathOf("empty"), "\n");
  const auto store = Snapshot(home_.DataHome());

  const CliResult overExisting = Export(PathOf("taken"));
  EXPECT_EQ(overExisting.exitCode, 1);
  EXPECT_THAT(overExisting.err, HasSubstr("already exists"));
  EXPECT_EQ(ReadFile(PathOf("taken")), "someone else's file\n");

  const CliResult empty = Run({"key", "export", "--out", PathOf("new"), "--passphrase-file", PathOf("empty")});
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_THAT(empty.err, HasSubstr("empty passphrase is refused"));
  EXPECT_FALSE(fs::exists(PathOf("new")));

  const CliResult stdinEmpty = Run({"key", "export", "--out", PathOf("new"), "--passphrase-stdin"}, "");
  EXPECT_EQ(stdinEmpty.exitCode, 1);
  EXPECT_FALSE(fs::exists(PathOf("new")));

  const CliResult noFolder = Export(PathOf("missing/backup"));
  EXPECT_EQ(noFolder.exitCode, 1);
  EXPECT_THAT(noFolder.err, HasSubstr("cannot write the key backup"));

  // Nothing left beside the outputs either.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(home_.Root())) names.push_back(entry.path().filename());
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("data", "pass", "wrong", "taken", "empty"));
  EXPECT_EQ(Snapshot(home_.DataHome()), store);
}

TEST_F(CliKeyTest, PassphraseFromStandardInputWorksBothWays) {
  PlantKeyContainer();
  const CliResult exported =
      Run({"key", "export", "--out", PathOf("backup"), "--passphrase-stdin"}, std::string(kPassphrase) + "\n");
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  WriteFile(PathOf("block"), Blocks(ReadFile(PathOf("backup")))[1]);
  EXPECT_EQ(PublicPem(PathOf("block"), passin_), PublicPem(CachedPairPem(KeyKind::Exchange)));
  const TempHome other;
  const CliResult imported =
      RunCli(other.Root(), {"key", "import", PathOf("backup"), "--passphrase-stdin"}, std::string(kPassphrase) + "\n");
  EXPECT_EQ(imported.exitCode, 0) << imported.err;
}

TEST_F(CliKeyTest, UsageMistakesExitWithTwoAndTouchNothing) {
  const std::vector<std::string> mistakes[] = {
      {"key"},
      {"key", "frobnicate"},
      {"key", "export"},
      {"key", "export", "--out", PathOf("b"), "--passphrase", "secret"},
      {"key", "export", "--out", PathOf("b"), "--passphrase-file", PathOf("pass"), "--passphrase-stdin"},
      {"key", "import"},
      {"key", "import", PathOf("b"), PathOf("c")},
  };
  for (const auto& args : mistakes) {
    SCOPED_TRACE(args.size());
    const CliResult result = Run(args, std::string(kPassphrase) + "\n");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.err, Not(IsEmpty()));
    EXPECT_FALSE(StoreTouched());
    EXPECT_FALSE(fs::exists(PathOf("b")));
  }
}

TEST_F(CliKeyTest, PlantedWeakExchangePairFailsAnEncryptionWithItsSizeNamed) {
  PlantKeyContainer();
  const std::string weak = ShellOutput("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 2>/dev/null");
  PlantPem(home_.KeyStore(), LoginName(), KeyKind::Exchange, weak);
  WriteFile(PathOf("plain"), "text\n");
  const auto before = Snapshot(home_.DataHome());
  locale_ = kChineseLocale;
  const CliResult result = Run({"encrypt", PathOf("plain"), PathOf("enc")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.err, HasSubstr("cipherdesk-cli: 查詢交換金鑰對時發生錯誤 80090003\n"));
  EXPECT_THAT(result.err, HasSubstr("cipherdesk-cli: 金鑰對檔案「" + (ContainerFolder() / "exchange.pem").string() +
                                    "」存放的是 1024 位元的 RSA 金鑰，強度不足：至少需要 2048 位元\n"));
  locale_ = kEnglishLocale;
  EXPECT_THAT(Run({"encrypt", PathOf("plain"), PathOf("enc")}).err,
              HasSubstr("cipherdesk-cli: the key pair file '" + (ContainerFolder() / "exchange.pem").string() +
                        "' holds an RSA key of 1024 bits, too weak: at least 2048 bits are required\n"));
  EXPECT_EQ(Snapshot(home_.DataHome()), before);
}

}  // namespace
}  // namespace cipherdesk::testing
