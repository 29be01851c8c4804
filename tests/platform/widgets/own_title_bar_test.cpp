// The title row a box draws for itself on Wayland: frameless, its whole
// title beside one close button that closes it as a window manager's would,
// the title following the box's, and the box's layout kept clear of the row.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/widgets/own_title_bar.h"

namespace {

using cipherdesk::widgets::AddOwnTitleBar;

// A fixed-size dialog as the progress box is made, with the row's width in
// its layout.
class OwnTitleBarTest : public ::testing::Test {
 protected:
  OwnTitleBarTest() {
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    box.setWindowTitle(QStringLiteral("cipherdesk"));
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(new QLabel(QStringLiteral("x"), &box));
    room = AddOwnTitleBar(box);
    layout->addItem(room);
    layout->setSizeConstraint(QLayout::SetFixedSize);
  }

  [[nodiscard]] QLabel* Title() const { return box.findChild<QLabel*>(QStringLiteral("ownTitle")); }
  [[nodiscard]] QToolButton* Close() const { return box.findChild<QToolButton*>(QStringLiteral("ownClose")); }

  QDialog box;
  QLayoutItem* room = nullptr;
};

TEST_F(OwnTitleBarTest, MakesTheBoxAFramelessDialogWithOneCloseButton) {
  EXPECT_EQ(box.windowType(), Qt::Dialog);
  EXPECT_TRUE(box.windowFlags().testFlag(Qt::FramelessWindowHint));
  ASSERT_NE(Close(), nullptr);
  EXPECT_EQ(Close()->focusPolicy(), Qt::NoFocus) << "Enter and Tab belong to the box's own buttons";
  EXPECT_FALSE(Close()->accessibleName().isEmpty());
  const QWidget* row = box.findChild<QWidget*>(QStringLiteral("ownTitleBar"));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->findChildren<QToolButton*>().size(), 1) << "nothing to minimise or maximise";
}

TEST_F(OwnTitleBarTest, ShowsTheWholeTitleAndFollowsIt) {
  box.show();
  ASSERT_NE(Title(), nullptr);
  EXPECT_EQ(Title()->text(), QStringLiteral("cipherdesk"));
  const int needed = QFontMetrics(Title()->font()).horizontalAdvance(Title()->text());
  EXPECT_GE(Title()->width(), needed);
  EXPECT_LE(Title()->geometry().right(), Close()->geometry().left()) << "the close button covers the title";
  EXPECT_GE(box.width(), room->sizeHint().width());

  box.setWindowTitle(QString::fromUtf8("檔案加密中…"));
  EXPECT_EQ(Title()->text(), QString::fromUtf8("檔案加密中…"));
}

TEST_F(OwnTitleBarTest, KeepsTheLayoutClearOfTheRow) {
  box.show();
  const QWidget* row = box.findChild<QWidget*>(QStringLiteral("ownTitleBar"));
  const QLabel* content = nullptr;
  for (const QLabel* label : box.findChildren<QLabel*>()) {
    if (label->text() == QStringLiteral("x")) content = label;
  }
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(row->geometry().left(), 1);
  EXPECT_EQ(row->geometry().width(), box.width() - 2);
  EXPECT_GT(content->geometry().top(), row->geometry().bottom());
}

TEST_F(OwnTitleBarTest, CloseRejectsTheDialog) {
  box.show();
  Close()->click();
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.result(), QDialog::Rejected);
}

TEST(OwnTitleBar, CloseOnAMessageBoxGivesItsEscapeButton) {
  QMessageBox box;
  box.setText(QStringLiteral("text"));
  QPushButton* keep = box.addButton(QStringLiteral("keep"), QMessageBox::ActionRole);
  QPushButton* skip = box.addButton(QStringLiteral("skip"), QMessageBox::ActionRole);
  box.setDefaultButton(keep);
  box.setEscapeButton(skip);
  delete AddOwnTitleBar(box);  // a message box sizes itself to its own grid
  box.show();
  box.findChild<QToolButton*>(QStringLiteral("ownClose"))->click();
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.clickedButton(), skip);
}

}  // namespace
