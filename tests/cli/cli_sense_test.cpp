// The check for sense as a user meets it: the common kinds of file
// (tests/sense/sample_kinds.py) encrypted here and decrypted, in both forms,
// raise no warning; under a wrong password each gets one warning line, and
// the outcome stays as it was. Random bytes get the warning too: the check
// cannot tell them from a wrong password's output, and says so.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/cli/cli_fixture.h"
#include "tests/support/quoted.h"
#include "tests/support/shell_output.h"

namespace cipherdesk::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Shared by both tests, so a change of the program's wording is followed in one place.
constexpr const char* kRandomWarning = "looks random from its first byte: most likely a wrong password";

class CliSenseTest : public CliTest {
 protected:
  // Runs before each test: the key container serves the commands given no password, and the script
  // fills "kinds" with the samples, random.bin among them. The two passwords differ by a single
  // character, so "bad" is a plausible slip rather than an unusable file.
  void SetUp() override {
    PlantKeyContainer();
    fs::create_directory(PathOf("kinds"));
    ShellOutput("python3 " + Quoted(fs::path(CIPHERDESK_SOURCE_DIR) / "tests/sense/sample_kinds.py") + " " +
                Quoted(PathOf("kinds")));
    WriteFile(PathOf("pw"), "secret\n");
    WriteFile(PathOf("bad"), "secret!\n");
  }
};

TEST_F(CliSenseTest, CommonKindsDecryptWithoutAWarningAndAWrongPasswordAlwaysWarns) {
  for (const char* kind : {"text_utf8.txt", "text_cp950.txt", "report.pdf", "image.png", "photo.jpg", "archive.zip",
                           "document.docx", "notes.gz", "program"}) {
    SCOPED_TRACE(kind);
    const std::string plain = PathOf(std::string("kinds/") + kind);
    // Each kind is encrypted twice, once for the key container and once under the password. The -f
    // is needed because every round writes the same kh, pw.enc and out again.
    ASSERT_EQ(Run({"encrypt", "-q", "-f", plain, PathOf("kh")}).exitCode, 0);
    ASSERT_EQ(Run({"encrypt", "-q", "-f", "--password-file", PathOf("pw"), plain, PathOf("pw.enc")}).exitCode, 0);
    for (const std::vector<std::string>& right :
         {std::vector<std::string>{"decrypt", "-q", "-f", PathOf("kh"), PathOf("out")},
          std::vector<std::string>{"decrypt", "-q", "-f", "--password-file", PathOf("pw"), PathOf("pw.enc"),
                                   PathOf("out")}}) {
      const CliResult decrypted = Run(right);
      EXPECT_EQ(decrypted.exitCode, 0);
      // Comparing with an empty string catches any message at all, not just this warning.
      EXPECT_EQ(decrypted.err, "");
      EXPECT_EQ(ReadFile(PathOf("out")), ReadFile(plain));
    }
    const CliResult wrong =
        Run({"decrypt", "-q", "-f", "--password-file", PathOf("bad"), PathOf("pw.enc"), PathOf("out")});
    // Success is expected even here: the wrong password yields wrong bytes, and the warning alone
    // tells the user.
    EXPECT_EQ(wrong.exitCode, 0);
    // Full equality proves that there is exactly one line, that it names the input file, and that
    // -q does not silence it.
    EXPECT_EQ(wrong.err, "cipherdesk-cli: warning: " + PathOf("pw.enc") + ": the decrypted data " + kRandomWarning +
                             ", or data that the platform wrote under its Base provider (try --compat windows-base); "
                             "data that is random itself (already encrypted) looks the same\n");
  }
}

TEST_F(CliSenseTest, RandomBytesAndWrongTextPasswordsGetTheWarning) {
  ASSERT_EQ(Run({"encrypt", "-q", "--password-file", PathOf("pw"), PathOf("kinds/random.bin"), PathOf("random.enc")})
                .exitCode,
            0);
  // The right password this time, so the warning is a false alarm; the comparison below shows that
  // the output is still written intact.
  const CliResult random = Run({"decrypt", "-q", "--password-file", PathOf("pw"), PathOf("random.enc"), PathOf("out")});
  EXPECT_EQ(random.exitCode, 0);
  EXPECT_THAT(random.err, HasSubstr(kRandomWarning));
  EXPECT_EQ(ReadFile(PathOf("out")), ReadFile(PathOf("kinds/random.bin")));

  // 305 bytes of plainly regular text, so randomness seen after the wrong password comes from the
  // decryption and not from the input.
  const CliResult hex = Run({"encrypt-text", "-q", "--password-file", PathOf("pw")}, std::string(300, 'a') + " note");
  ASSERT_EQ(hex.exitCode, 0);
  const CliResult wrong = Run({"decrypt-text", "-q", "-f", "--password-file", PathOf("bad")}, hex.out);
  EXPECT_EQ(wrong.exitCode, 0) << wrong.err;
  // Data piped in has no path, so the warning names standard input in its place.
  EXPECT_THAT(wrong.err,
              HasSubstr("cipherdesk-cli: warning: standard input: the decrypted data " + std::string(kRandomWarning)));
}

}  // namespace
}  // namespace cipherdesk::testing
