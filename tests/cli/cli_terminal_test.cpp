// The command line on a real terminal (a pseudo-terminal): the typed
// password never reaches the screen, the progress line shows only there,
// and neither ciphertext nor binary plaintext is written onto it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/cli/pty_run.h"
#include "tests/crypto/openssl_reference.h"
#include "tests/support/key_cache.h"
#include "tests/support/quoted.h"
#include "tests/support/reencoded_pkcs8.h"
#include "tests/support/shell_output.h"

namespace cipherdesk::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct Exchange {
  std::string waitFor;  // typed once this has appeared on the screen
  std::string type;
};

// Runs the program on a terminal of its own; types each answer, in turn,
// when its prompt shows.
TerminalRun RunOnTerminal(const std::filesystem::path& home, const std::vector<std::string>& args,
                          std::vector<Exchange> script = {}) {
  std::vector<std::string> argv = {CIPHERDESK_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::size_t next = 0;
  std::size_t searchedUpTo = 0;
  return RunOnPty(argv, ChildEnvironment(home, kEnglishLocale), "", [&](const std::string& screen) {
    std::string typed;
    // An answer whose prompt is "" is typed at once.
    while (next < script.size()) {
      const std::size_t at = screen.find(script[next].waitFor, searchedUpTo);
      if (at == std::string::npos) break;
      searchedUpTo = at + script[next].waitFor.size();
      typed += script[next].type;
      ++next;
    }
    return typed;
  });
}

class CliTerminalTest : public CliTest {
 protected:
  void SetUp() override { PlantKeyContainer(); }
};

TEST_F(CliTerminalTest, TypedPasswordNeverReachesTheScreen) {
  WriteFile(PathOf("plain"), "attack at dawn");
  const TerminalRun encrypted = RunOnTerminal(home_.Root(), {"encrypt", "-p", PathOf("plain"), PathOf("enc")},
                                              {{"Password: ", "hunter2\n"}, {"Confirm password: ", "hunter2\n"}});
  EXPECT_EQ(encrypted.exitCode, 0) << encrypted.screen;
  EXPECT_THAT(encrypted.screen, Not(HasSubstr("hunter2")));
  EXPECT_THAT(encrypted.screen, HasSubstr("warning: a password gives every file the same keystream"));
  EXPECT_EQ(ReadFile(PathOf("enc")), openssl::Rc4(openssl::Md5Hex("hunter2"), "attack at dawn"));

  const TerminalRun decrypted =
      RunOnTerminal(home_.Root(), {"decrypt", "-p", PathOf("enc"), PathOf("dec")}, {{"Password: ", "hunter2\n"}});
  EXPECT_EQ(decrypted.exitCode, 0) << decrypted.screen;
  EXPECT_THAT(decrypted.screen, Not(HasSubstr("hunter2")));
  EXPECT_THAT(decrypted.screen, Not(HasSubstr("Confirm")));
  EXPECT_EQ(ReadFile(PathOf("dec")), "attack at dawn");
}

// The password is asked on the terminal; the text still comes on standard
// input (here the same terminal, after the prompts).
TEST_F(CliTerminalTest, TextCommandsAskToo) {
  const TerminalRun run = RunOnTerminal(
      home_.Root(), {"encrypt-text", "-p"},
      {{"Password: ", "hunter2\n"},
       {"Confirm password: ", "hunter2\n"},
       {"no such weakness", "abc\x04\x04"}});  // the first Ctrl-D hands over "abc", the second ends the input
  EXPECT_EQ(run.exitCode, 0) << run.screen;
  EXPECT_THAT(run.screen, Not(HasSubstr("hunter2")));
  EXPECT_THAT(run.screen, HasSubstr(openssl::UpperHex(openssl::Rc4(openssl::Md5Hex("hunter2"), "abc"))));
}

TEST_F(CliTerminalTest, PasswordsThatDifferWriteNothing) {
  WriteFile(PathOf("plain"), "attack at dawn");
  const TerminalRun run = RunOnTerminal(home_.Root(), {"encrypt", "-p", PathOf("plain"), PathOf("enc")},
                                        {{"Password: ", "hunter2\n"}, {"Confirm password: ", "hunter3\n"}});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.screen, HasSubstr("cipherdesk-cli: the passwords differ; nothing was written"));
  EXPECT_FALSE(std::filesystem::exists(PathOf("enc")));
}

TEST_F(CliTerminalTest, ProgressLineShowsOnATerminalOnlyAndIsErased) {
  const std::string big = PathOf("big");
  std::filesystem::resize_file((WriteFile(big, ""), big), std::uintmax_t{64} << 20);
  const TerminalRun onTerminal = RunOnTerminal(home_.Root(), {"encrypt", big, PathOf("big.enc")});
  EXPECT_EQ(onTerminal.exitCode, 0) << onTerminal.screen;
  const std::size_t progress = onTerminal.screen.find("MiB of 64.0 MiB");
  ASSERT_NE(progress, std::string::npos) << onTerminal.screen;
  const std::size_t done = onTerminal.screen.find("cipherdesk-cli: encrypted");
  ASSERT_NE(done, std::string::npos);
  // Erased just before the next line is written.
  ASSERT_GE(done, progress + 4);
  EXPECT_EQ(onTerminal.screen.substr(done - 4, 4), "\r\x1b[K");

  const CliResult piped = Run({"encrypt", big, PathOf("big2.enc")});
  EXPECT_EQ(piped.exitCode, 0);
  EXPECT_EQ(piped.err, "cipherdesk-cli: encrypted " + big + " into " + PathOf("big2.enc") + "\n");

  const TerminalRun quiet = RunOnTerminal(home_.Root(), {"decrypt", "-q", PathOf("big.enc"), PathOf("big.dec")});
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.screen, "");
}

// encrypt-files asks once for all its files, and draws one progress line
// over the whole run: two files below the threshold, together above it.
TEST_F(CliTerminalTest, AFileRunAsksOnceAndShowsOneProgressLineForAll) {
  const std::string a = PathOf("a"), b = PathOf("b");
  for (const std::string& path : {a, b})
    std::filesystem::resize_file((WriteFile(path, ""), path), std::uintmax_t{40} << 20);
  const TerminalRun run = RunOnTerminal(home_.Root(), {"encrypt-files", "-p", a, b},
                                        {{"Password: ", "hunter2\n"}, {"Confirm password: ", "hunter2\n"}});
  EXPECT_EQ(run.exitCode, 0) << run.screen;
  EXPECT_EQ(run.screen.find("Password: "), run.screen.rfind("Password: ")) << "asked more than once";
  EXPECT_THAT(run.screen, HasSubstr("MiB of 80.0 MiB"));
  EXPECT_THAT(run.screen, HasSubstr("summary: 2 done, 0 failed, 0 skipped"));
  const std::string zeros(std::size_t{40} << 20, '\0');
  EXPECT_EQ(ReadFile(b + ".EnCrypt"), openssl::Rc4(openssl::Md5Hex("hunter2"), zeros));
}

TEST_F(CliTerminalTest, CiphertextAndBinaryPlaintextStayOffTheTerminal) {
  WriteFile(PathOf("plain"), "attack at dawn");
  const TerminalRun ciphertext = RunOnTerminal(home_.Root(), {"encrypt", PathOf("plain"), "-"});
  EXPECT_EQ(ciphertext.exitCode, 1);
  EXPECT_THAT(ciphertext.screen, HasSubstr("refusing to write ciphertext to a terminal"));

  const std::string hex = Run({"encrypt-text"}, "bell \a and escape \x1b[2J").out;
  ASSERT_FALSE(hex.empty());
  // The hex text is typed as a line, then Ctrl-D ends the input.
  const TerminalRun binary = RunOnTerminal(home_.Root(), {"decrypt-text"}, {{"", hex + "\x04"}});
  EXPECT_EQ(binary.exitCode, 1) << binary.screen;
  EXPECT_THAT(binary.screen, HasSubstr("refusing to write binary plaintext to a terminal"));
  EXPECT_THAT(binary.screen, Not(HasSubstr("\x1b[2J")));

  const TerminalRun forced = RunOnTerminal(home_.Root(), {"decrypt-text", "-f"}, {{"", hex + "\x04"}});
  EXPECT_EQ(forced.exitCode, 0) << forced.screen;
  EXPECT_THAT(forced.screen, HasSubstr("bell \a and escape"));

  const std::string text = Run({"encrypt-text"}, "plain words").out;
  const TerminalRun printable = RunOnTerminal(home_.Root(), {"decrypt-text"}, {{"", text + "\x04"}});
  EXPECT_EQ(printable.exitCode, 0) << printable.screen;
  EXPECT_THAT(printable.screen, HasSubstr("plain words"));
}

// A zero byte in decrypt-text's plaintext is said on a terminal, with
// status 1, and nothing of the plaintext shows.
TEST_F(CliTerminalTest, AZeroByteInATextIsSaidOnATerminal) {
  const std::string hex = openssl::UpperHex(openssl::MakeKeyHeaderData(
      std::string("secret\0tail", 11), "0123456789abcdef", ContainerFolder() / "exchange.pem"));
  const TerminalRun run = RunOnTerminal(home_.Root(), {"decrypt-text"}, {{"", hex + "\n\x04"}});
  EXPECT_EQ(run.exitCode, 1) << run.screen;
  EXPECT_THAT(run.screen, HasSubstr("the plaintext holds a zero byte (byte 7)"));
  EXPECT_THAT(run.screen, Not(HasSubstr("tail")));
}

// `decrypt FILE -` decides on what it decrypted, as decrypt-text does: a text
// is shown on the terminal, binary plaintext needs -f and shows nothing of
// itself without it.
TEST_F(CliTerminalTest, DecryptToATerminalShowsTextAndHoldsBinaryBack) {
  WriteFile(PathOf("note"), "short note\n");
  WriteFile(PathOf("binary"), "bell \a and escape \x1b[2J");
  ASSERT_EQ(Run({"encrypt", PathOf("note"), PathOf("note.enc")}).exitCode, 0);
  ASSERT_EQ(Run({"encrypt", PathOf("binary"), PathOf("binary.enc")}).exitCode, 0);

  const TerminalRun text = RunOnTerminal(home_.Root(), {"decrypt", PathOf("note.enc"), "-"});
  EXPECT_EQ(text.exitCode, 0) << text.screen;
  EXPECT_THAT(text.screen, HasSubstr("short note"));
  // The completion comes after the plaintext, which is out by then.
  EXPECT_LT(text.screen.find("short note"), text.screen.find("decrypted "));

  const TerminalRun binary = RunOnTerminal(home_.Root(), {"decrypt", PathOf("binary.enc"), "-"});
  EXPECT_EQ(binary.exitCode, 1) << binary.screen;
  EXPECT_THAT(binary.screen, HasSubstr("refusing to write binary plaintext to a terminal"));
  EXPECT_THAT(binary.screen, Not(HasSubstr("bell")));
  EXPECT_THAT(binary.screen, Not(HasSubstr("decrypted ")));

  const TerminalRun forced = RunOnTerminal(home_.Root(), {"decrypt", "-f", PathOf("binary.enc"), "-"});
  EXPECT_EQ(forced.exitCode, 0) << forced.screen;
  EXPECT_THAT(forced.screen, HasSubstr("bell \a and escape"));

  // More than a text command takes is no text for a terminal.
  const std::string big = PathOf("big");
  std::filesystem::resize_file((WriteFile(big, ""), big), (std::uintmax_t{16} << 20) + 1);
  ASSERT_EQ(Run({"encrypt", big, PathOf("big.enc")}).exitCode, 0);
  const TerminalRun large = RunOnTerminal(home_.Root(), {"decrypt", PathOf("big.enc"), "-"});
  EXPECT_EQ(large.exitCode, 1) << large.screen;
  EXPECT_THAT(large.screen, HasSubstr("which is not for a terminal"));
}

// A key file whose key derivation would take minutes (2^31-1 PBKDF2
// iterations) or cannot run at all (scrypt with N = 3) is refused by every
// command that reads key files, before anything asks for a passphrase: no
// question of ours, and none of OpenSSL's ("Enter PEM pass phrase:"). Any
// question that did show would be answered, and the derivation then run.
TEST_F(CliTerminalTest, AKeyFileWhoseDerivationCostsTooMuchIsRefusedBeforeAnyQuestion) {
  ShellOutput("openssl pkcs8 -topk8 -v2 aes-256-cbc -passout pass:secret -in " +
              Quoted(CachedPairPem(KeyKind::Exchange, 1)) + " -out " + Quoted(PathOf("sealed.pem")));
  const std::string sealed = ReadFile(PathOf("sealed.pem"));
  const std::string costly = Reencoded(sealed, Pbes2Pbkdf2(2147483647), home_.Root());
  WriteFile(PathOf("costly.pem"), costly);
  WriteFile(PathOf("costly.backup"), sealed + costly);
  WriteFile(PathOf("malformed.pem"), Reencoded(sealed, Pbes2Scrypt(3, 8, 1), home_.Root()));
  WriteFile(PathOf("plain"), "for someone else");
  const std::string tooCostly = "is too costly (2147483647 iterations)";
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {"key import of one key", {"key", "import", PathOf("costly.pem")}, "'" + PathOf("costly.pem") + "' " + tooCostly},
      {"key import of a backup",
       {"key", "import", PathOf("costly.backup")},
       "of the second key (the exchange pair) of '" + PathOf("costly.backup") + "' " + tooCostly},
      {"key import, malformed",
       {"key", "import", PathOf("malformed.pem")},
       "the key derivation parameters of '" + PathOf("malformed.pem") + "' are malformed"},
      {"encrypt -r",
       {"encrypt", "-r", PathOf("costly.pem"), PathOf("plain"), PathOf("out")},
       "is not an RSA public key"},
      {"key show FILE", {"key", "show", PathOf("costly.pem")}, "is not an RSA public key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TerminalRun run = RunOnTerminal(home_.Root(), c.args, {{"hrase", "secret\n"}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.screen, HasSubstr(c.said));
    EXPECT_THAT(run.screen, Not(HasSubstr("hrase")));
    EXPECT_FALSE(std::filesystem::exists(PathOf("out")));
  }
  // The same block planted as the container's own exchange pair: the store
  // reads only plain keys, and says so without a question.
  const std::filesystem::path exchange = ContainerFolder() / "exchange.pem";
  WriteFile(exchange, costly);
  std::filesystem::permissions(exchange, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"key", "show"}, {"key", "export", "--out", PathOf("backup")}}) {
    const TerminalRun run = RunOnTerminal(home_.Root(), args, {{"hrase", "secret\n"}, {"hrase", "secret\n"}});
    EXPECT_EQ(run.exitCode, 1) << run.screen;
    EXPECT_THAT(run.screen, HasSubstr(exchange.string()));
    EXPECT_THAT(run.screen, Not(HasSubstr("pass phrase")));
  }
}

}  // namespace
}  // namespace cipherdesk::testing
