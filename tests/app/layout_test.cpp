// The window as it starts: every control where the form description puts it,
// with its caption, tab order and state, and the window's own properties.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <string>
#include <vector>

#include "platform/kernel/codepage950.h"
#include "tests/app/app_fixture.h"

namespace cipherdesk::testing {
namespace {

using ::testing::ElementsAreArray;

constexpr const char* kCaption = "本範例使用 TFileStream 物件來處理檔案之加解密";

struct ControlRow {
  const char* name;
  int left, top, width, height;
  const char* caption;  // null for the text boxes
  int tabOrder;
  bool enabled;
};

constexpr ControlRow kControls[] = {
    {"Button1", 312, 136, 75, 25, "檔案加密", 0, true},
    {"Button2", 312, 272, 75, 25, "檔案解密", 1, false},
    {"Memo1", 8, 24, 265, 121, nullptr, 2, true},
    {"Memo2", 8, 160, 265, 121, nullptr, 3, true},
    {"Memo3", 8, 296, 265, 121, nullptr, 4, true},
    {"Button3", 496, 200, 177, 25, "任何檔案加解密 , 巡迴測試", 5, true},
    {"Button4", 400, 136, 75, 25, "字串加密", 6, true},
    {"Button5", 400, 272, 75, 25, "字串解密", 7, true},
    {"Button6", 352, 40, 75, 25, "InitUser()", 8, true},
};

class LayoutTest : public MainWindowTest {
 protected:
  // Pixels of the description (96 per inch) on this screen.
  [[nodiscard]] int Scaled(int pixels) const {
    return static_cast<int>(std::lround(pixels * form_->logicalDpiX() / 96.0));
  }
  [[nodiscard]] QRect ScaledRect(int left, int top, int width, int height) const {
    return {Scaled(left), Scaled(top), Scaled(width), Scaled(height)};
  }

  // The control whose widget is or holds the keyboard focus.
  [[nodiscard]] std::string FocusedControl() const {
    const QWidget* focused = QApplication::focusWidget();
    for (const ControlRow& row : kControls) {
      const QWidget* widget = form_->Find<TControl>(row.name)->Widget();
      if (focused != nullptr && (focused == widget || widget->isAncestorOf(focused))) return row.name;
    }
    if (focused == nullptr) return "<nothing>";
    // Appended, not `"<" + ...`: GCC 12 at -O3 misreads that operator+ (bug 105329).
    std::string name = "<";
    name += focused->objectName().toStdString();
    name += '>';
    return name;
  }
};

TEST_F(LayoutTest, EveryControlHasItsPlaceCaptionAndState) {
  for (const ControlRow& row : kControls) {
    SCOPED_TRACE(row.name);
    TControl* control = form_->Find<TControl>(row.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->Widget()->parentWidget(), form_.get());
    EXPECT_EQ(control->Widget()->geometry(), ScaledRect(row.left, row.top, row.width, row.height));
    EXPECT_EQ(control->Enabled(), row.enabled);
    if (row.caption != nullptr) {
      auto* button = dynamic_cast<TButton*>(control);
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->Caption(), cp950::Fixed(row.caption));
    } else {
      EXPECT_NE(dynamic_cast<TMemo*>(control), nullptr);
    }
  }
}

TEST_F(LayoutTest, MembersAreTheControlsOfTheDescription) {
  const std::vector<std::pair<const TObject*, const char*>> members = {
      {form_->Button1, "Button1"},
      {form_->Button2, "Button2"},
      {form_->Memo1, "Memo1"},
      {form_->Memo2, "Memo2"},
      {form_->Memo3, "Memo3"},
      {form_->Button3, "Button3"},
      {form_->OpenDialog1, "OpenDialog1"},
      {form_->Button4, "Button4"},
      {form_->Button5, "Button5"},
      {form_->Button6, "Button6"},
  };
  for (const auto& [member, name] : members) {
    SCOPED_TRACE(name);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member, form_->Find<TObject>(name));
  }
  // The file dialog is no control on the window.
  EXPECT_EQ(form_->Find<TControl>("OpenDialog1"), nullptr);
}

// moc needs the QObject-derived base first, should the window ever carry
// Q_OBJECT: the window is its TForm at the same address.
TEST_F(LayoutTest, TheWindowsFirstBaseIsItsQtWidget) {
  TForm1* window = form_.get();
  EXPECT_EQ(static_cast<const void*>(static_cast<TForm*>(window)), static_cast<const void*>(window));
}

TEST_F(LayoutTest, WindowHasItsCaptionFrameAndFont) {
  ShowAndActivate();
  EXPECT_EQ(form_->windowTitle().toStdString(), kCaption);
  // No window manager offscreen, so the outer frame is the client area.
  EXPECT_EQ(form_->frameGeometry(), ScaledRect(192, 107, 696, 480));
  EXPECT_EQ(form_->font().pixelSize(), Scaled(11));
}

TEST_F(LayoutTest, TextBoxesStartWithTheirLines) {
  EXPECT_EQ(form_->Memo1->Text(), std::string("AAAAAA\r\nBBBBBB\r\n11111111\r\n99999999\r\n"));
  EXPECT_EQ(form_->Memo1->Text().size(), 36U);
  EXPECT_EQ(form_->Memo2->Text(), "");
  EXPECT_EQ(form_->Memo3->Text(), "");
}

TEST_F(LayoutTest, FocusStartsOnButton1AndTabFollowsTheTabOrder) {
  ShowAndActivate();
  EXPECT_EQ(FocusedControl(), "Button1");

  // Button2 is disabled at start, so Tab passes over it.
  std::vector<std::string> visited;
  for (int step = 0; step < 8; ++step) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited.push_back(FocusedControl());
  }
  EXPECT_THAT(visited,
              ElementsAreArray({"Memo1", "Memo2", "Memo3", "Button3", "Button4", "Button5", "Button6", "Button1"}));
}

TEST_F(LayoutTest, ControlsKeepTheirPlaceWhenTheWindowIsResized) {
  ShowAndActivate();
  std::vector<QRect> before;
  for (const ControlRow& row : kControls) before.push_back(form_->Find<TControl>(row.name)->Widget()->geometry());
  form_->resize(form_->width() + 150, form_->height() + 120);
  QApplication::processEvents();
  for (std::size_t i = 0; i < std::size(kControls); ++i) {
    SCOPED_TRACE(kControls[i].name);
    EXPECT_EQ(form_->Find<TControl>(kControls[i].name)->Widget()->geometry(), before[i]);
  }
}

}  // namespace
}  // namespace cipherdesk::testing
