// The per-message guard: an error raised while a click (or any event) is
// handled ends that handling, reaches the error display unless it is the
// silent EAbort, and leaves the window taking the next click.

#include <gtest/gtest.h>

#include <stdexcept>

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QWidget>
#include <new>

#include "platform/toolkit/errors.h"
#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "tests/support/recording_presenter.h"

namespace {

using cipherdesk::testing::RecordingPresenter;
using Kind = RecordingPresenter::Kind;

class Guard : public ::testing::Test {
 protected:
  Guard() { window.show(); }

  QWidget window;
  TButton button{"Button1", &window};
  RecordingPresenter presenter;
};

TEST_F(Guard, AnErrorOfAHandlerReachesTheErrorDisplayAndTheNextClickStillWorks) {
  int clicks = 0;
  bool afterThrow = false;
  button.OnClick = [&](TObject*) {
    if (++clicks == 1) {
      throw EFOpenError("Cannot open file X");
      afterThrow = true;
    }
  };
  button.Click();
  ASSERT_EQ(presenter.shown, (std::vector<RecordingPresenter::Shown>{{Kind::Error, "Encrypt", "Cannot open file X."}}));
  EXPECT_FALSE(afterThrow);
  button.Click();
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(presenter.shown.size(), 1u);
}

struct SilentOrShown {
  const char* label;
  void (*raise)();
  std::vector<RecordingPresenter::Shown> shown;
};

void PrintTo(const SilentOrShown& c, std::ostream* out) { *out << c.label; }

class GuardByKind : public Guard, public ::testing::WithParamInterface<SilentOrShown> {};

// Silent or shown, the error ends only that click: the next one is handled.
TEST_P(GuardByKind, ShowsWhatTheKindOfErrorCallsForAndTakesTheNextClick) {
  button.OnClick = [](TObject*) { GetParam().raise(); };
  button.Click();
  EXPECT_EQ(presenter.shown, GetParam().shown);

  bool nextClickHandled = false;
  button.OnClick = [&](TObject*) { nextClickHandled = true; };
  button.Click();
  EXPECT_TRUE(nextClickHandled);
  EXPECT_EQ(presenter.shown, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, GuardByKind,
    ::testing::Values(
        SilentOrShown{"Abort", [] { throw EAbort("Operation aborted"); }, {}},
        SilentOrShown{"EmptyText", [] { throw Exception(""); }, {{Kind::Error, "Encrypt", ""}}},
        SilentOrShown{"EndsInLineFeed",
                      [] { throw EConvertError("'zz' is not a valid integer value\n"); },
                      {{Kind::Error, "Encrypt", "'zz' is not a valid integer value\n"}}},
        SilentOrShown{"WriteError", [] { throw EWriteError(); }, {{Kind::Error, "Encrypt", "Stream write error."}}},
        SilentOrShown{"OutOfMemory", [] { throw std::bad_alloc(); }, {{Kind::Error, "Encrypt", "Out of memory."}}},
        // A library's own text would mean nothing to the user.
        SilentOrShown{"LibraryError",
                      [] { throw std::length_error("basic_string::_M_create"); },
                      {{Kind::Error, "Encrypt", "指令因未預期的內部錯誤而中止！\n"}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Guard, TheCursorIsBusyWhileAHandlerRunsAndNormalAfterwards) {
  Qt::CursorShape during = Qt::ArrowCursor;
  button.OnClick = [&](TObject*) {
    if (QApplication::overrideCursor() != nullptr) during = QApplication::overrideCursor()->shape();
    throw EAbort("");
  };
  button.Click();
  EXPECT_EQ(during, Qt::WaitCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Guard, AHandlersGrabIsReleasedWhenItFails) {
  bool grabbed = false;
  button.OnClick = [&](TObject*) {
    window.grabMouse();
    window.grabKeyboard();
    grabbed = QWidget::mouseGrabber() == &window || QWidget::keyboardGrabber() == &window;
    throw Exception("grabbed");
  };
  button.Click();
  EXPECT_EQ(presenter.Errors().size(), 1u);
  if (!grabbed) GTEST_SKIP() << "this Qt platform grants no grab";
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
}

TEST_F(Guard, ADisabledButtonTakesNoClick) {
  int clicks = 0;
  button.OnClick = [&](TObject*) { ++clicks; };
  button.SetEnabled(false);
  button.Click();
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(button.Enabled());
  button.SetEnabled(true);
  button.Click();
  EXPECT_EQ(clicks, 1);
}

// Not only clicks: whatever event a window of the program handles is guarded
// by the application, so Qt never sees an exception.
class Raising final : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw EFCreateError("Cannot create file c:\\1.txt");
    return QObject::event(event);
  }
};

TEST_F(Guard, AnyEventsErrorIsCaughtAroundThatEvent) {
  Raising receiver;
  QEvent event(QEvent::User);
  EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &event));
  EXPECT_EQ(presenter.shown,
            (std::vector<RecordingPresenter::Shown>{{Kind::Error, "Encrypt", "Cannot create file c:\\1.txt."}}));
}

}  // namespace
