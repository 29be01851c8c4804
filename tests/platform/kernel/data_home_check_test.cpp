// The data home is trusted only when nobody else can change it or the
// folders above it (ssh's StrictModes): each refusal names the folder and
// why, and nothing is made in a refused path.

#include "platform/kernel/data_home_check.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "tests/support/key_container.h"
#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using cipherdesk::kernel::OpenCheckedDataHome;
using cipherdesk::kernel::OpenPrivateFolderAt;
using cipherdesk::testing::LoginName;
using cipherdesk::testing::TempHome;

struct Arrangement {
  const char* name;
  // Makes the folders under the test's root (the user's home); returns the
  // refusal expected, with ROOT standing for the root, or "" for none.
  std::function<std::string(const fs::path& root)> arrange;
  const char* dataHome;  // below the root
};

void PrintTo(const Arrangement& c, std::ostream* os) { *os << c.name; }

// A refusal in short, "PATH: writable by others, 0777", for comparing with
// what an arrangement expects; "" for none.
std::string Brief(const std::optional<cipherdesk::kernel::FolderRefusal>& refusal) {
  using Reason = cipherdesk::kernel::FolderRefusal::Reason;
  if (!refusal) return "";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", refusal->mode);
  switch (refusal->reason) {
    case Reason::kNotAFolder:
      return refusal->path + ": not a folder";
    case Reason::kOwnedByAnotherUser:
      return refusal->path + ": owned by uid " + std::to_string(refusal->owner);
    case Reason::kWritableByOthers:
      return refusal->path + ": writable by others, " + mode;
    case Reason::kSymbolicLink:
      return refusal->path + ": symbolic link";
    case Reason::kOpenToOthers:
    case Reason::kFileOpenToOthers:
      return refusal->path + ": open to others, " + mode;
  }
  return "?";
}

void MakeWithMode(const fs::path& folder, mode_t mode) {
  fs::create_directories(folder);
  ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
}

const Arrangement kArrangements[] = {
    {"PrivateFolders",
     [](const fs::path& r) {
       MakeWithMode(r / "a", 0700);
       return std::string();
     },
     "a/data"},
    {"OrdinarySharedReading",
     [](const fs::path& r) {
       MakeWithMode(r / "a", 0755);
       return std::string();
     },
     "a/data"},
    {"WorldWritableParent",
     [](const fs::path& r) {
       MakeWithMode(r / "a", 0777);
       return r.string() + "/a: writable by others, 0777";
     },
     "a/data"},
    {"GroupWritableParent",
     [](const fs::path& r) {
       MakeWithMode(r / "a", 0770);
       // A group with others in it (or at least not the user's own).
       if (::chown((r / "a").c_str(), static_cast<uid_t>(-1), 65534) != 0) return std::string("(cannot chown)");
       return r.string() + "/a: writable by others, 0770";
     },
     "a/data"},
    // The user's own private group lets nobody else in.
    {"WritableByTheUsersPrivateGroup",
     [](const fs::path& r) {
       const group* own = ::getgrgid(::getegid());
       if (own == nullptr || own->gr_name != LoginName()) {
         return std::string("(cannot chown)");  // no private group to try with
       }
       MakeWithMode(r / "a", 0770);
       return std::string();
     },
     "a/data"},
    {"WorldWritableDataHomeItself",
     [](const fs::path& r) {
       MakeWithMode(r / "a" / "data", 0777);
       return r.string() + "/a/data: writable by others, 0777";
     },
     "a/data"},
    {"StrangersParent",
     [](const fs::path& r) {
       MakeWithMode(r / "a", 0755);
       if (::chown((r / "a").c_str(), 65534, 65534) != 0) return std::string("(cannot chown)");
       return r.string() + "/a: owned by uid 65534";
     },
     "a/data"},
    {"WorldWritableHome",
     [](const fs::path& r) {
       MakeWithMode(r, 0777);
       return r.string() + ": writable by others, 0777";
     },
     "data"},
};

class DataHomeCheck : public ::testing::TestWithParam<Arrangement> {
 protected:
  TempHome home_;
};

TEST_P(DataHomeCheck, RefusesWhatOthersCouldChangeAndMakesNothingThere) {
  const fs::path root = home_.Root();
  const std::string refusal = GetParam().arrange(root);
  if (refusal == "(cannot chown)") GTEST_SKIP() << "needs root, or a private group of the user's";
  const fs::path dataHome = root / GetParam().dataHome;
  const bool existed = fs::exists(dataHome);
  const cipherdesk::kernel::CheckedFolder checked = OpenCheckedDataHome(dataHome.string(), true);
  if (refusal.empty()) {
    EXPECT_TRUE(checked.folder.Valid()) << Brief(checked.refusal);
    EXPECT_TRUE(fs::is_directory(dataHome));
  } else {
    EXPECT_FALSE(checked.folder.Valid());
    EXPECT_EQ(checked.error, EPERM);
    EXPECT_EQ(Brief(checked.refusal), refusal);
    EXPECT_EQ(Brief(cipherdesk::kernel::LastDataHomeRefusal()), refusal);
    EXPECT_EQ(fs::exists(dataHome), existed) << "made in a refused path";
  }
  ::chmod(root.c_str(), 0700);
}

INSTANTIATE_TEST_SUITE_P(Cases, DataHomeCheck, ::testing::ValuesIn(kArrangements),
                         [](const auto& info) { return std::string(info.param.name); });

// Outside the home every folder from / down counts; /tmp is shared but
// root's and sticky, which is safe.
TEST(DataHomeOutsideTheHome, IsCheckedFromTheRootDown) {
  TempHome home;
  const fs::path elsewhere = home.Root() / "elsewhere";
  MakeWithMode(elsewhere, 0777);
  ::setenv("HOME", (home.Root() / "home").c_str(), 1);
  fs::create_directory(home.Root() / "home");
  const auto refused = OpenCheckedDataHome((elsewhere / "data").string(), true);
  EXPECT_EQ(Brief(refused.refusal), elsewhere.string() + ": writable by others, 0777");
  ASSERT_EQ(::chmod(elsewhere.c_str(), 0755), 0);
  const auto passed = OpenCheckedDataHome((elsewhere / "data").string(), true);
  EXPECT_TRUE(passed.folder.Valid()) << Brief(passed.refusal);
  EXPECT_FALSE(cipherdesk::kernel::LastDataHomeRefusal().has_value());
}

// A run checks its data home many times; each check after the first sees
// every change since the one before as a first check would.
TEST(DataHomeCheckedAgain, SeesWhatChangedSinceTheCheckBefore) {
  TempHome home;
  const fs::path parent = home.Root() / "a";
  const fs::path dataHome = parent / "data";
  MakeWithMode(parent, 0700);
  auto inodeOf = [](const cipherdesk::kernel::CheckedFolder& checked) {
    struct stat status {};
    EXPECT_EQ(::fstat(checked.folder.Get(), &status), 0);
    return status.st_ino;
  };
  auto inodeAt = [](const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_ino;
  };
  ASSERT_TRUE(OpenCheckedDataHome(dataHome.string(), true).folder.Valid());

  ASSERT_EQ(::chmod(parent.c_str(), 0777), 0);
  EXPECT_EQ(Brief(OpenCheckedDataHome(dataHome.string(), false).refusal),
            parent.string() + ": writable by others, 0777");
  ASSERT_EQ(::chmod(parent.c_str(), 0700), 0);
  EXPECT_EQ(inodeOf(OpenCheckedDataHome(dataHome.string(), false)), inodeAt(dataHome));

  ASSERT_EQ(::chmod(dataHome.c_str(), 0770), 0);
  if (::chown(dataHome.c_str(), static_cast<uid_t>(-1), 65534) == 0) {
    EXPECT_EQ(Brief(OpenCheckedDataHome(dataHome.string(), false).refusal),
              dataHome.string() + ": writable by others, 0770");
  }
  ASSERT_EQ(::chmod(dataHome.c_str(), 0700), 0);

  // Another folder in its place is the one handed out, and so is the folder
  // a link now leads to.
  fs::rename(dataHome, parent / "old");
  MakeWithMode(dataHome, 0700);
  EXPECT_EQ(inodeOf(OpenCheckedDataHome(dataHome.string(), false)), inodeAt(dataHome));
  fs::rename(parent, home.Root() / "b");
  MakeWithMode(home.Root() / "elsewhere", 0777);
  fs::create_directory_symlink(home.Root() / "elsewhere", parent);
  MakeWithMode(parent / "data", 0700);
  EXPECT_EQ(Brief(OpenCheckedDataHome(dataHome.string(), false).refusal),
            (home.Root() / "elsewhere").string() + ": writable by others, 0777");

  // Gone: missing, as for a first check.
  fs::remove(parent);
  EXPECT_EQ(OpenCheckedDataHome(dataHome.string(), false).error, ENOENT);
}

TEST(DataHomeMissing, IsReportedAsMissingWhenNotToBeMade) {
  TempHome home;
  const auto missing = OpenCheckedDataHome((home.Root() / "no" / "such").string(), false);
  EXPECT_FALSE(missing.folder.Valid());
  EXPECT_EQ(missing.error, ENOENT);
  EXPECT_FALSE(fs::exists(home.Root() / "no"));
}

// The folders of the program itself are the user's alone and no links.
TEST(PrivateFolder, RefusesLinksAndFoldersOpenToOthers) {
  TempHome home;
  const fs::path parent = home.Root();
  const cipherdesk::kernel::UniqueFd fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY));
  MakeWithMode(parent / "real", 0700);
  fs::create_directory_symlink(parent / "real", parent / "link");
  MakeWithMode(parent / "open", 0755);
  EXPECT_EQ(Brief(OpenPrivateFolderAt(fd.Get(), parent.string(), "link", false).refusal),
            parent.string() + "/link: symbolic link");
  EXPECT_EQ(Brief(OpenPrivateFolderAt(fd.Get(), parent.string(), "open", false).refusal),
            parent.string() + "/open: open to others, 0755");
  const auto made = OpenPrivateFolderAt(fd.Get(), parent.string(), "new", true);
  EXPECT_TRUE(made.folder.Valid());
  EXPECT_EQ(fs::status(parent / "new").permissions(), fs::perms::owner_all);
}

}  // namespace
