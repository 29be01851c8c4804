// The atomic writer, through an unnamed file and through a named temporary
// one (as on a file system without unnamed files): a new name is made only
// where nothing took it meanwhile, an existing file is replaced only while
// it is the one checked, one of two writers of one new name wins, and a
// writer released uncommitted leaves nothing.

#include "platform/kernel/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/atomic_file_seam.h"
#include "platform/kernel/fd_io.h"
#include "platform/kernel/file_checks.h"
#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;
namespace kernel = cipherdesk::kernel;
using cipherdesk::testing::ReadFile;
using cipherdesk::testing::TempHome;
using cipherdesk::testing::WriteFile;
using kernel::AtomicFile;
using kernel::CommitResult;

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class AtomicFileTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    kernel::ForceNamedTemporaryFilesForTesting(GetParam());
    fs::create_directory(folderPath_);
    folder_ = kernel::OpenFile(folderPath_.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_TRUE(folder_.Valid());
  }
  void TearDown() override { kernel::ForceNamedTemporaryFilesForTesting(false); }

  // Opens `file` for `name` and writes `content` into it, synced.
  void Prepare(AtomicFile& file, const std::string& name, const std::string& content,
               std::optional<kernel::FileIdentity> replacing = std::nullopt) const {
    ASSERT_EQ(file.Open(folder_.Get(), name, replacing), 0);
    EXPECT_EQ(file.Unnamed(), !GetParam());
    ASSERT_EQ(kernel::WriteAll(file.Descriptor(), content.data(), content.size()), content.size());
    ASSERT_TRUE(kernel::SyncToDisk(file.Descriptor()));
  }

  std::optional<kernel::FileIdentity> IdentityOf(const std::string& name) const {
    return kernel::IdentityAt(folder_.Get(), name.c_str());
  }

  TempHome home_;
  fs::path folderPath_ = home_.Root() / "out";
  kernel::UniqueFd folder_;
};

TEST_P(AtomicFileTest, ANewNameAppearsWholeAtTheCommitOnlyAndPrivate) {
  AtomicFile file;
  Prepare(file, "new.bin", "the whole content");
  EXPECT_FALSE(fs::exists(folderPath_ / "new.bin"));
  const mode_t old = ::umask(0);
  EXPECT_EQ(file.Commit(), CommitResult::kDone);
  ::umask(old);
  EXPECT_EQ(ReadFile(folderPath_ / "new.bin"), "the whole content");
  EXPECT_EQ(fs::status(folderPath_ / "new.bin").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(NamesIn(folderPath_), std::vector<std::string>{"new.bin"});
  EXPECT_EQ(file.Commit(), CommitResult::kFailed) << "a second commit";
}

// What takes a new name between the look and the commit stays as it is:
// a file, a link to somewhere else, a link to nowhere.
TEST_P(AtomicFileTest, ANameTakenMeanwhileIsLeftAsItIs) {
  WriteFile(home_.Root() / "victim", "precious");
  for (const std::string taker : {"file", "link", "dangling"}) {
    SCOPED_TRACE(taker);
    const std::string name = taker + ".out";
    AtomicFile file;
    Prepare(file, name, "intruding content");
    if (taker == "file") WriteFile(folderPath_ / name, "theirs");
    if (taker == "link") fs::create_symlink(home_.Root() / "victim", folderPath_ / name);
    if (taker == "dangling") fs::create_symlink(home_.Root() / "nowhere", folderPath_ / name);
    EXPECT_EQ(file.Commit(), CommitResult::kNameTaken);
    EXPECT_EQ(file.Error(), EEXIST);
  }
  EXPECT_EQ(ReadFile(folderPath_ / "file.out"), "theirs");
  EXPECT_EQ(ReadFile(home_.Root() / "victim"), "precious");
  EXPECT_FALSE(fs::exists(home_.Root() / "nowhere"));
  EXPECT_EQ(NamesIn(folderPath_), (std::vector<std::string>{"dangling.out", "file.out", "link.out"}));
}

TEST_P(AtomicFileTest, TheCheckedFileIsReplacedAndNoOtherOne) {
  WriteFile(folderPath_ / "kept.txt", "old");
  {
    AtomicFile file;
    Prepare(file, "kept.txt", "new", IdentityOf("kept.txt"));
    EXPECT_EQ(file.Commit(), CommitResult::kDone);
  }
  EXPECT_EQ(ReadFile(folderPath_ / "kept.txt"), "new");

  // Another file put in its place, or none at all: nothing is replaced.
  for (const bool removed : {false, true}) {
    SCOPED_TRACE(removed ? "removed" : "replaced");
    WriteFile(folderPath_ / "moved.txt", "checked");
    // Held open, as the writers that use this hold what they checked, so
    // that its inode number cannot pass to the file that takes its place.
    const kernel::UniqueFd held = kernel::OpenFile((folderPath_ / "moved.txt").c_str(), O_RDONLY);
    AtomicFile file;
    Prepare(file, "moved.txt", "mine", IdentityOf("moved.txt"));
    fs::remove(folderPath_ / "moved.txt");
    if (!removed) WriteFile(folderPath_ / "moved.txt", "someone else's");
    EXPECT_EQ(file.Commit(), CommitResult::kChanged);
    EXPECT_EQ(fs::exists(folderPath_ / "moved.txt"), !removed);
    if (!removed) {
      EXPECT_EQ(ReadFile(folderPath_ / "moved.txt"), "someone else's");
    }
  }
  EXPECT_EQ(NamesIn(folderPath_), std::vector<std::string>{"kept.txt"});
}

TEST_P(AtomicFileTest, AWriterReleasedUncommittedLeavesNothing) {
  WriteFile(folderPath_ / "old.txt", "as it was");
  {
    AtomicFile fresh;
    Prepare(fresh, "fresh.txt", "never shown");
    AtomicFile over;
    Prepare(over, "old.txt", "never shown", IdentityOf("old.txt"));
    EXPECT_EQ(NamesIn(folderPath_).size(), GetParam() ? 3u : 1u) << "named temporary files while they live";
  }
  EXPECT_EQ(NamesIn(folderPath_), std::vector<std::string>{"old.txt"});
  EXPECT_EQ(ReadFile(folderPath_ / "old.txt"), "as it was");
}

// Writers of one new name at once, in threads of one process as in
// processes: exactly one wins, the others are told the name was taken.
TEST_P(AtomicFileTest, OfManyWritersOfOneNewNameOneWins) {
  for (int round = 0; round < 20; ++round) {
    const std::string name = "race" + std::to_string(round);
    constexpr int kWriters = 4;
    std::vector<AtomicFile> files(kWriters);
    for (int i = 0; i < kWriters; ++i) Prepare(files[i], name, "writer " + std::to_string(i));
    std::vector<CommitResult> results(kWriters);
    std::vector<std::thread> threads;
    for (int i = 0; i < kWriters; ++i) threads.emplace_back([&, i] { results[i] = files[i].Commit(); });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(std::count(results.begin(), results.end(), CommitResult::kDone), 1);
    EXPECT_EQ(std::count(results.begin(), results.end(), CommitResult::kNameTaken), kWriters - 1);
    const std::size_t winner =
        static_cast<std::size_t>(std::find(results.begin(), results.end(), CommitResult::kDone) - results.begin());
    EXPECT_EQ(ReadFile(folderPath_ / name), "writer " + std::to_string(winner));
  }
  EXPECT_EQ(NamesIn(folderPath_).size(), 20u) << "nothing but the twenty outputs";
}

TEST_P(AtomicFileTest, TemporaryNamesAreRecognised) {
  AtomicFile file;
  Prepare(file, "report.pdf", "x");
  if (GetParam()) {
    const std::vector<std::string> names = NamesIn(folderPath_);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].starts_with(".report.pdf.cipherdesk-")) << names[0];
    EXPECT_TRUE(kernel::IsTemporaryName(names[0])) << names[0];
  }
  EXPECT_TRUE(kernel::IsTemporaryName(".x.cipherdesk-AbC123"));
  for (const char* name : {"x.cipherdesk-AbC123", ".x.cipherdesk-AbC12", ".x.cipherdesk-AbC12!", "exchange.pem",
                           ".x.cipherdesk-AbC123.pem"}) {
    EXPECT_FALSE(kernel::IsTemporaryName(name)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, AtomicFileTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "NamedTemporary" : "UnnamedFile"; });

}  // namespace
