// What the window program's arguments ask for.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace cipherdesk {
namespace {

struct Arguments {
  const char* name;
  std::vector<const char*> argv;
  bool version;
  std::optional<FileAction> action;
  std::vector<std::string> files;
  bool usageError;
};

void PrintTo(const Arguments& c, std::ostream* out) { *out << c.name; }

class ArgumentsTest : public ::testing::TestWithParam<Arguments> {};

TEST_P(ArgumentsTest, AreUnderstood) {
  std::vector<const char*> argv = {"cipherdesk"};
  argv.insert(argv.end(), GetParam().argv.begin(), GetParam().argv.end());
  const ProgramRequest request = ParseArguments(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(request.version, GetParam().version);
  EXPECT_EQ(request.action, GetParam().action);
  EXPECT_EQ(request.files, GetParam().files);
  EXPECT_EQ(request.usageError.has_value(), GetParam().usageError) << request.usageError.value_or("");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ArgumentsTest,
    ::testing::Values(
        Arguments{"NothingOpensTheWindow", {}, false, std::nullopt, {}, false},
        Arguments{"Version", {"--version"}, true, std::nullopt, {}, false},
        Arguments{"Encrypt", {"--encrypt", "a", "b c"}, false, FileAction::kEncrypt, {"a", "b c"}, false},
        Arguments{"DecryptAfterDashes", {"--decrypt", "--", "-x"}, false, FileAction::kDecrypt, {"-x"}, false},
        // Everything after the action is a file, however it looks.
        Arguments{"FilesLikeOptions", {"--decrypt", "--encrypt"}, false, FileAction::kDecrypt, {"--encrypt"}, false},
        Arguments{"ActionWithoutFiles", {"--encrypt"}, false, FileAction::kEncrypt, {}, true},
        Arguments{"UnknownOption", {"--frobnicate"}, false, std::nullopt, {}, true},
        Arguments{"BareFile", {"a.txt"}, false, std::nullopt, {}, true},
        Arguments{"VersionWithMore", {"--version", "x"}, false, std::nullopt, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cipherdesk
