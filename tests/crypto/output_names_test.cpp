// Where a file of a run over files goes, and the free name offered beside an
// existing output.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "crypto/output_names.h"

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

INSTANTIATE_TEST_SUITE_P(Names, OutputNameTest,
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

TEST(HasEncryptedSuffix, TakesTheNameOnlyInAnyCase) {
  EXPECT_TRUE(HasEncryptedSuffix("/d/a.encrypt"));
  EXPECT_TRUE(HasEncryptedSuffix("a.EnCrypt"));
  EXPECT_FALSE(HasEncryptedSuffix("/d/.EnCrypt"));
  EXPECT_FALSE(HasEncryptedSuffix("/d.EnCrypt/a"));
  EXPECT_FALSE(HasEncryptedSuffix("/d/a.EnCrypted"));
}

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

}  // namespace
}  // namespace cipherdesk
