// What a run leaves on disk when it fails, is killed, or meets a file system
// that refuses its writes, with the program run as a user would; and the
// paths it is given, which are the file system's own bytes.

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/crypto/openssl_reference.h"
#include "tests/support/key_cache.h"
#include "tests/support/small_file_system.h"

namespace cipherdesk::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

const std::string kPrecious = "precious notes\n";

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// In the system's own language, so the procedures' texts read as they are.
// Destinations that exist are replaced only with --force, as a user would
// ask for it.
class CliDestinationTest : public CliTest {
 protected:
  void SetUp() override {
    locale_ = kChineseLocale;
    PlantKeyContainer();
  }
};

// Each class of failure, against a destination that holds something.
struct FailureClass {
  const char* name;
  const char* command;
  std::string (*source)();
  const char* message;  // SOURCE stands for the source's path
};

void PrintTo(const FailureClass& c, std::ostream* os) { *os << c.name; }

const FailureClass kFailureClasses[] = {
    {"DamagedHeader", "decrypt", [] { return std::string(4, '\xFF') + std::string(1200, 'c'); },
     "cipherdesk-cli: SOURCE：這份資料沒有檔頭金鑰，所以是用密碼加密的（或已損壞）；請用 -p、--password-file 或 "
     "--password-stdin 提供密碼\n"},
    {"ForeignKey", "decrypt",
     [] {
       return openssl::MakeKeyHeaderData(std::string(2500, 'p'), "0123456789abcdef",
                                         CachedPairPem(KeyKind::Exchange, 1));
     },
     "cipherdesk-cli: SOURCE：從 blob 中取得鍵值時發生錯誤！\n"},
    {"EmptySourceDecrypt", "decrypt", [] { return std::string(); }, "cipherdesk-cli: SOURCE：無法讀取檔頭！\n"},
};

class CliFailureClassTest : public CliDestinationTest, public ::testing::WithParamInterface<FailureClass> {};

TEST_P(CliFailureClassTest, LeavesTheDestinationByteForByteAndMakesNothing) {
  const FailureClass& c = GetParam();
  WriteFile(PathOf("source"), c.source());
  WriteFile(PathOf("notes.txt"), kPrecious);
  const CliResult result = Run({c.command, "--force", PathOf("source"), PathOf("notes.txt")});
  EXPECT_EQ(result.exitCode, 1);
  std::string message = c.message;
  message.replace(message.find("SOURCE"), 6, PathOf("source"));
  EXPECT_EQ(result.err, message);
  EXPECT_EQ(ReadFile(PathOf("notes.txt")), kPrecious);
  // A failed run makes no file either.
  const CliResult fresh = Run({c.command, PathOf("source"), PathOf("fresh")});
  EXPECT_EQ(fresh.exitCode, 1);
  EXPECT_THAT(NamesIn(home_.Root()), ElementsAre("data", "notes.txt", "source"));
}

INSTANTIATE_TEST_SUITE_P(Classes, CliFailureClassTest, ::testing::ValuesIn(kFailureClasses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliDestinationTest, AFullFileSystemLeavesTheDestinationAsItWas) {
  const fs::path disk = home_.Root() / "disk";
  const SmallFileSystem small(disk, "64k");
  if (!small.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << std::strerror(errno);
  WriteFile(PathOf("big"), std::string(300 * 1024, 'b'));
  WriteFile(disk / "out", kPrecious);
  const CliResult result = Run({"encrypt", "--force", PathOf("big"), (disk / "out").string()});
  EXPECT_EQ(result.exitCode, 1);
  // The procedure's text, then the system's reason.
  EXPECT_EQ(result.err, "cipherdesk-cli: " + (disk / "out").string() + "：無法寫入目的檔！：裝置上已無空間\n");
  EXPECT_EQ(ReadFile(disk / "out"), kPrecious);
  EXPECT_THAT(NamesIn(disk), ElementsAre("out"));
}

// The key header reaches the file at its own step: on a full file system
// the header's message is shown, not a later step's.
TEST_F(CliDestinationTest, AHeaderThatCannotBeWrittenIsReportedAtItsStep) {
  const fs::path disk = home_.Root() / "disk";
  const SmallFileSystem small(disk, "64k");
  if (!small.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << std::strerror(errno);
  WriteFile(disk / "out", kPrecious);
  small.Fill();
  for (const std::string& content : {std::string(), std::string(2500, 's')}) {
    SCOPED_TRACE(content.size());
    WriteFile(PathOf("source"), content);
    const CliResult result = Run({"encrypt", "--force", PathOf("source"), (disk / "out").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "cipherdesk-cli: " + (disk / "out").string() + "：無法寫入檔頭！：裝置上已無空間\n");
    EXPECT_EQ(ReadFile(disk / "out"), kPrecious);
    EXPECT_THAT(NamesIn(disk), ElementsAre("filler", "out"));
  }
}

// Killed at a random moment, a run leaves the old destination or the whole
// new one, and at most its recognisable temporary file. The seed is printed;
// CIPHERDESK_KILL_SEED repeats a run.
TEST_F(CliDestinationTest, AKillAtAnyMomentLeavesTheOldDestinationOrTheWholeNewOne) {
  std::random_device device;
  const char* given = std::getenv("CIPHERDESK_KILL_SEED");
  const unsigned seed = given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : device();
  std::cout << "kill seed: " << seed << " (CIPHERDESK_KILL_SEED=" << seed << " repeats it)\n";
  std::mt19937 random(seed);

  std::string plain(8 * 1024 * 1024, '\0');
  for (char& c : plain) c = static_cast<char>(random());
  WriteFile(PathOf("plain"), plain);
  WriteFile(PathOf("notes.enc"), kPrecious);
  for (int run = 0; run < 3; ++run) {
    const int delayMs = static_cast<int>(random() % 150);
    SCOPED_TRACE("killed after " + std::to_string(delayMs) + " ms");
    const std::string command = "timeout -s KILL " + std::to_string(delayMs / 1000.0) +
                                " '" CIPHERDESK_CLI_PATH "' encrypt --force '" + PathOf("plain") + "' '" +
                                PathOf("notes.enc") + "' 2>/dev/null";
    // Killed or not, what it leaves is what counts.
    [[maybe_unused]] const int status = std::system(command.c_str());
    const std::string left = ReadFile(PathOf("notes.enc"));
    if (left != kPrecious) {
      EXPECT_EQ(openssl::DecryptKeyHeaderData(left, ContainerFolder() / "exchange.pem"), plain)
          << "the destination changed, so it must be the whole new output";
    }
    for (const std::string& name : NamesIn(home_.Root())) {
      EXPECT_TRUE(name == "data" || name == "plain" || name == "notes.enc" ||
                  name.starts_with(".notes.enc.cipherdesk-"))
          << name;
    }
  }
}

// Two runs onto one destination at once: each succeeds whole or fails, and
// the destination ends as one complete output, never a mix.
TEST_F(CliDestinationTest, TwoRunsOntoOneDestinationLeaveOneWholeOutput) {
  const std::string first(3 * 1024 * 1024, 'a');
  const std::string second(2 * 1024 * 1024 + 7, 'b');
  WriteFile(PathOf("first"), first);
  WriteFile(PathOf("second"), second);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    StartGate gate;
    CliProcess one(home_.Root(), {"encrypt", "--force", PathOf("first"), PathOf("out")}, "", &gate);
    CliProcess two(home_.Root(), {"encrypt", "--force", PathOf("second"), PathOf("out")}, "", &gate);
    gate.Open();
    const CliResult a = one.Wait();
    const CliResult b = two.Wait();
    EXPECT_TRUE(a.exitCode == 0 || a.exitCode == 1) << a.err;
    EXPECT_TRUE(b.exitCode == 0 || b.exitCode == 1) << b.err;
    ASSERT_TRUE(a.exitCode == 0 || b.exitCode == 0) << "one of them may be refused, not both";
    const std::string restored =
        openssl::DecryptKeyHeaderData(ReadFile(PathOf("out")), ContainerFolder() / "exchange.pem");
    EXPECT_TRUE(restored == first || restored == second);
    EXPECT_THAT(NamesIn(home_.Root()), ElementsAre("data", "first", "out", "second"));
  }
}

// /proc files report a length of 0 and hold far more: read whole.
TEST_F(CliDestinationTest, AProcFileIsEncryptedWhole) {
  const CliResult encrypted = Run({"encrypt", "/proc/self/maps", PathOf("maps.enc")});
  ASSERT_EQ(encrypted.exitCode, 0) << encrypted.err;
  const CliResult decrypted = Run({"decrypt", PathOf("maps.enc"), PathOf("maps")});
  ASSERT_EQ(decrypted.exitCode, 0) << decrypted.err;
  const std::string maps = ReadFile(PathOf("maps"));
  EXPECT_GT(maps.size(), 1000u);
  EXPECT_TRUE(maps.ends_with("\n")) << "cut inside a line";
  // /proc/cpuinfo, the file users try: its length is the same between reads
  // on a machine whose processors do not change speed; compare line counts.
  const CliResult cpu = Run({"encrypt", "/proc/cpuinfo", PathOf("cpu.enc")});
  ASSERT_EQ(cpu.exitCode, 0) << cpu.err;
  ASSERT_EQ(Run({"decrypt", PathOf("cpu.enc"), PathOf("cpu")}).exitCode, 0);
  const std::string reference = ReadFile("/proc/cpuinfo");
  const std::string restored = ReadFile(PathOf("cpu"));
  EXPECT_EQ(std::count(restored.begin(), restored.end(), '\n'), std::count(reference.begin(), reference.end(), '\n'));
  EXPECT_TRUE(restored.ends_with("\n\n"));
}

// Plaintext is private whatever the umask; an existing file keeps its mode.
TEST_F(CliDestinationTest, ANewOutputIsTheUsersAloneWhateverTheUmask) {
  WriteFile(PathOf("plain"), "secret");
  ASSERT_EQ(Run({"encrypt", PathOf("plain"), PathOf("enc")}).exitCode, 0);
  const mode_t old = ::umask(0);  // inherited by the program
  const CliResult result = Run({"decrypt", PathOf("enc"), PathOf("plain.out")});
  WriteFile(PathOf("shared.out"), "old");
  ASSERT_EQ(::chmod(PathOf("shared.out").c_str(), 0644), 0);
  const CliResult shared = Run({"decrypt", "--force", PathOf("enc"), PathOf("shared.out")});
  ::umask(old);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(shared.exitCode, 0) << shared.err;
  EXPECT_EQ(fs::status(PathOf("plain.out")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(PathOf("shared.out")).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(ReadFile(PathOf("shared.out")), "secret");
}

// Command-line paths are the file system's byte strings, passed unchanged.
TEST_F(CliDestinationTest, PathsAreTheFileSystemsOwnNames) {
  const std::vector<std::string> names = {"a\\b", "c:\\x", "r\xC3\xA9sum\xC3\xA9.txt", "\xF0\x9F\x94\x91 key",
                                          "c:\\..\\keys\\x.enc"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    fs::remove_all(home_.Root() / "work");
    fs::create_directory(home_.Root() / "work");
    const std::string path = (home_.Root() / "work" / name).string();
    WriteFile(path, "content of " + name);
    const CliResult encrypted = Run({"encrypt", path, path + ".enc"});
    ASSERT_EQ(encrypted.exitCode, 0) << encrypted.err;
    const CliResult decrypted = Run({"decrypt", path + ".enc", path + ".out"});
    ASSERT_EQ(decrypted.exitCode, 0) << decrypted.err;
    EXPECT_EQ(ReadFile(path + ".out"), "content of " + name);
    EXPECT_THAT(NamesIn(home_.Root() / "work"), ElementsAreArray({name, name + ".enc", name + ".out"}));
  }
  // Nothing went to drive C or the key store's folder.
  EXPECT_FALSE(fs::exists(home_.DataHome() / "cipherdesk" / "drive_c"));
  EXPECT_THAT(NamesIn(home_.KeyStore()), ElementsAre(LoginName()));
}

TEST_F(CliDestinationTest, FailuresNameUtf8PathsAsGiven) {
  const std::string missing = PathOf("r\xC3\xA9sum\xC3\xA9.txt");
  const CliResult result = Run({"encrypt", missing, PathOf("out")});
  EXPECT_EQ(result.exitCode, 1);
  // The toolkit's failure in the run's language, the path as given.
  EXPECT_EQ(result.err, "cipherdesk-cli: 無法開啟檔案「" + missing + "」：沒有此一檔案或目錄\n");
  locale_ = kEnglishLocale;
  EXPECT_EQ(Run({"encrypt", missing, PathOf("out")}).err,
            "cipherdesk-cli: Cannot open file " + missing + ": No such file or directory\n");
}

// A data home that others can write to is refused and nothing is made in it.
TEST_F(CliDestinationTest, ADataHomeUnderAWorldWritableFolderIsRefused) {
  const fs::path open = home_.Root() / "open";
  fs::create_directories(open / "data");
  fs::permissions(open, fs::perms::all, fs::perm_options::replace);
  const std::string command =
      "XDG_DATA_HOME='" + (open / "data").string() + "' '" CIPHERDESK_CLI_PATH "' init >/dev/null 2>&1";
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_TRUE(fs::is_empty(open / "data"));
}

}  // namespace
}  // namespace cipherdesk::testing
