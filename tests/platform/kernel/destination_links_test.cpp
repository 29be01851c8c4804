// Where a destination leads: links are followed as the kernel's
// protected_symlinks rule follows them, whatever the machine's setting, and
// the file at the end is held to the same rule. The owners of links and
// folders are set with lchown, so the cases that need another user run as
// root only.

#include "platform/kernel/destination_links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;
namespace kernel = cipherdesk::kernel;
using cipherdesk::testing::WriteFile;

// Neither root nor the test's user.
constexpr uid_t kOtherUser = 54321;
constexpr uid_t kFolderOwner = 54322;

class DestinationLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(shared_);
    fs::permissions(shared_, fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
    WriteFile(target_, "the user's file");
  }

  // A link in the shared folder to the user's file, owned by `owner`.
  std::string LinkOwnedBy(const std::string& name, uid_t owner) const {
    const fs::path link = shared_ / name;
    fs::create_symlink(target_, link);
    EXPECT_EQ(::lchown(link.c_str(), owner, static_cast<gid_t>(-1)), 0) << std::strerror(errno);
    return link.string();
  }

  cipherdesk::testing::TempHome home_;
  fs::path shared_ = home_.Root() / "shared";  // like /tmp
  fs::path target_ = home_.Root() / "notes.txt";
};

TEST_F(DestinationLinks, PathsWithoutLinksAndTheUsersOwnLinksLeadWhereTheySay) {
  const kernel::FollowedDestination plain = kernel::FollowDestination((shared_ / "new.txt").string());
  EXPECT_EQ(plain.path, (shared_ / "new.txt").string());
  EXPECT_EQ(plain.error, 0);

  fs::create_symlink("../notes.txt", shared_ / "mine");
  const kernel::FollowedDestination mine = kernel::FollowDestination((shared_ / "mine").string());
  EXPECT_EQ(mine.error, 0);
  EXPECT_EQ(fs::canonical(mine.path), fs::canonical(target_));

  // Private folders: a link is followed whoever made it.
  fs::create_symlink(target_, home_.Root() / "private-link");
  EXPECT_EQ(kernel::FollowDestination((home_.Root() / "private-link").string()).path, target_.string());

  fs::create_symlink("loop", shared_ / "loop");
  EXPECT_EQ(kernel::FollowDestination((shared_ / "loop").string()).error, ELOOP);
}

TEST_F(DestinationLinks, AnotherUsersLinkInASharedFolderIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "making links of another user needs root";
  const kernel::FollowedDestination planted = kernel::FollowDestination(LinkOwnedBy("planted", kOtherUser));
  EXPECT_TRUE(planted.refused);
  EXPECT_EQ(planted.error, EACCES);

  // The folder owner's link is followed, as the kernel does.
  ASSERT_EQ(::chown(shared_.c_str(), kFolderOwner, static_cast<gid_t>(-1)), 0);
  fs::permissions(shared_, fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
  const kernel::FollowedDestination owners = kernel::FollowDestination(LinkOwnedBy("owners", kFolderOwner));
  EXPECT_FALSE(owners.refused);
  EXPECT_EQ(owners.path, target_.string());

  // Not sticky, or not writable by everyone: not the rule's case.
  for (const fs::perms mode : {fs::perms::all, fs::perms::owner_all | fs::perms::sticky_bit}) {
    fs::permissions(shared_, mode, fs::perm_options::replace);
    EXPECT_FALSE(kernel::FollowDestination((shared_ / "planted").string()).refused);
  }
}

// A link in a private folder may lead into the shared one, where the next
// link is held to the rule; and a file there of another user is not ours to
// replace.
TEST_F(DestinationLinks, EveryStepAndTheFileAtTheEndAreHeldToTheRule) {
  if (::geteuid() != 0) GTEST_SKIP() << "making links of another user needs root";
  const std::string planted = LinkOwnedBy("planted", kOtherUser);
  fs::create_symlink(planted, home_.Root() / "via");
  EXPECT_TRUE(kernel::FollowDestination((home_.Root() / "via").string()).refused);

  WriteFile(shared_ / "theirs.txt", "another user's file");
  ASSERT_EQ(::chown((shared_ / "theirs.txt").c_str(), kOtherUser, static_cast<gid_t>(-1)), 0);
  EXPECT_TRUE(kernel::FollowDestination((shared_ / "theirs.txt").string()).refused);
  WriteFile(shared_ / "ours.txt", "the user's file");
  EXPECT_FALSE(kernel::FollowDestination((shared_ / "ours.txt").string()).refused);
}

}  // namespace
