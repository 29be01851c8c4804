// Where a path leads: walked from a folder opened once, its links followed
// only under the rule for folders that others may write (the user's own
// links and root's), at every step and at the end. The owners of links and
// folders are set with lchown, so the cases that need another user run as
// root only.

#include "platform/kernel/path_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/kernel/destination_links.h"
#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;
namespace kernel = cipherdesk::kernel;
using cipherdesk::testing::ReadFile;
using cipherdesk::testing::WriteFile;

// Neither root nor the test's user.
constexpr uid_t kOtherUser = 54321;
constexpr uid_t kFolderOwner = 54322;

class PathWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(shared_);
    fs::permissions(shared_, fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
    WriteFile(target_, "the user's file");
  }

  // A link `name` in `folder` to `to`, owned by `owner`.
  static fs::path LinkOwnedBy(const fs::path& folder, const std::string& name, const fs::path& to, uid_t owner) {
    const fs::path link = folder / name;
    fs::create_symlink(to, link);
    EXPECT_EQ(::lchown(link.c_str(), owner, static_cast<gid_t>(-1)), 0) << std::strerror(errno);
    return link;
  }

  cipherdesk::testing::TempHome home_;
  fs::path shared_ = home_.Root() / "shared";  // like /tmp
  fs::path target_ = home_.Root() / "notes.txt";
};

TEST_F(PathWalk, PathsWithoutLinksAndTheUsersOwnLinksLeadWhereTheySay) {
  const kernel::WalkedPath fresh = kernel::WalkPath((shared_ / "new.txt").string(), kernel::LastName::kFollow);
  EXPECT_EQ(fresh.error, 0);
  EXPECT_EQ(fresh.path, (shared_ / "new.txt").string());
  EXPECT_EQ(fresh.name, "new.txt");
  EXPECT_FALSE(fresh.entry);
  EXPECT_FALSE(fresh.nameTaken);
  struct stat folder {};
  ASSERT_EQ(::stat(shared_.c_str(), &folder), 0);
  EXPECT_EQ(fresh.folderStatus.st_ino, folder.st_ino);

  const kernel::WalkedPath existing = kernel::WalkPath(target_.string(), kernel::LastName::kFollow);
  EXPECT_TRUE(existing.entry && existing.nameTaken);

  fs::create_symlink("../notes.txt", shared_ / "mine");
  const kernel::WalkedPath mine = kernel::WalkPath((shared_ / "mine").string(), kernel::LastName::kFollow);
  EXPECT_EQ(mine.error, 0);
  EXPECT_EQ(fs::canonical(mine.path), fs::canonical(target_));
  EXPECT_TRUE(mine.nameTaken);
  // Kept, the link itself is the last name.
  const kernel::WalkedPath kept = kernel::WalkPath((shared_ / "mine").string(), kernel::LastName::kKeep);
  EXPECT_EQ(kept.name, "mine");
  EXPECT_TRUE(kept.entry && S_ISLNK(kept.entry->st_mode));

  // A link to a folder, on the way, and the folder a path ends in.
  fs::create_directory(home_.Root() / "sub");
  fs::create_symlink(home_.Root() / "sub", shared_ / "to-sub");
  const kernel::WalkedPath through = kernel::WalkPath((shared_ / "to-sub" / "x").string(), kernel::LastName::kFollow);
  EXPECT_EQ(through.error, 0);
  EXPECT_EQ(through.path, (home_.Root() / "sub" / "x").string());
  EXPECT_EQ(kernel::WalkPath((home_.Root() / "sub").string() + "/", kernel::LastName::kFollow).name, ".");

  fs::create_symlink("loop", shared_ / "loop");
  EXPECT_EQ(kernel::WalkPath((shared_ / "loop").string(), kernel::LastName::kFollow).error, ELOOP);
  EXPECT_EQ(kernel::WalkPath((home_.Root() / "missing" / "x").string(), kernel::LastName::kFollow).error, ENOENT);
  EXPECT_EQ(kernel::WalkPath("", kernel::LastName::kFollow).error, ENOENT);

  // Relative to the working folder.
  const fs::path before = fs::current_path();
  fs::current_path(home_.Root());
  const kernel::WalkedPath relative = kernel::WalkPath("shared/mine", kernel::LastName::kFollow);
  fs::current_path(before);
  EXPECT_EQ(relative.error, 0);
  EXPECT_EQ(relative.name, "notes.txt");

  // What is opened is the file the walk found, read through its folder.
  const cipherdesk::kernel::UniqueFd opened = kernel::OpenWalked((shared_ / "mine").string(), O_RDONLY);
  ASSERT_TRUE(opened.Valid());
  char text[15] = {};
  EXPECT_EQ(::read(opened.Get(), text, sizeof text), 15);
}

// /proc's own links lead to open files, which no path may name (a pipe):
// the kernel follows them, and the file is opened as the link would open it.
TEST_F(PathWalk, ProcsOwnLinksOpenTheFileTheyStandFor) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "through the pipe", 16), 16);
  ::close(ends[1]);
  for (const std::string& path : {"/proc/self/fd/" + std::to_string(ends[0]), "/dev/fd/" + std::to_string(ends[0])}) {
    SCOPED_TRACE(path);
    const cipherdesk::kernel::UniqueFd opened = kernel::OpenWalked(path, O_RDONLY);
    ASSERT_TRUE(opened.Valid()) << std::strerror(errno);
    struct stat status {};
    ASSERT_EQ(::fstat(opened.Get(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
  }
  char text[16];
  const cipherdesk::kernel::UniqueFd opened = kernel::OpenWalked("/dev/fd/" + std::to_string(ends[0]), O_RDONLY);
  EXPECT_EQ(::read(opened.Get(), text, sizeof text), 16);
  ::close(ends[0]);
}

// Which links are followed: a folder that someone other than the user and
// root may write (another user's folder, a group's, everyone's) follows only
// the user's own links and root's, wherever on the path they are; the folder
// owner's too are refused there, unlike the kernel's protected_symlinks,
// since a tree of another user is theirs to swap names in.
TEST_F(PathWalk, ALinkInAFolderOthersMayWriteIsFollowedOnlyWhenItIsTheUsersOrRoots) {
  if (::geteuid() != 0) GTEST_SKIP() << "making links and folders of another user needs root";
  const struct {
    const char* what;
    uid_t folderOwner;
    fs::perms mode;
    uid_t linkOwner;
    bool followed;
  } cases[] = {
      {"sticky, everyone's (/tmp): another user's link", 0, fs::perms::all | fs::perms::sticky_bit, kOtherUser, false},
      {"sticky, everyone's: the user's own", 0, fs::perms::all | fs::perms::sticky_bit, 0, true},
      {"everyone's, not sticky", 0, fs::perms::all, kOtherUser, false},
      {"the group's", 0, fs::perms::owner_all | fs::perms::group_all, kOtherUser, false},
      {"another user's folder: their own link", kFolderOwner, fs::perms::owner_all | fs::perms::group_read,
       kFolderOwner, false},
      {"another user's folder, sticky: its owner's link", kFolderOwner, fs::perms::all | fs::perms::sticky_bit,
       kFolderOwner, false},
      {"the user's own folder, closed to others: another user's link", 0, fs::perms::owner_all, kOtherUser, true},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = home_.Root() / ("folder" + std::to_string(round++));
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, static_cast<gid_t>(-1)), 0);
    fs::permissions(folder, c.mode, fs::perm_options::replace);
    fs::create_directory(home_.Root() / "into");
    LinkOwnedBy(folder, "file", target_, c.linkOwner);
    LinkOwnedBy(folder, "folder", home_.Root() / "into", c.linkOwner);
    for (const fs::path& path : {folder / "file", folder / "folder" / "x"}) {
      const kernel::WalkedPath walked = kernel::WalkPath(path.string(), kernel::LastName::kFollow);
      EXPECT_EQ(walked.refused, !c.followed) << path;
      EXPECT_EQ(walked.error, c.followed ? 0 : EACCES) << path;
      EXPECT_EQ(kernel::OpenWalked(path.string(), O_RDONLY).Valid(), c.followed && path.filename() == "file");
    }
  }
}

// A link in a private folder may lead into a shared one, where the next
// link is held to the rule.
TEST_F(PathWalk, EveryStepIsHeldToTheRule) {
  if (::geteuid() != 0) GTEST_SKIP() << "making links of another user needs root";
  LinkOwnedBy(shared_, "planted", target_, kOtherUser);
  fs::create_symlink(shared_ / "planted", home_.Root() / "via");
  EXPECT_TRUE(kernel::WalkPath((home_.Root() / "via").string(), kernel::LastName::kFollow).refused);
  fs::create_directory(home_.Root() / "theirs");
  LinkOwnedBy(shared_, "planted-folder", home_.Root() / "theirs", kOtherUser);
  fs::create_symlink(shared_, home_.Root() / "to-shared");
  EXPECT_TRUE(
      kernel::WalkPath((home_.Root() / "to-shared" / "planted-folder" / "out").string(), kernel::LastName::kFollow)
          .refused);
}

// In a sticky folder open to everyone, another user's file is not to be
// replaced (the kernel's protected_regular), unless it is the folder
// owner's; elsewhere it may be.
TEST_F(PathWalk, AnotherUsersFileIsReplacedOnlyOutsideASharedStickyFolder) {
  struct stat folder {};
  struct stat file {};
  folder.st_uid = kFolderOwner;
  folder.st_mode = S_IFDIR | 01777;
  file.st_uid = kOtherUser;
  EXPECT_FALSE(kernel::MayReplaceFile(folder, file));
  file.st_uid = kFolderOwner;
  EXPECT_TRUE(kernel::MayReplaceFile(folder, file));
  file.st_uid = ::geteuid();
  EXPECT_TRUE(kernel::MayReplaceFile(folder, file));
  file.st_uid = kOtherUser;
  folder.st_mode = S_IFDIR | 0777;
  EXPECT_TRUE(kernel::MayReplaceFile(folder, file));
}

}  // namespace
