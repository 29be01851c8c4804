// The progress box of long file work: shown for a large source only, from
// the procedure's first read on (the key setup between the opening and that
// read speaks first), it keeps the window live and turns Cancel, or closing
// the window, into the silent EAbort at the procedure's next read.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/toolkit/byte_string.h"
#include "platform/toolkit/errors.h"
#include "platform/toolkit/transfer_observer.h"
#include "platform/widgets/progress_box.h"
#include "platform/widgets/transfer_progress.h"

namespace {

using cipherdesk::widgets::ProgressBox;
using cipherdesk::widgets::TransferKind;
using cipherdesk::widgets::TransferProgress;

constexpr std::int64_t kLarge = TransferProgress::kShownFrom;

// Long enough that the next read pumps the event loop.
void WaitPastThePumpInterval() { std::this_thread::sleep_for(TransferProgress::kPumpInterval * 2); }

// A procedure opens `path` and reads its first bytes.
void StartReading(TransferProgress& progress, const ByteString& path, std::int64_t size) {
  progress.SourceOpened(path, size);
  progress.BytesRead(4);
}

class Progress : public ::testing::Test {
 protected:
  Progress() {
    window.resize(300, 200);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  [[nodiscard]] static QString Text(const ProgressBox& box, const char* name) {
    const auto* label = box.findChild<QLabel*>(name);
    return label != nullptr ? label->text() : QString();
  }

  QWidget window;
};

TEST_F(Progress, IsTheThreadsObserverWhileItLives) {
  {
    const TransferProgress progress(&window, TransferKind::kEncrypting);
    EXPECT_EQ(cipherdesk::toolkit::CurrentTransferObserver(), &progress);
  }
  EXPECT_EQ(cipherdesk::toolkit::CurrentTransferObserver(), nullptr);
}

TEST_F(Progress, ASmallSourceShowsNothing) {
  TransferProgress progress(&window, TransferKind::kEncrypting);
  progress.SourceOpened("/tmp/small", kLarge - 1);
  WaitPastThePumpInterval();
  progress.BytesRead(1000);
  EXPECT_EQ(progress.Box(), nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

struct KindCase {
  const char* label;
  TransferKind kind;
  const char* action;
};

class ProgressKind : public Progress, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ProgressKind, ALargeSourceShowsAModalBoxWithTheActionTheFileAndTheBar) {
  TransferProgress progress(&window, GetParam().kind);
  progress.SourceOpened("/home/someone/big file.bin", 4 * kLarge);
  EXPECT_EQ(progress.Box(), nullptr) << "shown before the first read, where the key setup's boxes come";
  progress.BytesRead(4);
  ProgressBox* box = progress.Box();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), box);
  EXPECT_EQ(box->parentWidget(), &window);
  EXPECT_EQ(box->windowTitle(), QString::fromUtf8(GetParam().action));
  EXPECT_EQ(Text(*box, "progressAction"), QString::fromUtf8(GetParam().action));
  EXPECT_EQ(Text(*box, "progressFile"), "/home/someone/big file.bin");
  const auto* cancel = box->findChild<QPushButton*>("progressCancel");
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), QString::fromUtf8("取消"));
  EXPECT_FALSE(box->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

  WaitPastThePumpInterval();
  progress.BytesRead(kLarge);
  EXPECT_EQ(box->findChild<QProgressBar*>("progressBar")->value(), ProgressBox::kSteps / 4);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProgressKind,
                         ::testing::Values(KindCase{"Encrypting", TransferKind::kEncrypting, "檔案加密中…"},
                                           KindCase{"Decrypting", TransferKind::kDecrypting, "檔案解密中…"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(Progress, TheBoxGoesWithTheProcedure) {
  {
    TransferProgress progress(&window, TransferKind::kEncrypting);
    StartReading(progress, "/tmp/big", kLarge);
    ASSERT_NE(progress.Box(), nullptr);
  }
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    EXPECT_EQ(dynamic_cast<ProgressBox*>(widget), nullptr) << "a progress box outlived its procedure";
  }
}

// How the user asks the work to stop: Cancel, Esc on the box, or closing the
// window behind it.
struct StopCase {
  const char* label;
  void (*ask)(ProgressBox& box, QWidget& window);
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.label; }

class ProgressStop : public Progress, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ProgressStop, EndsTheProcedureWithEAbortAtItsNextRead) {
  TransferProgress progress(&window, TransferKind::kDecrypting);
  StartReading(progress, "/tmp/big", 2 * kLarge);
  ASSERT_NE(progress.Box(), nullptr);
  WaitPastThePumpInterval();
  progress.BytesRead(1000);  // the work goes on until asked
  GetParam().ask(*progress.Box(), window);
  WaitPastThePumpInterval();
  EXPECT_THROW(progress.BytesRead(2000), EAbort);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ProgressStop,
    ::testing::Values(StopCase{"Cancel",
                               [](ProgressBox& box, QWidget&) {
                                 QTest::mouseClick(box.findChild<QPushButton*>("progressCancel"), Qt::LeftButton);
                               }},
                      StopCase{"Escape", [](ProgressBox& box, QWidget&) { QTest::keyClick(&box, Qt::Key_Escape); }},
                      StopCase{"ClosingTheWindow", [](ProgressBox&, QWidget& window) { window.close(); }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Progress, TheBoxStaysOpenWhenAskedToStopUntilTheProcedureEnds) {
  TransferProgress progress(&window, TransferKind::kEncrypting);
  StartReading(progress, "/tmp/big", kLarge);
  ASSERT_NE(progress.Box(), nullptr);
  QTest::keyClick(progress.Box(), Qt::Key_Escape);
  EXPECT_TRUE(progress.Box()->isVisible());
  EXPECT_TRUE(progress.Box()->CancelAsked());
}

}  // namespace
