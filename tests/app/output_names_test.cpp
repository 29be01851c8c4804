// Where a file opened from the desktop goes, the free name offered beside an
// existing output, and what the window program's arguments ask for.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/output_names.h"

namespace cipherdesk {
namespace {

using ::testing::ElementsAre;

struct Naming {
  FileAction action;
  std::string path;
  std::string output;
};

class OutputNameTest : public ::testing::TestWithParam<Naming> {};

TEST_P(OutputNameTest, FollowsTheWindowsSuffixes) {
  EXPECT_EQ(OutputName(GetParam().action, GetParam().path), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OutputNameTest,
    ::testing::Values(Naming{FileAction::kEncrypt, "/d/report.doc", "/d/report.doc.EnCrypt"},
                      // An encrypted file encrypted again, as the window does it.
                      Naming{FileAction::kEncrypt, "/d/a.EnCrypt", "/d/a.EnCrypt.EnCrypt"},
                      Naming{FileAction::kDecrypt, "/d/report.doc.EnCrypt", "/d/report.doc"},
                      // The desktop matches the suffix in any case.
                      Naming{FileAction::kDecrypt, "/d/報告.txt.encrypt", "/d/報告.txt"},
                      Naming{FileAction::kDecrypt, "relative.ENCRYPT", "relative"},
                      // Found by its content, not its name.
                      Naming{FileAction::kDecrypt, "/d/renamed.bin", "/d/renamed.bin.DeCrypt"},
                      // The suffix alone names no file.
                      Naming{FileAction::kDecrypt, "/d/.EnCrypt", "/d/.EnCrypt.DeCrypt"},
                      Naming{FileAction::kDecrypt, "/d.EnCrypt/x", "/d.EnCrypt/x.DeCrypt"}));

TEST(FreeName, NumbersBeforeTheLastExtensionAndSkipsTakenNames) {
  const std::set<std::string> taken = {"/d/a (2).txt", "/d/a (3).txt"};
  const auto isTaken = [&](const std::string& name) { return taken.count(name) > 0; };
  EXPECT_EQ(FreeName("/d/a.txt", isTaken), "/d/a (4).txt");
  EXPECT_EQ(FreeName("/d/report.doc.EnCrypt", isTaken), "/d/report.doc (2).EnCrypt");
  EXPECT_EQ(FreeName("/d/README", isTaken), "/d/README (2)");
  EXPECT_EQ(FreeName("/d/.hidden", isTaken), "/d/.hidden (2)");
  EXPECT_EQ(FreeName("/d.x/name", isTaken), "/d.x/name (2)");
  EXPECT_EQ(FreeName("/d/a.txt", [](const std::string&) { return true; }), std::nullopt);
}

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
    ::testing::Values(Arguments{"NothingOpensTheWindow", {}, false, std::nullopt, {}, false},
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
