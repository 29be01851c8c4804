// How the program's paths become the file system's names.

#include "platform/toolkit/system_path.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/kernel/codepage950.h"
#include "platform/kernel/file_name_code_page.h"
#include "platform/toolkit/file_stream.h"
#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;
namespace kernel = cipherdesk::kernel;
using cipherdesk::cp950::Fixed;
using cipherdesk::testing::TempHome;
using cipherdesk::testing::WriteFile;
using cipherdesk::toolkit::SystemPath;

class SystemPathTest : public ::testing::Test {
 protected:
  [[nodiscard]] std::string DriveC() const { return (home_.DataHome() / "cipherdesk" / "drive_c").string(); }
  TempHome home_;
};

TEST_F(SystemPathTest, MapsBackslashesOnlyInsideDriveC) {
  struct Case {
    ByteString path;
    std::string expected;
  };
  const Case cases[] = {
      {"c:\\1.txt", DriveC() + "/1.txt"},
      {"C:\\sub\\x.txt", DriveC() + "/sub/x.txt"},
      // The first character's trail byte is 0x5C: no separator there.
      {Fixed("c:\\許多\\報告.doc"), DriveC() + "/許多/報告.doc"},
      {Fixed("/home/user/報告.doc"), "/home/user/報告.doc"},
      // Outside drive C a backslash is a byte of a name like any other.
      {"/tmp/a\\b", "/tmp/a\\b"},
      {"d:\\x", "d:\\x"},
      {"c:x", "c:x"},
      {"relative.txt", "relative.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(cipherdesk::cp950::ToUtf8(c.path));
    EXPECT_EQ(SystemPath(c.path), std::optional<std::string>(c.expected));
  }
}

TEST_F(SystemPathTest, NamesThatWouldLeaveDriveCAreRefused) {
  for (const ByteString& path :
       {ByteString("c:\\..\\keys\\x.enc"), ByteString("c:\\sub\\..\\..\\x"), ByteString("c:\\."), ByteString("c:\\"),
        ByteString("c:\\a\\\\b"), ByteString("c:\\a/../../x"), ByteString("C:\\..")}) {
    SCOPED_TRACE(path);
    int error = 0;
    EXPECT_EQ(SystemPath(path, &error), std::nullopt);
    EXPECT_EQ(error, EPERM);
  }
}

// drive_c/ is checked like the key store: a real folder, the user's alone.
TEST_F(SystemPathTest, ADriveCFolderThatIsNotTheUsersAloneIsRefused) {
  const fs::path app = home_.DataHome() / "cipherdesk";
  const fs::path elsewhere = home_.Root() / "elsewhere";
  fs::create_directories(app);
  fs::permissions(app, fs::perms::owner_all, fs::perm_options::replace);
  fs::create_directory(elsewhere);
  fs::permissions(elsewhere, fs::perms::owner_all, fs::perm_options::replace);
  const std::function<void()> arrangements[] = {
      [&] { fs::create_directory_symlink(elsewhere, app / "drive_c"); },
      [&] {
        fs::create_directory(app / "drive_c");
        fs::permissions(app / "drive_c", fs::perms::all, fs::perm_options::replace);
      },
      [&] { WriteFile(app / "drive_c", "not a folder"); },
  };
  for (const auto& arrange : arrangements) {
    fs::remove_all(app / "drive_c");
    arrange();
    int error = 0;
    EXPECT_EQ(SystemPath("c:\\1.txt", &error), std::nullopt);
    EXPECT_EQ(error, EPERM);
    EXPECT_TRUE(fs::is_empty(elsewhere));
  }
}

// The command line's file names are the file system's own bytes.
TEST_F(SystemPathTest, Utf8FileNamesPassThroughUnchanged) {
  kernel::SetFileNameCodePage(kernel::FileNameCodePage::kUtf8);
  for (const ByteString& path :
       {ByteString("a\\b"), ByteString("c:\\x"), ByteString("c:\\..\\x"), ByteString("r\xC3\xA9sum\xC3\xA9.txt"),
        ByteString("\xF0\x9F\x94\x91.txt"), ByteString("/tmp/\xB3\x5C")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(SystemPath(path), std::optional<std::string>(path));
  }
  kernel::SetFileNameCodePage(kernel::FileNameCodePage::kCodePage950);
  EXPECT_FALSE(fs::exists(DriveC()));
}

TEST_F(SystemPathTest, DriveCIsMadePrivateOnFirstUse) {
  ASSERT_FALSE(fs::exists(DriveC()));
  ASSERT_TRUE(SystemPath("/tmp/x").has_value());
  EXPECT_FALSE(fs::exists(DriveC())) << "only a path on drive C makes it";

  {
    TFileStream out("c:\\2.txt", fmCreate);
    ASSERT_EQ(out.Write("abc", 3), 3);
    ASSERT_TRUE(out.Commit());
  }
  EXPECT_EQ(cipherdesk::testing::ReadFile(DriveC() + "/2.txt"), "abc");
  for (const std::string& folder : {DriveC(), (home_.DataHome() / "cipherdesk").string()}) {
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u) << folder;
  }
}

TEST_F(SystemPathTest, RefusesPathsThatAreNotCodePage950) { EXPECT_EQ(SystemPath("c:\\x\xA4"), std::nullopt); }

}  // namespace
