// The text box's whole text: code page 950 bytes with CR LF between lines,
// exactly what the box holds, never a silent substitute.

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>
#include <QWidget>
#include <ostream>
#include <string>

#include "platform/kernel/codepage950.h"
#include "platform/toolkit/errors.h"
#include "platform/widgets/memo.h"

namespace {

using cipherdesk::cp950::Fixed;

class Memo : public ::testing::Test {
 protected:
  QWidget window;
  TMemo memo{"Memo1", &window};
};

struct TextCase {
  const char* label;
  ByteString set;
  ByteString text;  // what Text() gives back
  QString shown;    // what the box shows
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.label; }

class MemoText : public Memo, public ::testing::WithParamInterface<TextCase> {};

TEST_P(MemoText, ShowsTheTextAndHandsItBackAsCodePage950WithCrLf) {
  memo.SetText(GetParam().set);
  EXPECT_EQ(memo.Editor()->toPlainText(), GetParam().shown);
  EXPECT_EQ(memo.Text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MemoText,
    ::testing::Values(TextCase{"Empty", "", "", ""},
                      TextCase{"FourLines", "AAAAAA\r\nBBBBBB\r\n11111111\r\n99999999\r\n",
                               "AAAAAA\r\nBBBBBB\r\n11111111\r\n99999999\r\n", "AAAAAA\nBBBBBB\n11111111\n99999999\n"},
                      TextCase{"LastLineWithoutBreak", "one\r\ntwo", "one\r\ntwo", "one\ntwo"},
                      TextCase{"EmptyLines", "\r\n\r\n", "\r\n\r\n", "\n\n"},
                      TextCase{"LoneLineFeedAndCarriageReturn", "a\nb\rc", "a\r\nb\r\nc", "a\nb\nc"},
                      TextCase{"StopsAtTheFirstNul", std::string("ab\0cd\r\n", 7), "ab", "ab"},
                      TextCase{"Chinese", Fixed("許功蓋\r\n檔案"), Fixed("許功蓋\r\n檔案"),
                               QString::fromUtf8("許功蓋\n檔案")},
                      TextCase{"TabsAndBlanksKept", "\t a  \t", "\t a  \t", "\t a  \t"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Memo, TextTypedIntoTheBoxComesBackWithCrLf) {
  window.show();
  memo.Editor()->setFocus();
  QTest::keyClicks(memo.Editor(), "ab");
  QTest::keyClick(memo.Editor(), Qt::Key_Return);
  QTest::keyClicks(memo.Editor(), "cd");
  // Shift+Enter breaks the line inside the paragraph; it is a line break all
  // the same.
  QTest::keyClick(memo.Editor(), Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(memo.Editor(), "ef");
  EXPECT_EQ(memo.Text(), "ab\r\ncd\r\nef");
}

TEST_F(Memo, ANoBreakSpaceIsNotTurnedIntoABlank) {
  // Code page 950 has no U+00A0: it must be refused, not sent as a blank.
  memo.Editor()->setPlainText(QString::fromUtf8("a\u00A0b"));
  try {
    (void)memo.Text();
    FAIL() << "no error raised";
  } catch (const EConvertError& error) {
    EXPECT_NE(error.Message().find("U+00A0"), std::string::npos) << error.Message();
  }
}

struct BadCase {
  const char* label;
  const char* utf8;
  const char* named;
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.label; }

class MemoRefuses : public Memo, public ::testing::WithParamInterface<BadCase> {};

TEST_P(MemoRefuses, ACharacterCodePage950CannotHoldRaisesEConvertErrorNamingIt) {
  memo.Editor()->setPlainText(QString::fromUtf8(GetParam().utf8));
  try {
    (void)memo.Text();
    FAIL() << "no error raised";
  } catch (const EConvertError& error) {
    EXPECT_NE(error.Message().find(GetParam().named), std::string::npos) << error.Message();
    EXPECT_NE(error.Message().find("code page 950"), std::string::npos) << error.Message();
  }
}

INSTANTIATE_TEST_SUITE_P(Characters, MemoRefuses,
                         ::testing::Values(BadCase{"Emoji", "ok \xF0\x9F\x98\x80 not", "U+1F600"},
                                           BadCase{"Cyrillic", "\xD0\x96", "U+0416"},
                                           BadCase{"ReplacementCharacter", "a\xEF\xBF\xBD", "U+FFFD"},
                                           BadCase{"SecondLine", "fine\n\xC3\xA5", "U+00E5"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(Memo, BytesCodePage950DoesNotMapShowAsReplacementCharacters) {
  memo.SetText(
      std::string("x\x81"
                  "0y"));
  EXPECT_EQ(memo.Editor()->toPlainText(), QString::fromUtf8("x\uFFFD0y"));
}

TEST(MemoSettings, WrapsWordsHasNoScrollBarsAndTabMovesOn) {
  QWidget window;
  const TMemo memo("Memo2", &window);
  EXPECT_EQ(memo.Editor()->objectName(), "Memo2");
  EXPECT_EQ(memo.Editor()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(memo.Editor()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(memo.Editor()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_TRUE(memo.Editor()->tabChangesFocus());
  EXPECT_FALSE(memo.Editor()->isReadOnly());
}

}  // namespace
