// Files and keys crossing between this layer (through tests' age_driver)
// and Debian's age and age-keygen: age opens every kind of file we write
// and we open every kind it writes, byte for byte; each reads the other's
// identity files. age asks for a passphrase on its terminal, so those runs
// go through a pseudo-terminal.

#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/pty_run.h"
#include "tests/format/age/age_test_support.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;
using cipherdesk::testing::Plaintext;
using cipherdesk::testing::ReadFile;
using cipherdesk::testing::WriteFile;

namespace {

constexpr const char* kAge = "/usr/bin/age";
constexpr const char* kAgeKeygen = "/usr/bin/age-keygen";
constexpr const char* kPassphrase = "interop passphrase";

class AgeInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kAge) && fs::exists(kAgeKeygen))
        << "Debian's age is missing: scripts/install-deps.sh installs it";
    dir_ = home_.Root();
  }

  fs::path Path(const std::string& name) const { return dir_ / name; }

  // Runs `command` through the shell, its output into a log; the exit status.
  int Run(const std::string& command) {
    const fs::path log = Path("run.log");
    const int status = std::system((command + " >'" + log.string() + "' 2>&1").c_str());
    lastOutput_ = fs::exists(log) ? ReadFile(log) : "";
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Output(const std::string& command) {
    EXPECT_EQ(Run(command), 0) << command << "\n" << lastOutput_;
    std::string out = lastOutput_;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  std::string Driver() const { return CIPHERDESK_AGE_DRIVER; }

  // Runs age on a terminal, typing the passphrase at each prompt for one.
  int RunAgeOnTerminal(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {kAge};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::size_t answered = 0;
    const auto run = cipherdesk::testing::RunOnPty(
        argv, {"HOME=" + dir_.string(), "TERM=dumb"}, dir_.string(), [&answered](const std::string& screen) {
          std::size_t prompts = 0;
          for (std::size_t at = screen.find("passphrase"); at != std::string::npos;
               at = screen.find("passphrase", at + 1))
            ++prompts;
          if (prompts <= answered || screen.back() != ' ') return std::string();
          ++answered;
          return std::string(kPassphrase) + "\n";
        });
    lastOutput_ = run.screen;
    return run.exitCode;
  }

  cipherdesk::testing::TempHome home_;
  fs::path dir_;
  std::string lastOutput_;
};

// The sizes that matter to the chunking: empty, one byte, exactly one
// chunk, one byte past it, and several chunks.
const std::vector<std::size_t> kSizes = {0, 1, 65536, 65537, 200000};

TEST_F(AgeInterop, AgeKeygensIdentityAndOursAreReadByBothSides) {
  ASSERT_EQ(Run(std::string(kAgeKeygen) + " -o " + Path("theirs.txt").string()), 0) << lastOutput_;
  ASSERT_EQ(Run(Driver() + " keygen " + Path("ours.txt").string()), 0) << lastOutput_;
  EXPECT_EQ(fs::status(Path("ours.txt")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  for (const char* file : {"theirs.txt", "ours.txt"}) {
    EXPECT_EQ(Output(Driver() + " recipient " + Path(file).string()),
              Output(std::string(kAgeKeygen) + " -y " + Path(file).string()))
        << file;
  }
  // The CCTV vectors' identity, as age itself sees it.
  WriteFile(Path("cctv.txt"), std::string("# a comment\n\n") + cipherdesk::testing::kTestIdentity + "\n");
  EXPECT_EQ(Output(Driver() + " recipient " + Path("cctv.txt").string()),
            Output(std::string(kAgeKeygen) + " -y " + Path("cctv.txt").string()));
}

TEST_F(AgeInterop, AgeOpensWhatWeWriteAndWeOpenWhatAgeWrites) {
  ASSERT_EQ(Run(std::string(kAgeKeygen) + " -o " + Path("theirs.txt").string()), 0) << lastOutput_;
  ASSERT_EQ(Run(Driver() + " keygen " + Path("ours.txt").string()), 0) << lastOutput_;
  const std::string theirs = Output(std::string(kAgeKeygen) + " -y " + Path("theirs.txt").string());
  const std::string ours = Output(Driver() + " recipient " + Path("ours.txt").string());
  WriteFile(Path("recipients.txt"), "# both of them\n" + theirs + "\n\n" + ours + "\n");
  for (const std::size_t size : kSizes) {
    for (const bool armor : {false, true}) {
      SCOPED_TRACE(std::to_string(size) + (armor ? " bytes, armored" : " bytes, binary"));
      const std::string flag = armor ? " -a" : "";
      const std::string plaintext = Plaintext(size);
      const fs::path plain = Path("plain"), ourFile = Path("ours.age"), ageFile = Path("age.age");
      WriteFile(plain, plaintext);
      fs::remove(ourFile);
      fs::remove(ageFile);
      // Ours, to both recipients (one through a recipients file): age opens it with either identity.
      ASSERT_EQ(Run(Driver() + " encrypt" + flag + " -r " + theirs + " -R " + Path("recipients.txt").string() + " " +
                    plain.string() + " " + ourFile.string()),
                0)
          << lastOutput_;
      EXPECT_EQ(ReadFile(ourFile).rfind("-----BEGIN", 0) == 0, armor);
      for (const char* identity : {"theirs.txt", "ours.txt"}) {
        fs::remove(Path("out"));
        ASSERT_EQ(Run(std::string(kAge) + " -d -i " + Path(identity).string() + " -o " + Path("out").string() + " " +
                      ourFile.string()),
                  0)
            << identity << "\n"
            << lastOutput_;
        // age makes its output file only once it has a byte for it.
        const std::string opened = fs::exists(Path("out")) ? ReadFile(Path("out")) : "";
        EXPECT_TRUE(opened == plaintext) << identity;
      }
      // age's, to both: we open it with either identity file.
      ASSERT_EQ(Run(std::string(kAge) + flag + " -r " + theirs + " -r " + ours + " -o " + ageFile.string() + " " +
                    plain.string()),
                0)
          << lastOutput_;
      for (const char* identity : {"theirs.txt", "ours.txt"}) {
        fs::remove(Path("out"));
        ASSERT_EQ(Run(Driver() + " decrypt -i " + Path(identity).string() + " " + ageFile.string() + " " +
                      Path("out").string()),
                  0)
            << identity << "\n"
            << lastOutput_;
        EXPECT_TRUE(ReadFile(Path("out")) == plaintext) << identity;
      }
    }
  }
}

TEST_F(AgeInterop, PassphraseFilesCrossBothWays) {
  WriteFile(Path("pass.txt"), std::string(kPassphrase) + "\n");
  const std::string plaintext = Plaintext(70000);
  WriteFile(Path("plain"), plaintext);
  ASSERT_EQ(Run(Driver() + " encrypt -p " + Path("pass.txt").string() + " -w 12 " + Path("plain").string() + " " +
                Path("ours.age").string()),
            0)
      << lastOutput_;
  ASSERT_EQ(RunAgeOnTerminal({"-d", "-o", Path("out").string(), Path("ours.age").string()}), 0) << lastOutput_;
  EXPECT_TRUE(ReadFile(Path("out")) == plaintext);

  ASSERT_EQ(RunAgeOnTerminal({"-p", "-a", "-o", Path("age.age").string(), Path("plain").string()}), 0) << lastOutput_;
  fs::remove(Path("out"));
  ASSERT_EQ(Run(Driver() + " decrypt -p " + Path("pass.txt").string() + " " + Path("age.age").string() + " " +
                Path("out").string()),
            0)
      << lastOutput_;
  EXPECT_TRUE(ReadFile(Path("out")) == plaintext);
}

TEST_F(AgeInterop, AFlippedBitInAgesFileFailsAndLeavesNoOutput) {
  ASSERT_EQ(Run(std::string(kAgeKeygen) + " -o " + Path("key.txt").string()), 0) << lastOutput_;
  const std::string recipient = Output(std::string(kAgeKeygen) + " -y " + Path("key.txt").string());
  WriteFile(Path("plain"), Plaintext(3 * 65536 + 10));
  ASSERT_EQ(
      Run(std::string(kAge) + " -r " + recipient + " -o " + Path("age.age").string() + " " + Path("plain").string()), 0)
      << lastOutput_;
  const std::string file = ReadFile(Path("age.age"));
  // In the header, the MAC, the nonce, the first chunk, the last chunk's tag.
  const std::size_t mac = file.find("\n--- ") + 6;
  for (const std::size_t at :
       {std::size_t{3}, std::size_t{30}, mac, mac + 44, mac + 60, file.size() / 2, file.size() - 1}) {
    std::string damaged = file;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
    WriteFile(Path("damaged.age"), damaged);
    EXPECT_EQ(Run(Driver() + " decrypt -i " + Path("key.txt").string() + " " + Path("damaged.age").string() + " " +
                  Path("out-" + std::to_string(at)).string()),
              1)
        << "byte " << at;
    EXPECT_FALSE(fs::exists(Path("out-" + std::to_string(at)))) << "byte " << at;
  }
}

}  // namespace
