// Qt's own boxes and file dialog: how they look, and that the window behind
// them takes no input while one is open.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "platform/widgets/button.h"
#include "platform/widgets/presenter.h"
#include "tests/support/temp_home.h"

using cipherdesk::widgets::CurrentPresenter;

namespace {

// Runs `inspect` on the modal box of type Box once it is open, from inside
// its own event loop; the box is always closed afterwards, so a failing
// check cannot leave the test waiting.
template <class Box>
void WhenOpen(const std::function<void(Box&)>& inspect, int triesLeft = 200) {
  QTimer::singleShot(triesLeft == 200 ? 0 : 10, [inspect, triesLeft] {
    Box* box = qobject_cast<Box*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) {
      if (triesLeft > 0) return WhenOpen<Box>(inspect, triesLeft - 1);
      ADD_FAILURE() << "no modal box opened";
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget)) dialog->reject();
      }
      return;
    }
    inspect(*box);
    if (box->isVisible()) box->reject();
  });
}

class Modal : public ::testing::Test {
 protected:
  Modal() {
    window.resize(200, 100);
    button.Widget()->setGeometry(10, 10, 80, 30);
    button.OnClick = [this](TObject*) { ++clicks; };
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  // Through the window system, as a real click comes: QTest's QWidget
  // overload would hand the event to the button directly, past the modal
  // blocking that this is about.
  void ClickTheWindowsButton() {
    const QPoint centre = button.Widget()->mapTo(&window, button.Widget()->rect().center());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
  }

  QWidget window;
  TButton button{"Button1", &window};
  int clicks = 0;
};

TEST_F(Modal, AClickReachesTheWindowWhenNoBoxIsOpen) {
  ClickTheWindowsButton();
  EXPECT_EQ(clicks, 1);
}

TEST_F(Modal, NoClickReachesTheWindowWhileTheMessageBoxIsOpen) {
  int clicksWhileOpen = -1;
  WhenOpen<QMessageBox>([&](QMessageBox& box) {
    ClickTheWindowsButton();
    clicksWhileOpen = clicks;
    QTest::keyClick(&box, Qt::Key_Escape);
  });
  CurrentPresenter().ShowMessage("Encrypt", "text");
  EXPECT_EQ(clicksWhileOpen, 0);
  ClickTheWindowsButton();
  EXPECT_EQ(clicks, 1);
}

TEST_F(Modal, NoClickReachesTheWindowWhileTheFileDialogIsOpen) {
  int clicksWhileOpen = -1;
  WhenOpen<QFileDialog>([&](QFileDialog&) {
    ClickTheWindowsButton();
    clicksWhileOpen = clicks;
  });
  EXPECT_EQ(CurrentPresenter().PickFileToOpen(""), std::nullopt);
  EXPECT_EQ(clicksWhileOpen, 0);
}

struct BoxCase {
  const char* label;
  bool error;
  QMessageBox::Icon icon;
};

void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.label; }

class MessageBoxLook : public Modal, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(MessageBoxLook, ShowsTheTextUnchangedUnderTheCaptionWithOneOkButton) {
  const QString text = QString::fromUtf8("檔案加密作業完成！\n<b>not bold</b>\tafter a tab");
  struct Seen {
    QString title, text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    QString okText;
    bool okIsDefault = false, okIsEscape = false, fixedSize = false;
    Qt::WindowModality modality = Qt::NonModal;
    Qt::CursorShape cursor = Qt::BlankCursor;
    int centreOffset = 1000;
    Qt::WindowFlags flags;
    bool okHasIcon = true;
    QWidget* owner = nullptr;
  } seen;
  WhenOpen<QMessageBox>([&](QMessageBox& box) {
    seen.title = box.windowTitle();
    seen.text = box.text();
    seen.format = box.textFormat();
    seen.icon = box.icon();
    seen.buttons = static_cast<int>(box.buttons().size());
    QAbstractButton* ok = box.buttons().value(0);
    seen.okText = ok != nullptr ? ok->text().remove('&') : QString();
    seen.okIsDefault = ok != nullptr && box.defaultButton() == ok;
    seen.okIsEscape = ok != nullptr && box.escapeButton() == ok;
    seen.fixedSize =
        box.minimumSize() == box.maximumSize() || box.sizePolicy().horizontalPolicy() == QSizePolicy::Fixed;
    seen.modality = box.windowModality();
    seen.flags = box.windowFlags();
    seen.okHasIcon = ok == nullptr || !ok->icon().isNull();
    seen.owner = box.parentWidget();
    if (QApplication::overrideCursor() != nullptr) seen.cursor = QApplication::overrideCursor()->shape();
    seen.centreOffset = (box.frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center())
                            .manhattanLength();
    // Enter closes it: OK is the default button.
    QTest::keyClick(&box, Qt::Key_Return);
  });
  {
    // A busy handler opened the box: the box shows the arrow all the same.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (GetParam().error) {
      CurrentPresenter().ShowError("Encrypt", text);
    } else {
      CurrentPresenter().ShowMessage("Encrypt", text);
    }
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QApplication::restoreOverrideCursor();
  }
  EXPECT_EQ(seen.title, "Encrypt");
  EXPECT_EQ(seen.text, text);
  EXPECT_EQ(seen.format, Qt::PlainText);
  EXPECT_EQ(seen.icon, GetParam().icon);
  EXPECT_EQ(seen.buttons, 1);
  EXPECT_EQ(seen.okText, "OK");
  EXPECT_TRUE(seen.okIsDefault);
  EXPECT_TRUE(seen.okIsEscape);
  EXPECT_TRUE(seen.fixedSize);
  EXPECT_EQ(seen.modality, Qt::ApplicationModal);
  EXPECT_EQ(seen.cursor, Qt::ArrowCursor);
  EXPECT_LE(seen.centreOffset, 2);
  // A dialog of the window: nothing to minimise or maximise, and it stands
  // over the window that was active.
  EXPECT_EQ(seen.flags & Qt::WindowType_Mask, Qt::Dialog);
  EXPECT_FALSE(seen.flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(seen.flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(seen.flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(seen.flags & Qt::MSWindowsFixedSizeDialogHint);
  EXPECT_FALSE(seen.okHasIcon);
  EXPECT_EQ(seen.owner, &window);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MessageBoxLook,
                         ::testing::Values(BoxCase{"Message", false, QMessageBox::NoIcon},
                                           BoxCase{"Error", true, QMessageBox::Critical}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(Modal, TheBoxIsWideEnoughForItsCaption) {
  const QString caption = QString::fromUtf8("一個很長的標題，遠比訊息本身還要寬得多的標題文字");
  int boxWidth = 0;
  int captionWidth = 1;
  WhenOpen<QMessageBox>([&](QMessageBox& box) {
    boxWidth = box.width();
    captionWidth = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(caption);
  });
  CurrentPresenter().ShowMessage(caption, "ok");
  EXPECT_GT(boxWidth, captionWidth);
}

TEST_F(Modal, ABoxOpenedOverAModalBoxStandsInFrontOfIt) {
  QDialog below(&window);
  below.setWindowModality(Qt::ApplicationModal);
  below.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &below);
  QWidget* owner = nullptr;
  WhenOpen<QMessageBox>([&](QMessageBox& box) { owner = box.parentWidget(); });
  CurrentPresenter().ShowMessage("Encrypt", "text");
  EXPECT_EQ(owner, &below);
}

TEST_F(Modal, QtsOwnTextsAreTraditionalChineseAndTheBoxesKeepTheSystemsOk) {
  EXPECT_EQ(QLocale().name(), "zh_TW");
  // The file dialog's and the text boxes' menus' words, from Qt's catalogue.
  for (const auto& [context, english] :
       {std::pair{"QFileDialog", "Look in:"}, std::pair{"QFileDialog", "File &name:"},
        std::pair{"QWidgetTextControl", "&Undo"}, std::pair{"QWidgetTextControl", "Select All"}}) {
    const QString translated = QCoreApplication::translate(context, english);
    EXPECT_NE(translated, QString::fromLatin1(english)) << context << " " << english;
  }
  QString okText;
  WhenOpen<QMessageBox>([&](QMessageBox& box) { okText = box.buttons().value(0)->text(); });
  CurrentPresenter().ShowError("Encrypt", "text");
  EXPECT_EQ(okText, "OK");
}

// A question offers its answers left to right; Enter takes the default one,
// Esc the escape one, and a click the one clicked.
TEST_F(Modal, AQuestionGivesTheAnswerChosen) {
  const QStringList answers{QString::fromUtf8("取代"), QString::fromUtf8("另存新名"), QString::fromUtf8("略過")};
  QStringList shown;
  bool questionIcon = false;
  WhenOpen<QMessageBox>([&](QMessageBox& box) {
    for (QAbstractButton* button : box.buttons()) shown << button->text();
    questionIcon = box.icon() == QMessageBox::Question;
    QTest::keyClick(&box, Qt::Key_Return);
  });
  EXPECT_EQ(CurrentPresenter().Ask("Encrypt", "exists", answers, 2, 0), 2);
  EXPECT_EQ(shown, answers);
  EXPECT_TRUE(questionIcon);
  WhenOpen<QMessageBox>([&](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
  EXPECT_EQ(CurrentPresenter().Ask("Encrypt", "exists", answers, 2, 0), 0);
  WhenOpen<QMessageBox>([&](QMessageBox& box) { box.buttons().value(1)->click(); });
  EXPECT_EQ(CurrentPresenter().Ask("Encrypt", "exists", answers, 2, 0), 1);
}

TEST_F(Modal, ALongMessageWrapsAtHalfTheScreensWidth) {
  QString text;
  for (int i = 0; i < 200; ++i) text += "word ";
  int labelWidth = 0;
  WhenOpen<QMessageBox>([&](QMessageBox& box) {
    if (const auto* label = box.findChild<QLabel*>("qt_msgbox_label")) labelWidth = label->width();
  });
  CurrentPresenter().ShowMessage("Encrypt", text);
  EXPECT_GT(labelWidth, 0);
  EXPECT_LE(labelWidth, QGuiApplication::primaryScreen()->geometry().width() / 2);
}

TEST_F(Modal, TheFileDialogHasDefaultSettingsAndTakesANameThatDoesNotExist) {
  const cipherdesk::testing::TempHome home;
  const QString initial = QString::fromStdString((home.Root() / "earlier.txt").string());
  const QString typed = QString::fromStdString((home.Root() / "no such file.bin").string());
  QStringList preselected;
  QFileDialog::FileMode mode = QFileDialog::Directory;
  QFileDialog::AcceptMode accept = QFileDialog::AcceptSave;
  QStringList filters;
  Qt::WindowModality modality = Qt::NonModal;
  WhenOpen<QFileDialog>([&](QFileDialog& dialog) {
    preselected = dialog.selectedFiles();
    mode = dialog.fileMode();
    accept = dialog.acceptMode();
    filters = dialog.nameFilters();
    modality = dialog.windowModality();
    dialog.selectFile(typed);
    QMetaObject::invokeMethod(&dialog, "accept");
  });
  const std::optional<QString> picked = CurrentPresenter().PickFileToOpen(initial);
  EXPECT_EQ(preselected, QStringList{initial});
  EXPECT_EQ(mode, QFileDialog::AnyFile);
  EXPECT_EQ(accept, QFileDialog::AcceptOpen);
  // No filter of its own: every file is listed.
  EXPECT_TRUE(filters.isEmpty() || filters == QStringList{QFileDialog::tr("All Files (*)")})
      << filters.join(";").toStdString();
  EXPECT_EQ(modality, Qt::ApplicationModal);
  EXPECT_EQ(picked, typed);
}

TEST_F(Modal, CancellingTheFileDialogPicksNothing) {
  WhenOpen<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(CurrentPresenter().PickFileToOpen("/tmp/x"), std::nullopt);
}

}  // namespace
