#include "platform/toolkit/widgets/application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>
#include <QList>
#include <QWidget>
#include <optional>
#include <string>

#include "platform/kernel/codepage950.h"
#include "platform/toolkit/raised_error.h"
#include "platform/toolkit/widgets/form.h"
#include "platform/toolkit/widgets/presenter.h"
#include "platform/toolkit/widgets/qt_text.h"

TApplication* Application = nullptr;

namespace {

// Qt cannot carry an exception through its event loop: every event that a
// window of ours handles is guarded here, so an error raised while one
// message is handled ends that handling only and the loop goes on.
class GuardedApplication final : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      if (Application != nullptr) Application->HandleCurrentException();
      return false;
    }
  }
};

// argv[0] is a file system name (UTF-8); the title is a code page 950 byte
// string. A character without a code page 950 form becomes "?" rather than
// leaving the title empty.
[[nodiscard]] ByteString ExeNameAsBytes(const char* argv0) {
  if (argv0 == nullptr) return {};
  if (std::optional<std::string> bytes = cipherdesk::cp950::FromUtf8(argv0)) return std::move(*bytes);
  ByteString name;
  for (const uint codePoint : QString::fromUtf8(argv0).toUcs4()) {
    const char32_t character = codePoint;
    const std::string utf8 = QString::fromUcs4(&character, 1).toStdString();
    name += cipherdesk::cp950::FromUtf8(utf8).value_or("?");
  }
  return name;
}

// Nothing a handler grabbed may outlive its failure, or the window would
// stay deaf to the next click.
void ReleaseGrabs() {
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  if (QWidget* grabber = QWidget::keyboardGrabber()) grabber->releaseKeyboard();
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) {
  // One Qt application per process: the window program makes it here, a test
  // program may already have made its own.
  if (QCoreApplication::instance() == nullptr) qt_ = std::make_unique<GuardedApplication>(argc, argv);
  LoadQtTranslations();
  title_ = TitleFromExeName(ExeNameAsBytes(argc > 0 ? argv[0] : nullptr));
  previous_ = Application;
  Application = this;
}

TApplication::~TApplication() {
  // The windows go before the Qt application that they need.
  mainForm_ = nullptr;
  forms_.clear();
  if (translator_ != nullptr) QCoreApplication::removeTranslator(translator_.get());
  translator_.reset();
  qt_.reset();
  if (Application == this) Application = previous_;
}

void TApplication::LoadQtTranslations() {
  // The window speaks one language, the system's, whatever the locale: Qt's
  // own dialogs and menus (the file dialog, a text box's context menu) are
  // Traditional Chinese too. Without the catalogue Qt stays English.
  const QLocale taiwan(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
  QLocale::setDefault(taiwan);
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(taiwan, QStringLiteral("qt"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return;
  }
  QCoreApplication::installTranslator(translator.get());
  translator_ = std::move(translator);
}

void TApplication::Initialize() {
  // The start-up hook of the toolkit; the program installs none.
}

void TApplication::AddForm(std::unique_ptr<TForm> form) {
  if (mainForm_ == nullptr) mainForm_ = form.get();
  forms_.push_back(std::move(form));
}

void TApplication::Run() {
  if (mainForm_ == nullptr) return;
  // The window opens where its description put it; closing it quits the loop
  // (TForm::closeEvent).
  mainForm_->show();
  QApplication::exec();
}

void TApplication::HandleCurrentException() {
  ReleaseGrabs();
  using Kind = cipherdesk::toolkit::RaisedError::Kind;
  const cipherdesk::toolkit::RaisedError raised = cipherdesk::toolkit::DescribeCurrentException();
  switch (raised.kind) {
    case Kind::kSilent:
      return;
    case Kind::kToolkit:
      ShowException(Exception(raised.message));
      return;
    case Kind::kOutOfMemory:
      ShowException(EOutOfMemory());
      return;
    case Kind::kInternal:
      // Should a library raise its own error, the user still learns that the
      // command stopped (its text would mean nothing to them) and the window
      // goes on.
      ShowException(Exception(cipherdesk::cp950::Fixed("指令因未預期的內部錯誤而中止！\n")));
      return;
    case Kind::kUnknown:
      ShowException(Exception(cipherdesk::cp950::Fixed("指令因不明的錯誤而中止！\n")));
      return;
  }
}

void TApplication::ShowException(const Exception& error) {
  using cipherdesk::widgets::ToQString;
  CurrentPresenter().ShowError(ToQString(title_), ToQString(WithClosingPeriod(error.Message())));
}
