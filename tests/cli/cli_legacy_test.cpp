// The platform's own data on the command line (tests/vectors/legacy-platform):
// its password data with --compat, its keys imported as decrypt-only keys,
// its key-header data opened with no option at all, `inspect` and
// `recrypt`. Expectations come from the platform's files and from the
// openssl command.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/cli/cli_fixture.h"
#include "tests/support/quoted.h"
#include "tests/support/shell_output.h"
#include "tests/support/tree_snapshot.h"
#include "tests/support/vectors.h"

namespace cipherdesk::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Matched as a substring of stderr. An encrypt run with --compat must print it, and the same run
// with -q must leave stderr empty.
constexpr const char* kCompatWarning = "--compat enciphers every 1000 bytes with the same keystream";

// Reference files are the source of expected bytes. Tests hand the command the copies under
// `legacy/` or those made by Copy(), so a run that altered its input could not alter what it is
// compared with.
fs::path Reference(const char* name) { return VectorsDir() / "legacy-platform" / name; }
std::string Vector(const char* name) { return ReadFile(Reference(name)); }

// Computes the fingerprint independently of the program under test: SHA-256 over the DER public
// key that openssl derives from a private key PEM, then base64 on one line. A 32-byte digest
// encodes to 44 characters ending in one '=', and the loop strips it, leaving 43 after the
// "SHA256:" prefix.
std::string OpensslFingerprint(const fs::path& pem) {
  std::string base64 = ShellOutput("openssl pkey -in " + Quoted(pem) +
                                   " -pubout -outform DER | openssl dgst -sha256 -binary | "
                                   "openssl base64 -A");
  while (!base64.empty() && base64.back() == '=') base64.pop_back();
  return "SHA256:" + base64;
}

// Returns the permission bits with setuid, setgid and sticky, and without the file type, so a
// result compares directly with an octal literal such as 0640. If stat fails, the expectation is
// recorded and the zeroed struct makes the result 0.
mode_t ModeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Each test gets a home holding a key container, a password file `pw` and a private copy of the
// platform's files in `legacy/`. Tests run the command in that home and compare exit code, stderr,
// stdout and written files. Exit codes follow one scheme: 0 for success even with a warning, 1 for
// a failure on a file or key, 2 for options refused before any work, 130 for an interrupt.
class CliLegacyTest : public CliTest {
 protected:
  void SetUp() override {
    PlantKeyContainer();
    // The newline ends the line and is not part of the password: the openssl comparison below uses
    // the MD5 of the six letters alone.
    WriteFile(PathOf("pw"), "secret\n");
    // Sources are opened for this process alone: each test reads its own copies.
    fs::create_directory(home_.Root() / "legacy");
    // copy_file throws on a directory, so the reference folder has to stay flat.
    for (const auto& entry : fs::directory_iterator(VectorsDir() / "legacy-platform")) {
      fs::copy_file(entry.path(), home_.Root() / "legacy" / entry.path().filename());
    }
  }

  // The test's copy of a reference file.
  [[nodiscard]] fs::path Legacy(const char* name) const { return home_.Root() / "legacy" / name; }

  // Imports the 512-bit key from its PRIVATEKEYBLOB form, after which the `kh_*` data can be
  // opened. It uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns
  // a value; a failed import is recorded and the test goes on. The result is returned so that a
  // caller can look at the messages.
  CliResult ImportPlatformKey() const {
    const CliResult imported = Run({"key", "import", Legacy("exchange.privblob").string()});
    EXPECT_EQ(imported.exitCode, 0) << imported.err;
    return imported;
  }

  // A copy of a platform file that a test may change.
  std::string Copy(const char* vector, const std::string& name,
                   fs::perms mode = fs::perms::owner_read | fs::perms::owner_write) const {
    // The bytes come from the reference file, not from `legacy/`, so calling this again with the
    // same name resets a file that an earlier step may have changed.
    WriteFile(PathOf(name), Vector(vector));
    // The mode is set after writing, so the umask has no say in it. The default is 0600.
    fs::permissions(PathOf(name), mode);
    return PathOf(name);
  }
};

// Equality of the ciphertexts can be demanded because password data has neither salt nor header:
// the same password, rule and plaintext give the same bytes each time. The two directions are
// checked separately, so a mistake that cancels itself out in a round trip still shows.
TEST_F(CliLegacyTest, CompatReadsAndWritesThePlatformsPasswordDataByteForByte) {
  const struct {
    const char* compat;
    const char* file;
  } cases[] = {{"windows", "pw_default.bin"}, {"windows-base", "pw_base.bin"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Output names derive from the case's file, as in `pw_default.bin.plain` and
    // `pw_default.bin.mine`, so the two cases do not meet each other's output.
    const std::string read = PathOf(std::string(c.file) + ".plain");
    const CliResult decrypted =
        Run({"decrypt", "--compat", c.compat, "--password-file", PathOf("pw"), Legacy(c.file).string(), read});
    EXPECT_EQ(decrypted.exitCode, 0) << decrypted.err;
    EXPECT_EQ(ReadFile(read), Vector("plain.bin"));

    const std::string written = PathOf(std::string(c.file) + ".mine");
    const CliResult encrypted =
        Run({"encrypt", "--compat", c.compat, "--password-file", PathOf("pw"), Legacy("plain.bin").string(), written});
    EXPECT_EQ(encrypted.exitCode, 0) << encrypted.err;
    EXPECT_EQ(ReadFile(written), Vector(c.file)) << "what the platform wrote, byte for byte";
    EXPECT_THAT(encrypted.err, HasSubstr(kCompatWarning));

    // The run above already wrote this target, hence -f. With -q even the keystream warning must
    // be silent.
    const CliResult quiet = Run({"encrypt", "-q", "-f", "--compat", c.compat, "--password-file", PathOf("pw"),
                                 Legacy("plain.bin").string(), written});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err, "");
  }
}

// Without --compat the platform's password data reads right for its first
// chunk only: the format cannot tell, which is why the option exists.
TEST_F(CliLegacyTest, WithoutCompatOnlyThePlatformsFirstChunkReadsRight) {
  // Exit code 0 is expected although most of the output is wrong: the outcome of a decryption does
  // not depend on whether the result makes sense.
  const CliResult decrypted =
      Run({"decrypt", "--password-file", PathOf("pw"), Legacy("pw_default.bin").string(), PathOf("out")});
  EXPECT_EQ(decrypted.exitCode, 0) << decrypted.err;
  const std::string read = ReadFile(PathOf("out"));
  const std::string plain = Vector("plain.bin");
  // Both ways of enciphering use the same keystream for bytes 0 to 999. From byte 1000 the
  // platform starts that keystream again while the default continues it, so the remaining 2500 of
  // the 3500 bytes must not match.
  EXPECT_EQ(read.substr(0, 1000), plain.substr(0, 1000));
  EXPECT_NE(read.substr(1000), plain.substr(1000));
}

// The data carries no check, so the decryption is looked at: every wrong
// password, and every --compat missing or not needed, gets one warning line
// naming what to try; the right choice none. The outcome stays as it was.
TEST_F(CliLegacyTest, TheCheckWarnsOfEveryWrongPasswordOrRuleOnThePlatformsData) {
  // One letter more than the right password, which is enough to give an unrelated key.
  WriteFile(PathOf("bad"), "secrets\n");
  const struct {
    const char* file;
    const char* password;
    const char* compat;   // "" for none
    const char* warning;  // "" for none
  } cases[] = {
      {"pw_default.bin", "pw", "windows", ""},
      {"pw_default.bin", "bad", "windows",
       "looks random from its first byte: most likely a wrong password, or a --compat"},
      {"pw_default.bin", "pw", "",
       "only the first 1000 bytes of the decrypted data make sense, the rest looks random: "
       "the platform wrote it, most likely; decrypt it again with --compat windows"},
      {"pw_default.bin", "pw", "windows-base", "looks random from its first byte"},
      {"pw_base.bin", "pw", "windows-base", ""},
      {"pw_base.bin", "bad", "windows-base", "looks random from its first byte"},
      {"pw_base.bin", "pw", "", "(try --compat windows-base)"},
      {"pw_base.bin", "pw", "windows", "looks random from its first byte"},
  };
  // The cases cross both platform files with a right or wrong password and a right, missing or
  // unsuitable --compat. They all write to the same `out`, which is why -f is passed. The -q shows
  // that these warnings are printed even in quiet mode.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.password + " " + c.compat);
    std::vector<std::string> args = {"decrypt", "-q", "-f", "--password-file", PathOf(c.password)};
    // An empty string means the option is left out altogether; it is not passed with an empty
    // value.
    if (*c.compat != '\0') args.insert(args.end(), {"--compat", c.compat});
    args.insert(args.end(), {Legacy(c.file).string(), PathOf("out")});
    const CliResult decrypted = Run(args);
    EXPECT_EQ(decrypted.exitCode, 0) << decrypted.err;
    // A silent run must also have produced the right plaintext, so silence cannot come from a
    // check that simply did not run on good data.
    if (*c.warning == '\0') {
      EXPECT_EQ(decrypted.err, "");
      EXPECT_EQ(ReadFile(PathOf("out")), Vector("plain.bin"));
    } else {
      // The prefix and the single newline together pin stderr to one warning that names the input
      // file; a second message would add another newline.
      EXPECT_THAT(decrypted.err, StartsWith("cipherdesk-cli: warning: " + Legacy(c.file).string() + ": "));
      EXPECT_THAT(decrypted.err, HasSubstr(c.warning));
      EXPECT_EQ(std::count(decrypted.err.begin(), decrypted.err.end(), '\n'), 1) << "one line";
    }
  }
}

// Rebuilds the expected ciphertext without the program's own cipher code. The sizes sit on both
// sides of the 1000-byte boundaries: 999 and 1000 stay within one chunk, 1001 puts one byte in a
// second, 2000 fills two and 2001 starts a third.
TEST_F(CliLegacyTest, CompatChunksMatchOpensslRestartedAtEveryBoundary) {
  // RC4 under MD5("secret"), its first 1000 keystream bytes, by openssl.
  const std::string stream = ShellOutput(
      "head -c 1000 /dev/zero | openssl enc -rc4 -provider legacy -provider default -nosalt -K "
      "5ebe2294ecd0e0f08eab7690d2a6ee69");
  // Stops the test here if openssl gave no RC4 output, for example because the legacy provider is
  // not installed. The loop below indexes up to stream[999] and would otherwise read past the end.
  ASSERT_EQ(stream.size(), 1000u);
  for (const std::size_t size : {999, 1000, 1001, 2000, 2001}) {
    SCOPED_TRACE(size);
    std::string plain(size, '\0');
    // A repeating alphabet makes a shifted or swapped chunk visible, as 1000 is not a multiple of
    // 26: byte 1000 is 'm', not 'a'.
    for (std::size_t i = 0; i < size; ++i) plain[i] = static_cast<char>('a' + i % 26);
    WriteFile(PathOf("in"), plain);
    const CliResult encrypted = Run(
        {"encrypt", "-q", "-f", "--compat", "windows", "--password-file", PathOf("pw"), PathOf("in"), PathOf("out")});
    ASSERT_EQ(encrypted.exitCode, 0) << encrypted.err;
    std::string expected = plain;
    // RC4 is an XOR with its keystream, and enciphering zeros above yielded that keystream itself.
    // The modulo is the restart: byte 999 uses stream[999], and bytes 1000 and 2000 both use
    // stream[0] again.
    for (std::size_t i = 0; i < size; ++i) expected[i] = static_cast<char>(expected[i] ^ stream[i % 1000]);
    EXPECT_EQ(ReadFile(PathOf("out")), expected);
    const CliResult decrypted = Run(
        {"decrypt", "-q", "-f", "--compat", "windows", "--password-file", PathOf("pw"), PathOf("out"), PathOf("back")});
    EXPECT_EQ(decrypted.exitCode, 0) << decrypted.err;
    EXPECT_EQ(ReadFile(PathOf("back")), plain);
  }
}

// Covers --compat without a password, for files and for text, and an unknown value. Exit code 2
// marks these as usage errors, unlike the 1 of a failed operation.
TEST_F(CliLegacyTest, CompatIsRefusedUpFrontWhereItCannotApply) {
  const auto before = Snapshot(home_.DataHome());
  const struct {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"encrypt", "--compat", "windows", Legacy("plain.bin").string(), PathOf("out")}, "applies to password data"},
      {{"encrypt", "--compat", "nt4", "--password-file", PathOf("pw"), Legacy("plain.bin").string(), PathOf("out")},
       "--compat takes 'windows' or 'windows-base', not 'nt4'"},
      {{"encrypt-text", "--compat", "windows-base"}, "applies to password data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    // "hello" is standard input, which encrypt-text would encipher if it got that far. Empty
    // stdout shows that it did not.
    const CliResult refused = Run(c.args, "hello");
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_THAT(refused.err, HasSubstr(c.said));
    EXPECT_EQ(refused.out, "");
  }
  // The snapshot comparison after the loop extends the promise to the data home: a refused option
  // must not create or touch anything there.
  EXPECT_FALSE(fs::exists(PathOf("out")));
  EXPECT_EQ(Snapshot(home_.DataHome()), before);
}

// Follows one file through the whole story: refused with a hint at the import command, then opened
// with no option after the import. The refusal must leave no output file, and the later decrypt
// runs to the same path without -f.
TEST_F(CliLegacyTest, ThePlatformsKeyHeaderDataOpensOnceItsKeyIsImported) {
  const CliResult before = Run({"decrypt", Legacy("kh_default.bin").string(), PathOf("out")});
  EXPECT_EQ(before.exitCode, 1);
  EXPECT_THAT(before.err, HasSubstr("wrapped for an RSA key of 512 bits that your key container does not hold"));
  EXPECT_THAT(before.err, HasSubstr("cipherdesk-cli key import FILE"));
  EXPECT_FALSE(fs::exists(PathOf("out")));

  const CliResult imported = ImportPlatformKey();
  EXPECT_THAT(imported.err, HasSubstr("as a decrypt-only key"));
  EXPECT_THAT(imported.err, HasSubstr("warning: this key has only 512 bits"));
  EXPECT_THAT(imported.err, HasSubstr("cipherdesk-cli recrypt"));
  const CliResult shown = Run({"key", "show"});
  // The fingerprint is computed by openssl from the PKCS#8 file while the key was imported from
  // the PRIVATEKEYBLOB, so the match also shows that the blob's numbers were read in the right
  // byte order.
  EXPECT_THAT(shown.out, HasSubstr("imported   RSA 512  " + OpensslFingerprint(Legacy("exchange.pkcs8.pem")) +
                                   "  decrypt only\n"));

  const CliResult file = Run({"decrypt", Legacy("kh_default.bin").string(), PathOf("out")});
  EXPECT_EQ(file.exitCode, 0) << file.err;
  EXPECT_EQ(ReadFile(PathOf("out")), Vector("plain.bin"));
  // The hex text goes in through standard input and the plaintext is compared exactly, so an added
  // newline would fail.
  const CliResult text = Run({"decrypt-text"}, Vector("text36_kh.hex"));
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out, Vector("text36.txt"));

  // The same key in another form is the same key.
  for (const char* form : {"exchange.pvk", "exchange.pkcs8.pem"}) {
    const CliResult again = Run({"key", "import", Legacy(form).string()});
    EXPECT_EQ(again.exitCode, 0);
    // Importing a key again succeeds with exit code 0 and says so; the key is recognised by its
    // contents, not by the file format.
    EXPECT_THAT(again.err, HasSubstr("already holds the key"));
  }
}

// Every way an import can be refused, tried on a home with a key container and on one without.
// Each refusal must name the file, give its reason, say that nothing changed, and be right about
// that.
TEST_F(CliLegacyTest, RefusedKeyImportsLeaveTheStoreByteForByte) {
  // A 512-bit private key blob is 308 bytes long. The first 200 keep the header, so the format is
  // still recognised, but end among the private numbers.
  WriteFile(PathOf("cut.privblob"), Vector("exchange.privblob").substr(0, 200));
  WriteFile(PathOf("noise"), "hello\n");
  ShellOutput("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + Quoted(PathOf("ec.pem")));
  // Seals the PVK under the passphrase "right", while the case below offers "wrong". The legacy
  // provider is loaded because PVK encryption relies on RC4.
  ShellOutput("openssl rsa -in " + Quoted(Reference("exchange.pkcs8.pem")) +
              " -outform PVK -passout pass:right -provider legacy -provider default -out " +
              Quoted(PathOf("sealed.pvk")) + " 2>/dev/null");
  WriteFile(PathOf("wrong"), "wrong\n");
  const struct {
    std::string file;
    std::vector<std::string> extra;
    const char* said;
  } cases[] = {
      {PathOf("cut.privblob"), {}, "looks like a PRIVATEKEYBLOB key file but cannot be read"},
      {Legacy("exchange.pubblob").string(), {}, "holds a public key only"},
      {Legacy("exchange.pub.pem").string(), {}, "holds a public key only"},
      {PathOf("ec.pem"), {}, "holds an EC key"},
      {PathOf("noise"), {}, "is neither a key backup nor a private key"},
      {PathOf("sealed.pvk"), {"--passphrase-file", PathOf("wrong")}, "wrong passphrase, or the file is damaged"},
      {PathOf("nowhere"), {}, "No such file or directory"},
  };
  const TempHome fresh;
  // The cast gives both list elements one type; without it the braced list mixes pointers to const
  // and non-const and does not compile.
  for (const TempHome* home : {static_cast<const TempHome*>(&home_), &fresh}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.file);
      const auto before = Snapshot(home->DataHome());
      std::vector<std::string> args = {"key", "import", c.file};
      args.insert(args.end(), c.extra.begin(), c.extra.end());
      // RunCli is called directly because Run is tied to the fixture's home. The key files stay in
      // the fixture's home for both rounds.
      const CliResult refused = RunCli(home->Root(), args);
      EXPECT_EQ(refused.exitCode, 1);
      EXPECT_THAT(refused.err, HasSubstr(c.said));
      EXPECT_THAT(refused.err, HasSubstr(c.file));
      EXPECT_THAT(refused.err, HasSubstr("nothing changed"));
      EXPECT_EQ(Snapshot(home->DataHome()), before);
    }
  }
  // After all refusals the fresh home must not even have the program's folder: an import may
  // create the store only once it has a key to put there.
  EXPECT_FALSE(fs::exists(fresh.DataHome() / "cipherdesk"));
}

// A decrypt-only key has to survive export and import and still open the platform's data in a home
// that never saw the original key file.
TEST_F(CliLegacyTest, BackupsCarryDecryptOnlyKeysToAnotherHome) {
  ImportPlatformKey();
  WriteFile(PathOf("pass"), "a long passphrase\n");
  const CliResult exported = Run({"key", "export", "--out", PathOf("backup"), "--passphrase-file", PathOf("pass")});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  EXPECT_THAT(exported.err, HasSubstr("decrypt only"));
  // This line is readable in the backup without the passphrase, so a user can tell what a backup
  // holds before importing it.
  EXPECT_THAT(ReadFile(PathOf("backup")), HasSubstr("# decrypt-only RSA 512 "));

  const TempHome other;
  const CliResult restored =
      RunCli(other.Root(), {"key", "import", PathOf("backup"), "--passphrase-file", PathOf("pass")});
  EXPECT_EQ(restored.exitCode, 0) << restored.err;
  // Opening the file is the real proof: it needs the private key, which a restored listing or
  // fingerprint alone would not show.
  const CliResult opened = RunCli(other.Root(), {"decrypt", Legacy("kh_default.bin").string(), PathOf("there")});
  EXPECT_EQ(opened.exitCode, 0) << opened.err;
  EXPECT_EQ(ReadFile(PathOf("there")), Vector("plain.bin"));
}

// Looks at the platform file twice, before and after the import, so that the same header is
// reported first as opened by no key and then by the decrypt-only key.
TEST_F(CliLegacyTest, InspectSaysWhichKeyOfTheContainerOpensEachFile) {
  WriteFile(PathOf("empty"), "");
  const std::string platform = Legacy("kh_default.bin").string();
  CliResult inspected = Run({"inspect", platform});
  EXPECT_EQ(inspected.exitCode, 0) << inspected.err;
  // N is the length of the key header. A wrapped key is as long as the RSA modulus, 64 bytes for
  // 512 bits and 384 for 3072, and N is 12 more in both cases: 76 here and 396 for the own pair
  // below.
  EXPECT_THAT(inspected.out, HasSubstr(platform + ": key header (N = 76), wrapped for an RSA key of 512 bits; 3500 "
                                                  "bytes of ciphertext"));
  EXPECT_THAT(inspected.out, HasSubstr("no key of your key container opens it"));

  ImportPlatformKey();
  // Without a password option, encrypt wraps for the home's own exchange pair, which gives inspect
  // a file of the second kind.
  ASSERT_EQ(Run({"encrypt", "-q", Legacy("plain.bin").string(), PathOf("own")}).exitCode, 0);
  inspected = Run({"inspect", platform, PathOf("own"), Legacy("pw_default.bin").string(), PathOf("empty")});
  EXPECT_EQ(inspected.exitCode, 0) << inspected.err;
  EXPECT_THAT(inspected.out,
              HasSubstr("opened by the decrypt-only key " + OpensslFingerprint(Legacy("exchange.pkcs8.pem")) +
                        ": the platform's data (128-bit session key, keystream restarted"));
  EXPECT_THAT(inspected.out, HasSubstr(PathOf("own") + ": key header (N = 396), wrapped for an RSA key of 3072 bits"));
  EXPECT_THAT(inspected.out, HasSubstr("opened by your exchange pair SHA256:"));
  EXPECT_THAT(inspected.out, HasSubstr(Legacy("pw_default.bin").string() +
                                       ": no key header: password data, or damaged; 3500 bytes. Whether it needs "
                                       "--compat cannot be told"));
  EXPECT_THAT(inspected.out, HasSubstr(PathOf("empty") + ": empty"));

  // The unreadable file comes first on purpose: the platform file after it must still be reported
  // on stdout, while the exit code remembers the failure.
  const CliResult missing = Run({"inspect", PathOf("nowhere"), platform});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_THAT(missing.err, HasSubstr("cannot read '" + PathOf("nowhere") + "'"));
  EXPECT_THAT(missing.out, HasSubstr(platform + ": key header"));
}

// Covers both kinds of old data, one opened by the imported key and one by password and --compat.
// Afterwards both are ordinary files for the own pair.
TEST_F(CliLegacyTest, RecryptMovesThePlatformsDataOntoTheOwnKeyKeepingTheMode) {
  ImportPlatformKey();
  // Group read makes the mode 0640, which differs from the 0600 that Copy gives by default, so a
  // replacement that did not carry the mode over would be noticed.
  const std::string keyHeader =
      Copy("kh_default.bin", "a.EnCrypt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const std::string password = Copy("pw_default.bin", "b.bin");
  CliResult recrypted = Run({"recrypt", keyHeader});
  EXPECT_EQ(recrypted.exitCode, 0) << recrypted.err;
  EXPECT_THAT(recrypted.err, HasSubstr(keyHeader + ": now encrypted under your own key"));
  recrypted = Run({"recrypt", "--compat", "windows", "--password-file", PathOf("pw"), password});
  EXPECT_EQ(recrypted.exitCode, 0) << recrypted.err;

  for (const std::string& file : {keyHeader, password}) {
    SCOPED_TRACE(file);
    const std::string now = ReadFile(file);
    // The first four bytes are N in little-endian order: 0x8C + 0x01 * 256 = 140 + 256 = 396. The
    // explicit length is needed because the literal contains zero bytes, which would otherwise end
    // the string after two.
    EXPECT_EQ(now.substr(0, 4), std::string("\x8C\x01\x00\x00", 4)) << "wrapped for the own 3072-bit pair";
    EXPECT_EQ(now.size(), 4 + 396 + 3500u);
    // No password is given for either file: the one that used to need it is now opened by the own
    // key. Both rounds write `plain`, hence -f.
    const CliResult decrypted = Run({"decrypt", "-f", file, PathOf("plain")});
    EXPECT_EQ(decrypted.exitCode, 0) << decrypted.err;
    EXPECT_EQ(ReadFile(PathOf("plain")), Vector("plain.bin"));
  }
  EXPECT_EQ(ModeOf(keyHeader), 0640u);
  // A second recrypt is harmless: it recognises the own pair's header, leaves the file and still
  // exits with 0.
  const CliResult again = Run({"recrypt", keyHeader});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_THAT(again.err, HasSubstr("already wrapped for your own exchange pair; left as it is"));
  for (const auto& entry : fs::directory_iterator(home_.Root())) {
    EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr(".cipherdesk-"))) << "nothing left beside it";
  }
}

TEST_F(CliLegacyTest, RecryptLeavesEachFileThatFailsAsItWasAndGoesOn) {
  ImportPlatformKey();
  const std::string failsHalfWay = Copy("kh_default.bin", "big.EnCrypt");
  const std::string noKey = PathOf("other.EnCrypt");
  // The temporary home lives for this one call. Its key pair is not the fixture's, so the file has
  // a proper key header that no key in the fixture's container opens.
  ASSERT_EQ(RunCli(TempHome().Root(), {"encrypt", "-q", Legacy("plain.bin").string(), noKey}).exitCode, 0);
  const std::string good = Copy("kh_default.bin", "good.EnCrypt");
  // Taken before any recrypt runs, since this file has no reference copy to compare with.
  const std::string noKeyBefore = ReadFile(noKey);

  // The old data decrypts (3500 bytes), but the new file (3900 bytes) cannot
  // be written past the limit: a failure half-way.
  ChildLimits limits;
  // The limit lies between the sizes involved: the old file is 4 + 76 + 3500 = 3580 bytes and its
  // plaintext 3500, both under 3700, while the new file needs 4 + 396 + 3500 = 3900.
  limits.fileSize = 3700;
  const CliResult halfWay = RunCli(home_.Root(), {"recrypt", failsHalfWay}, "", kEnglishLocale, limits);
  EXPECT_EQ(halfWay.exitCode, 1);
  EXPECT_THAT(halfWay.err, HasSubstr(failsHalfWay + ": left as it was"));
  EXPECT_EQ(ReadFile(failsHalfWay), Vector("kh_default.bin"));

  // The good file comes last, after a file without a key and a path that does not exist, so its
  // success shows that earlier failures do not end the run. One failure is enough for exit code 1.
  const CliResult run = Run({"recrypt", noKey, PathOf("nowhere"), good});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, HasSubstr(noKey + ": left as it was"));
  EXPECT_THAT(run.err, HasSubstr(good + ": now encrypted under your own key"));
  EXPECT_THAT(run.err, HasSubstr("recrypted 1 of 3 files; 2 failed"));
  EXPECT_EQ(ReadFile(noKey), noKeyBefore);
  for (const auto& entry : fs::directory_iterator(home_.Root())) {
    EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr(".cipherdesk-"))) << "nothing left beside it";
  }
}

// Nothing that cannot be shown right replaces a file: a wrong password, a
// --compat missing or not needed, on the platform's files and on ours.
TEST_F(CliLegacyTest, RecryptLeavesWhatItCannotShowRightByteForByte) {
  ImportPlatformKey();
  WriteFile(PathOf("bad"), "secrets\n");
  // Each line is 24 bytes, so the loop stops at 209 lines or 5016 bytes. The text must be longer
  // than 1000 bytes, or a needless --compat windows would decrypt it correctly and there would be
  // nothing to refuse.
  std::string text;
  while (text.size() < 5000) text += "a line of our own notes\n";
  WriteFile(PathOf("notes"), text);
  // Written without --compat, so the keystream runs on past byte 1000. Reading it with --compat
  // windows gets the first 1000 bytes right and the rest wrong, the mirror image of the platform's
  // file read without the option.
  ASSERT_EQ(Run({"encrypt", "-q", "--password-file", PathOf("pw"), PathOf("notes"), PathOf("ours.bin")}).exitCode, 0);
  const struct {
    const char* file;
    const char* password;
    const char* compat;
    const char* said;
  } cases[] = {
      {"pw_default.bin", "bad", "windows", "looks random from the first byte, so it is not replaced"},
      {"pw_default.bin", "pw", "",
       "only the first 1000 bytes of its decryption make sense, so it is not replaced: "
       "the platform wrote it, most likely; try --compat windows"},
      {"pw_default.bin", "pw", "windows-base", "a --compat it does not need"},
      {"pw_base.bin", "bad", "windows-base", "a wrong password"},
      {"pw_base.bin", "pw", "", "try another, or --compat windows-base"},
      {"pw_base.bin", "pw", "windows", "a --compat it does not need"},
      {"ours.bin", "bad", "", "a wrong password, most likely"},
      {"ours.bin", "pw", "windows", "not written the platform's way, most likely; try without --compat"},
      {"ours.bin", "pw", "windows-base", "a --compat it does not need"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.password + " " + c.compat);
    // The platform files are copied afresh for each case. `ours.bin` is used again by the next
    // case, which works because every refusal has to leave it unchanged.
    const std::string file = std::string(c.file) == "ours.bin" ? PathOf("ours.bin") : Copy(c.file, c.file);
    const std::string before = ReadFile(file);
    std::vector<std::string> args = {"recrypt", "--password-file", PathOf(c.password)};
    if (*c.compat != '\0') args.insert(args.end(), {"--compat", c.compat});
    args.push_back(file);
    const CliResult refused = Run(args);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.err, HasSubstr(file + ": "));
    EXPECT_THAT(refused.err, HasSubstr(c.said));
    // Two messages are expected for the file, the reason and the statement that it was left; the
    // byte comparison then checks that the statement is true.
    EXPECT_THAT(refused.err, HasSubstr(file + ": left as it was"));
    EXPECT_EQ(ReadFile(file), before);
  }
  // Every file of the platform's reference data, under a wrong password
  // (the key-header file refuses a password before anything runs).
  for (const auto& entry : fs::directory_iterator(VectorsDir() / "legacy-platform")) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    // The prefix keeps these copies apart from those of the cases above, which carry the plain
    // reference names. The loop also takes in keys and plaintexts, which are not password data at
    // all.
    const std::string file = Copy(name.c_str(), "any-" + name);
    const std::string before = ReadFile(file);
    const CliResult refused = Run({"recrypt", "--password-file", PathOf("bad"), file});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.err, HasSubstr(file + ": left as it was"));
    EXPECT_EQ(ReadFile(file), before);
  }
  for (const auto& entry : fs::directory_iterator(home_.Root())) {
    EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr("cipherdesk"))) << "nothing beside them";
    // No run here used --force, so no kept original may appear either.
    EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr("before-recrypt")));
  }
}

// Data that looks random after its start (compressed, here) cannot be shown
// right under a password: recrypt says so, and with --force puts the new
// file in place keeping the original beside it, byte for byte, with its
// rights.
TEST_F(CliLegacyTest, RecryptForceKeepsTheOriginalOfWhatCannotBeShownRight) {
  // The gzip part is a few hundred bytes with a recognisable start; the 30000 random bytes after
  // it look like a failed decryption. The random part differs on each run, so the string is kept
  // for the final comparison.
  std::string compressed = ShellOutput("head -c 200000 /dev/zero | tr '\\0' 'z' | gzip -c; head -c 30000 /dev/urandom");
  WriteFile(PathOf("archive"), compressed);
  const std::string file = PathOf("archive.penc");
  ASSERT_EQ(Run({"encrypt", "-q", "--password-file", PathOf("pw"), PathOf("archive"), file}).exitCode, 0);
  // Set after encrypting and different from 0600, so that both the new file and the kept original
  // can be checked for the same mode.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const std::string before = ReadFile(file);

  // The password is right here, yet recrypt must refuse, because it cannot tell this plaintext
  // from a wrong decryption. The message has to name --force and the exact path of the copy it
  // would keep.
  const CliResult refused = Run({"recrypt", "--password-file", PathOf("pw"), file});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_THAT(refused.err, HasSubstr(file + ": its decryption cannot be shown right"));
  EXPECT_THAT(refused.err, HasSubstr("--force, which keeps the original as " + file + ".before-recrypt"));
  EXPECT_EQ(ReadFile(file), before);

  const CliResult forced = Run({"recrypt", "--force", "--password-file", PathOf("pw"), file});
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_THAT(forced.err, HasSubstr(file + ": the original is kept as " + file + ".before-recrypt"));
  EXPECT_EQ(ReadFile(file + ".before-recrypt"), before);
  EXPECT_EQ(ModeOf(file + ".before-recrypt"), 0640u);
  EXPECT_EQ(ModeOf(file), 0640u);
  // Decrypting without a password shows that the forced file is now wrapped for the own key and
  // that its contents came through whole.
  ASSERT_EQ(Run({"decrypt", "-q", file, PathOf("back")}).exitCode, 0);
  EXPECT_EQ(ReadFile(PathOf("back")), compressed);

  // A kept original is never replaced.
  const std::string again = PathOf("again.penc");
  ASSERT_EQ(Run({"encrypt", "-q", "--password-file", PathOf("pw"), PathOf("archive"), again}).exitCode, 0);
  // With the name for the kept original already taken, --force must fail before replacing
  // anything: otherwise either this file or the only original would be lost.
  WriteFile(again + ".before-recrypt", "someone's file\n");
  const std::string againBefore = ReadFile(again);
  const CliResult kept = Run({"recrypt", "--force", "--password-file", PathOf("pw"), again});
  EXPECT_EQ(kept.exitCode, 1);
  EXPECT_THAT(kept.err, HasSubstr(again + ".before-recrypt exists already"));
  EXPECT_EQ(ReadFile(again), againBefore);
  EXPECT_EQ(ReadFile(again + ".before-recrypt"), "someone's file\n");
}

// What an earlier recrypt left when it was killed (its working folder, with
// a plaintext in it) is said, and left to the user.
TEST_F(CliLegacyTest, RecryptSaysWhereAnEarlierOneLeftAPlaintext) {
  ImportPlatformKey();
  const std::string file = Copy("kh_default.bin", "a.EnCrypt");
  fs::create_directory(PathOf(".cipherdesk-recrypt-AbC123"));
  WriteFile(PathOf(".cipherdesk-recrypt-AbC123/plain"), "an old plaintext\n");
  // Two files from the same folder are passed so that the warning, which concerns the folder,
  // could come twice.
  const CliResult recrypted = Run({"recrypt", file, Copy("kh_default.bin", "b.EnCrypt")});
  EXPECT_EQ(recrypted.exitCode, 0) << recrypted.err;
  const std::string said = "cipherdesk-cli: warning: " + home_.Root().string() +
                           "/.cipherdesk-recrypt-AbC123 is a working folder that an earlier version of recrypt left "
                           "behind when it was stopped; it may hold a whole plaintext: look inside, and remove it\n";
  EXPECT_THAT(recrypted.err, HasSubstr(said));
  // First and last occurrence coincide when the text appears once. They would also coincide if it
  // were absent, so this check relies on the one before it.
  EXPECT_EQ(recrypted.err.find(said), recrypted.err.rfind(said)) << "once a folder";
  EXPECT_EQ(ReadFile(PathOf(".cipherdesk-recrypt-AbC123/plain")), "an old plaintext\n");
}

// An interrupt while the new file is being written leaves the file as it
// was and nothing beside it.
TEST_F(CliLegacyTest, RecryptInterruptedLeavesTheFileAsItWasAndNothingBesideIt) {
  WriteFile(PathOf("large"), "");
  // 192 MiB of zeros, made by extending an empty file, keeps recrypt writing long enough for the
  // signal to arrive in the middle.
  fs::resize_file(PathOf("large"), std::uintmax_t{192} << 20);
  const std::string file = PathOf("large.penc");
  ASSERT_EQ(Run({"encrypt", "-q", "--password-file", PathOf("pw"), PathOf("large"), file}).exitCode, 0);
  fs::remove(PathOf("large"));
  const auto before = fs::file_size(file);
  // The size and the first 4096 bytes stand for the whole file. A finished replacement would show
  // in both: it would be 400 bytes longer and begin with the key header.
  const std::string head = ReadFile(file).substr(0, 4096);

  CliProcess run(home_.Root(), {"recrypt", "--password-file", PathOf("pw"), file}, "");
  // The signal must not be sent before the new file exists, or the test would pass without an
  // interrupted write ever having to be cleaned up.
  ASSERT_TRUE(AwaitOutputInProgress(run.Pid(), home_.Root())) << "the new file never showed in progress";
  ASSERT_EQ(::kill(run.Pid(), SIGINT), 0);
  const CliResult result = run.Wait();
  // 128 + 2, the shell's convention for a process ended by SIGINT.
  EXPECT_EQ(result.exitCode, 130) << result.err;
  for (const auto& entry : fs::directory_iterator(home_.Root())) {
    EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr("cipherdesk"))) << "nothing left behind";
  }
  EXPECT_EQ(fs::file_size(file), before);
  EXPECT_EQ(ReadFile(file).substr(0, 4096), head);
}

}  // namespace
}  // namespace cipherdesk::testing
