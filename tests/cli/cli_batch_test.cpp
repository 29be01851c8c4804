// encrypt-files and decrypt-files: each file next to itself and back, folders
// walked with -r (no links followed, our leftovers and outputs passed by),
// existing outputs skipped unless -f, a run that goes on past a failed file,
// one password for the whole run, --dry-run writing nothing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/crypto/openssl_reference.h"
#include "tests/support/quoted.h"
#include "tests/support/shell_output.h"

namespace cipherdesk::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

class CliBatchTest : public CliTest {
 protected:
  void SetUp() override { PlantKeyContainer(); }

  [[nodiscard]] std::string Make(const std::string& name, const std::string& content) const {
    const fs::path path = home_.Root() / name;
    fs::create_directories(path.parent_path());
    WriteFile(path, content);
    return path.string();
  }
  [[nodiscard]] std::string KeyHeaderPlaintext(const std::string& path) const {
    return openssl::DecryptKeyHeaderData(ReadFile(path), ContainerFolder() / "exchange.pem");
  }
};

TEST_F(CliBatchTest, EachFileGoesNextToItselfAndComesBack) {
  const std::string a = Make("a.txt", "first"), b = Make("報告 許功蓋.doc", std::string(2500, '\xa4'));

  const CliResult encrypted = Run({"encrypt-files", a, b});

  EXPECT_EQ(encrypted.exitCode, 0) << encrypted.err;
  EXPECT_EQ(encrypted.err, "cipherdesk-cli: encrypted " + a + " into " + a +
                               ".EnCrypt\n"
                               "cipherdesk-cli: encrypted " +
                               b + " into " + b +
                               ".EnCrypt\n"
                               "cipherdesk-cli: summary: 2 done, 0 failed, 0 skipped\n");
  EXPECT_EQ(KeyHeaderPlaintext(a + ".EnCrypt"), "first");
  EXPECT_EQ(KeyHeaderPlaintext(b + ".EnCrypt"), std::string(2500, '\xa4'));

  fs::remove(a);
  fs::remove(b);
  const CliResult decrypted = Run({"decrypt-files", a + ".EnCrypt", b + ".EnCrypt"});
  EXPECT_EQ(decrypted.exitCode, 0) << decrypted.err;
  EXPECT_EQ(ReadFile(a), "first");
  EXPECT_EQ(ReadFile(b), std::string(2500, '\xa4'));
  EXPECT_THAT(decrypted.err, HasSubstr("summary: 2 done, 0 failed, 0 skipped"));
}

// A real tree holds empty files: in both forms, it goes there and back
// whole, the empty files empty.
TEST_F(CliBatchTest, ATreeWithEmptyFilesMakesARoundTrip) {
  WriteFile(PathOf("pw"), "secret\n");
  for (const bool withPassword : {false, true}) {
    SCOPED_TRACE(withPassword ? "password" : "key header");
    fs::remove_all(PathOf("tree"));
    fs::remove_all(PathOf("back"));
    (void)Make("tree/empty", "");
    (void)Make("tree/notes.txt", "some notes\n");
    (void)Make("tree/sub/.keep", "");
    (void)Make("tree/sub/data.bin", std::string(3000, '\x07'));
    std::vector<std::string> password;
    if (withPassword) password = {"--password-file", PathOf("pw")};
    std::vector<std::string> encrypt = {"encrypt-files", "-q", "-r", PathOf("tree")};
    encrypt.insert(encrypt.begin() + 1, password.begin(), password.end());
    const CliResult encrypted = Run(encrypt);
    EXPECT_EQ(encrypted.exitCode, 0) << encrypted.err;
    EXPECT_EQ(fs::file_size(PathOf("tree/empty.EnCrypt")), withPassword ? 0u : kKeyHeaderLength);

    // The encrypted files alone, in a tree of their own, back into files.
    for (const char* name : {"empty", "notes.txt", "sub/.keep", "sub/data.bin"}) {
      fs::create_directories((home_.Root() / "back" / name).parent_path());
      fs::copy_file(PathOf(std::string("tree/") + name + ".EnCrypt"), PathOf(std::string("back/") + name + ".EnCrypt"));
      fs::remove(PathOf(std::string("tree/") + name + ".EnCrypt"));
    }
    std::vector<std::string> decrypt = {"decrypt-files", "-q", "-r", PathOf("back")};
    decrypt.insert(decrypt.begin() + 1, password.begin(), password.end());
    const CliResult decrypted = Run(decrypt);
    EXPECT_EQ(decrypted.exitCode, 0) << decrypted.err;
    for (const auto& entry : fs::recursive_directory_iterator(PathOf("back"))) {
      if (entry.path().extension() == ".EnCrypt") fs::remove(entry.path());
    }
    EXPECT_EQ(ShellOutput("diff -r " + Quoted(PathOf("tree")) + " " + Quoted(PathOf("back")) + " && echo same"),
              "same\n");
  }
}

// The folder a walk meets: files to take, our own outputs and leftovers,
// links to a file and to a folder outside.
TEST_F(CliBatchTest, RecursiveWalkTakesOnlyTheFilesTheCommandIsFor) {
  const std::string x = Make("tree/x.txt", "x"), y = Make("tree/sub/y.bin", "y");
  (void)Make("tree/.x.txt.cipherdesk-AbC123", "a writer's leftover");
  const std::string outside = Make("outside/o.txt", "o");
  fs::create_symlink(x, home_.Root() / "tree/sub/link-to-x");
  fs::create_symlink(home_.Root() / "outside", home_.Root() / "tree/sub/link-to-outside");
  const std::string tree = PathOf("tree");

  const CliResult encrypted = Run({"encrypt-files", "-r", tree});
  EXPECT_EQ(encrypted.exitCode, 0) << encrypted.err;
  EXPECT_THAT(encrypted.err, HasSubstr("summary: 2 done, 0 failed, 0 skipped"));
  EXPECT_EQ(KeyHeaderPlaintext(x + ".EnCrypt"), "x");
  EXPECT_EQ(KeyHeaderPlaintext(y + ".EnCrypt"), "y");
  EXPECT_FALSE(fs::exists(outside + ".EnCrypt")) << "a link to a folder is not followed";
  EXPECT_FALSE(fs::exists(PathOf("tree/sub/link-to-x.EnCrypt"))) << "a link to a file is passed by";
  EXPECT_FALSE(fs::exists(PathOf("tree/.x.txt.cipherdesk-AbC123.EnCrypt")));

  // Again: the outputs are not encrypted once more, the files' outputs exist.
  const CliResult again = Run({"encrypt-files", "-r", tree});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_THAT(again.err, HasSubstr(x + ": skipped, " + x + ".EnCrypt exists; give -f/--force to replace it"));
  EXPECT_THAT(again.err, HasSubstr("summary: 0 done, 0 failed, 2 skipped"));

  // Decryption takes the .EnCrypt files only.
  fs::remove(x);
  fs::remove(y);
  const CliResult decrypted = Run({"decrypt-files", "-r", tree});
  EXPECT_EQ(decrypted.exitCode, 0) << decrypted.err;
  EXPECT_THAT(decrypted.err, HasSubstr("summary: 2 done, 0 failed, 0 skipped"));
  EXPECT_EQ(ReadFile(x), "x");
  EXPECT_EQ(ReadFile(y), "y");
}

TEST_F(CliBatchTest, AnExistingOutputIsSkippedUnlessForced) {
  const std::string a = Make("a.txt", "new");
  WriteFile(a + ".EnCrypt", "earlier output");
  const CliResult skipped = Run({"encrypt-files", a});
  EXPECT_EQ(skipped.exitCode, 0);
  EXPECT_EQ(ReadFile(a + ".EnCrypt"), "earlier output");
  const CliResult forced = Run({"encrypt-files", "-f", a});
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(KeyHeaderPlaintext(a + ".EnCrypt"), "new");
}

// A missing file, a folder without -r, data that is not ours: each fails on
// its own line, the others are done, and the status says a file failed.
TEST_F(CliBatchTest, TheRunGoesOnPastFailedFiles) {
  const std::string good = Make("good.txt", "good");
  (void)Run({"encrypt-files", good});
  const std::string missing = PathOf("gone.EnCrypt");
  const std::string folder = PathOf("folder");
  fs::create_directory(folder);
  const std::string garbage = Make("garbage.EnCrypt", "not encrypted at all");
  fs::remove(good);

  const CliResult run = Run({"decrypt-files", missing, folder, garbage, good + ".EnCrypt"});

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, HasSubstr(missing + ": cannot open it: No such file or directory\n"));
  EXPECT_THAT(run.err, HasSubstr(folder + ": is a folder; give -r to go through it\n"));
  EXPECT_THAT(run.err, HasSubstr("decrypted " + good + ".EnCrypt into " + good + "\n"));
  EXPECT_THAT(run.err, HasSubstr("summary: 1 done, 3 failed, 0 skipped\n"));
  EXPECT_EQ(ReadFile(good), "good");
  EXPECT_FALSE(fs::exists(PathOf("garbage"))) << "a failed decryption leaves no output";
}

// Standard input can be read once: every file of the run gets that one
// password, and its warning comes once.
TEST_F(CliBatchTest, OnePasswordServesTheWholeRun) {
  const std::string a = Make("a", "alpha"), b = Make("b", "beta");
  const CliResult run = Run({"encrypt-files", "--password-stdin", a, b}, "secret\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile(a + ".EnCrypt"), openssl::Rc4(openssl::Md5Hex("secret"), "alpha"));
  EXPECT_EQ(ReadFile(b + ".EnCrypt"), openssl::Rc4(openssl::Md5Hex("secret"), "beta"));
  const std::string warning = "warning: a password gives every file the same keystream";
  const std::size_t first = run.err.find(warning);
  ASSERT_NE(first, std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(warning, first + 1), std::string::npos) << "warned more than once";

  fs::remove(a);
  const CliResult decrypted = Run({"decrypt-files", "--password-stdin", a + ".EnCrypt"}, "secret\n");
  EXPECT_EQ(decrypted.exitCode, 0) << decrypted.err;
  EXPECT_EQ(ReadFile(a), "alpha");
}

TEST_F(CliBatchTest, DryRunListsWhatWouldBeWrittenAndWritesNothing) {
  const std::string a = Make("d/a.txt", "a"), b = Make("d/b.txt", "b");
  WriteFile(b + ".EnCrypt", "there already");
  const CliResult run = Run({"encrypt-files", "-r", "--dry-run", PathOf("d")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, a + " -> " + a + ".EnCrypt\n" + b + ": would be skipped, " + b + ".EnCrypt exists\n");
  EXPECT_THAT(run.err, IsEmpty());
  EXPECT_FALSE(fs::exists(a + ".EnCrypt"));
  EXPECT_EQ(ReadFile(b + ".EnCrypt"), "there already");
}

// Hostile names in the list: escaped on standard output as on standard
// error, so that no ESC sequence reaches a terminal and no line feed makes a
// name two lines; with -0 the names as they are, each ended by a zero byte.
TEST_F(CliBatchTest, DryRunEscapesNamesAndMinusZeroListsThemRawAndZeroEnded) {
  const std::string folder = PathOf("d");
  const std::string title = Make("d/a\x1b]0;owned\x07", "a");
  const std::string lines = Make("d/b\nfake line", "b");
  const std::string taken = Make("d/c", "c");
  WriteFile(taken + ".EnCrypt", "there already");
  const CliResult listed = Run({"encrypt-files", "-r", "--dry-run", folder});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(listed.out, folder + "/a\\e]0;owned\\a -> " + folder + "/a\\e]0;owned\\a.EnCrypt\n" + folder +
                            "/b\\nfake line -> " + folder + "/b\\nfake line.EnCrypt\n" + taken +
                            ": would be skipped, " + taken + ".EnCrypt exists\n");
  const CliResult raw = Run({"encrypt-files", "-r", "--dry-run", "-0", folder});
  EXPECT_EQ(raw.exitCode, 0) << raw.err;
  using namespace std::string_literals;
  EXPECT_EQ(raw.out, title + "\0"s + title + ".EnCrypt\0"s + lines + "\0"s + lines + ".EnCrypt\0"s);
  // Only a list is shaped by it.
  const CliResult refused = Run({"decrypt-files", "--null", folder});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.err,
            "cipherdesk-cli: -0/--null goes only with --dry-run; see 'cipherdesk-cli decrypt-files --help'\n");
  EXPECT_FALSE(fs::exists(title + ".EnCrypt"));
}

TEST_F(CliBatchTest, QuietSaysOnlyWhatFailedAndChineseRunsSayItInChinese) {
  const std::string a = Make("a", "a");
  const CliResult quiet = Run({"encrypt-files", "-q", a, PathOf("missing")});
  EXPECT_EQ(quiet.exitCode, 1);
  EXPECT_EQ(quiet.err, "cipherdesk-cli: " + PathOf("missing") +
                           ": cannot open it: No such file or directory\n"
                           "cipherdesk-cli: summary: 1 done, 1 failed, 0 skipped\n");
  locale_ = kChineseLocale;
  const CliResult chinese = Run({"encrypt-files", a});
  EXPECT_EQ(chinese.exitCode, 0);
  EXPECT_THAT(chinese.err, HasSubstr(a + "：略過，" + a + ".EnCrypt 已存在；要取代它請加上 -f/--force"));
  EXPECT_THAT(chinese.err, HasSubstr("總計：0 個完成，0 個失敗，1 個略過"));
}

}  // namespace
}  // namespace cipherdesk::testing
