// The application object's two text rules: the title taken from the
// executable's name, and the closing period of the error display.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/kernel/codepage950.h"
#include "platform/widgets/application.h"

namespace {

using cipherdesk::cp950::Fixed;

struct TitleCase {
  const char* label;
  ByteString exeName;
  ByteString title;
};

void PrintTo(const TitleCase& c, std::ostream* out) { *out << c.label; }

class TitleRule : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleRule, DerivesTheTitleFromTheExecutableName) {
  EXPECT_EQ(TApplication::TitleFromExeName(GetParam().exeName), GetParam().title);
}

// "許" is B3 5C in code page 950: its trail byte is a backslash, which must
// neither split the name nor start it anew. "功" is A5 5C likewise.
INSTANTIATE_TEST_SUITE_P(
    Names, TitleRule,
    ::testing::Values(TitleCase{"UpperCase", "ENCRYPT.EXE", "Encrypt"},
                      TitleCase{"LowerCase", "encrypt.exe", "encrypt"}, TitleCase{"CutAtFirstDot", "AB.CD.EXE", "Ab"},
                      TitleCase{"NoExtension", "ENCRYPT", "Encrypt"},
                      TitleCase{"AfterLastBackslash", "C:\\TOOLS.D\\BIN\\ENCRYPT.EXE", "Encrypt"},
                      TitleCase{"AfterLastSlash", "/usr/lib/APP.D/CipherDesk", "Cipherdesk"},
                      TitleCase{"OnlyAsciiLettersLowered", "X1_Y-Z.EXE", "X1_y-z"},
                      TitleCase{"NothingBeforeDot", ".HIDDEN", ""}, TitleCase{"EndsInSeparator", "C:\\TOOLS\\", ""},
                      TitleCase{"TrailByteIsNoSeparator", "C:\\" + Fixed("許") + "AB.EXE", Fixed("許") + "ab"},
                      TitleCase{"TrailByteAfterFolder", Fixed("功能") + "\\" + Fixed("許") + ".EXE", Fixed("許")},
                      TitleCase{"FirstCharacterDoubleByteRestLowered", Fixed("許") + "ABC.EXE", Fixed("許") + "abc"},
                      // 0x81 0x2E: a lead byte whose second byte is "." in ASCII: one
                      // character, so the name is not cut there.
                      TitleCase{"TrailByteIsNoDot", std::string("\x81.AB.EXE"), std::string("\x81.ab")},
                      TitleCase{"LoneLeadByteAtEnd", std::string("AB\x81"), std::string("Ab\x81")}),
    [](const auto& info) { return std::string(info.param.label); });

struct PeriodCase {
  const char* label;
  ByteString message;
  ByteString shown;
};

void PrintTo(const PeriodCase& c, std::ostream* out) { *out << c.label; }

class PeriodRule : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(PeriodRule, AppendsAPeriodOnlyAfterACharacterThatSortsAfterIt) {
  EXPECT_EQ(TApplication::WithClosingPeriod(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, PeriodRule,
    ::testing::Values(PeriodCase{"Empty", "", ""}, PeriodCase{"Period", "Done.", "Done."},
                      PeriodCase{"Exclamation", "Done!", "Done!"}, PeriodCase{"Parenthesis", "(x)", "(x)"},
                      PeriodCase{"Blank", "Done ", "Done "}, PeriodCase{"LineFeed", "Done\n", "Done\n"},
                      PeriodCase{"Comma", "a,", "a,"}, PeriodCase{"Slash", "a/", "a/."},
                      PeriodCase{"Letter", "Cannot open file c:\\2.txt", "Cannot open file c:\\2.txt."},
                      PeriodCase{"Digit", "Error 80090016", "Error 80090016."},
                      PeriodCase{"Chinese", Fixed("完成"), Fixed("完成") + "."},
                      // Its trail byte 0x5C sorts after "." too, but the
                      // character counts as one.
                      PeriodCase{"ChineseWithBackslashTrail", Fixed("許"), Fixed("許") + "."},
                      PeriodCase{"FullWidthExclamationAndLineFeed", Fixed("完成！\n"), Fixed("完成！\n")},
                      PeriodCase{"FullWidthExclamation", Fixed("完成！"), Fixed("完成！") + "."}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ApplicationTitle, ComesFromArgvZeroWhichIsUtf8) {
  char exe[] =
      "/opt/\xe8\xa8\xb1\xe5\x8f\xaf/\xe8\xa8\xb1\xe5\x8f\xaf"
      "DEMO.TOOL.EXE";  // 許可/許可DEMO.TOOL.EXE
  char* argv[] = {exe, nullptr};
  int argc = 1;
  const TApplication application(argc, argv);
  EXPECT_EQ(application.Title(), Fixed("許可demo"));
  EXPECT_EQ(Application, &application);
}

TEST(ApplicationTitle, TheEnvironmentsApplicationIsBackAfterASecondOne) {
  TApplication* const before = Application;
  ASSERT_NE(before, nullptr);
  {
    char exe[] = "OTHER";
    char* argv[] = {exe, nullptr};
    int argc = 1;
    const TApplication second(argc, argv);
    EXPECT_EQ(Application, &second);
  }
  EXPECT_EQ(Application, before);
  EXPECT_EQ(Application->Title(), "Encrypt");
}

}  // namespace
