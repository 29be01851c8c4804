// Opening without following a link, and the checks on what was opened: a
// symbolic link, a FIFO or a folder never passes for the regular file that
// a caller expects, and a file counts as private only when nobody else may
// touch it.

#include "platform/kernel/file_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;
namespace kernel = cipherdesk::kernel;
using kernel::UniqueFd;

class KernelFileChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = kernel::OpenFile(home_.Root().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_TRUE(folder_.Valid());
    cipherdesk::testing::WriteFile(home_.Root() / "file", "content");
    fs::create_symlink(home_.Root() / "file", home_.Root() / "link");
    fs::create_directory(home_.Root() / "folder");
    ASSERT_EQ(::mkfifo((home_.Root() / "fifo").c_str(), 0600), 0);
  }

  const cipherdesk::testing::TempHome home_;
  UniqueFd folder_;
};

bool ClosesOnExec(int fd) { return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

TEST_F(KernelFileChecks, OpenAtWithoutFollowingRefusesASymbolicLinkAndOpensTheFileItself) {
  errno = 0;
  EXPECT_FALSE(kernel::OpenAtWithoutFollowing(folder_.Get(), "link", O_RDONLY).Valid());
  EXPECT_EQ(errno, ELOOP);
  const UniqueFd file = kernel::OpenAtWithoutFollowing(folder_.Get(), "file", O_RDONLY);
  ASSERT_TRUE(file.Valid());
  EXPECT_TRUE(ClosesOnExec(file.Get()));
  EXPECT_FALSE(kernel::OpenAtWithoutFollowing(folder_.Get(), "missing", O_RDONLY).Valid());
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(KernelFileChecks, OpenFileFollowsLinksAndClosesOnExec) {
  const UniqueFd file = kernel::OpenFile((home_.Root() / "link").c_str(), O_RDONLY);
  ASSERT_TRUE(file.Valid());
  EXPECT_TRUE(ClosesOnExec(file.Get()));
  EXPECT_TRUE(kernel::IsRegularFile(file.Get()));
}

TEST_F(KernelFileChecks, OnlyARegularFileIsOne) {
  struct Case {
    const char* name;
    bool regular;
  };
  for (const Case& c : {Case{"file", true}, Case{"fifo", false}, Case{"folder", false}}) {
    SCOPED_TRACE(c.name);
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer.
    const UniqueFd fd = kernel::OpenAtWithoutFollowing(folder_.Get(), c.name, O_RDONLY | O_NONBLOCK);
    ASSERT_TRUE(fd.Valid());
    EXPECT_EQ(kernel::IsRegularFile(fd.Get()), c.regular);
  }
  const UniqueFd device = kernel::OpenFile("/dev/null", O_RDONLY);
  EXPECT_FALSE(kernel::IsRegularFile(device.Get()));
  EXPECT_FALSE(kernel::IsRegularFile(-1));
}

TEST(KernelOwnerChecks, PrivateMeansTheUsersAndNobodyElses) {
  struct Case {
    mode_t mode;
    bool ours;
    bool openToOthers;
  };
  for (const Case& c :
       {Case{0600, true, false}, Case{0700, true, false}, Case{0400, true, false}, Case{0640, true, true},
        Case{0604, true, true}, Case{0610, true, true}, Case{0601, true, true}, Case{0600, false, false}}) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.ours ? " ours" : " another user's"));
    struct stat status {};
    status.st_mode = S_IFREG | c.mode;
    status.st_uid = c.ours ? ::geteuid() : ::geteuid() + 1;
    EXPECT_EQ(kernel::OwnedByUser(status), c.ours);
    EXPECT_EQ(kernel::OpenToOthers(status), c.openToOthers);
    EXPECT_EQ(kernel::PrivateToUser(status), c.ours && !c.openToOthers);
  }
}

}  // namespace
