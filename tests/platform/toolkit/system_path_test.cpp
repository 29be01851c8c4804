// How the program's paths become the file system's names.

#include "platform/toolkit/system_path.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/kernel/codepage950.h"
#include "platform/toolkit/file_stream.h"
#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using cipherdesk::cp950::Fixed;
using cipherdesk::testing::TempHome;
using cipherdesk::toolkit::SystemPath;

class SystemPathTest : public ::testing::Test {
 protected:
  [[nodiscard]] std::string DriveC() const { return (home_.DataHome() / "cipherdesk" / "drive_c").string(); }
  TempHome home_;
};

TEST_F(SystemPathTest, MapsDriveCAndBackslashesAndNothingElse) {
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
      {"/tmp/a\\b", "/tmp/a/b"},
      {"d:\\x", "d:/x"},
      {"c:x", "c:x"},
      {"relative.txt", "relative.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(cipherdesk::cp950::ToUtf8(c.path));
    EXPECT_EQ(SystemPath(c.path), std::optional<std::string>(c.expected));
  }
}

TEST_F(SystemPathTest, DriveCIsMadePrivateOnFirstUse) {
  ASSERT_FALSE(fs::exists(DriveC()));
  ASSERT_TRUE(SystemPath("/tmp/x").has_value());
  EXPECT_FALSE(fs::exists(DriveC())) << "only a path on drive C makes it";

  {
    TFileStream out("c:\\2.txt", fmCreate);
    ASSERT_EQ(out.Write("abc", 3), 3);
  }
  EXPECT_EQ(cipherdesk::testing::ReadFile(DriveC() + "/2.txt"), "abc");
  for (const std::string& folder : {DriveC(), (home_.DataHome() / "cipherdesk").string()}) {
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u) << folder;
  }
}

TEST_F(SystemPathTest, RefusesPathsThatAreNotCodePage950) {
  EXPECT_EQ(SystemPath("c:\\x\xA4"), std::nullopt);
}

}  // namespace
