// New private files: 0600, whole, never in the place of a file already there,
// and no temporary left behind either way, written through an unnamed file
// and through a named temporary one (as on a file system without the
// former).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/kernel/atomic_file_seam.h"
#include "platform/keys/new_file_writer.h"
#include "tests/support/temp_home.h"

namespace cipherdesk::cryptoapi::test {
namespace {

namespace fs = std::filesystem;

std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class NewFileWriter : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { kernel::ForceNamedTemporaryFilesForTesting(GetParam()); }
  void TearDown() override { kernel::ForceNamedTemporaryFilesForTesting(false); }
};

TEST_P(NewFileWriter, WritesAPrivateFileAndNeverReplacesOne) {
  const testing::TempHome home;
  const fs::path file = home.Root() / "backup";
  const std::string content(100000, 'k');
  ASSERT_EQ(WriteNewFile(file.string(), BytesOf(content)), 0);
  EXPECT_EQ(testing::ReadFile(file), content);
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);

  EXPECT_EQ(WriteNewFile(file.string(), BytesOf("other")), EEXIST);
  EXPECT_EQ(testing::ReadFile(file), content);

  // A dangling symbolic link is a name taken, not a way to write elsewhere.
  fs::create_symlink(home.Root() / "elsewhere", home.Root() / "link");
  EXPECT_EQ(WriteNewFile((home.Root() / "link").string(), BytesOf("other")), EEXIST);
  EXPECT_FALSE(fs::exists(home.Root() / "elsewhere"));

  EXPECT_EQ(WriteNewFile((home.Root() / "missing" / "backup").string(), BytesOf("x")), ENOENT);
  EXPECT_EQ(NamesIn(home.Root()), (std::vector<std::string>{"backup", "data", "link"}));
}

INSTANTIATE_TEST_SUITE_P(Ways, NewFileWriter, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "NamedTemporary" : "UnnamedFile"; });

}  // namespace
}  // namespace cipherdesk::cryptoapi::test
