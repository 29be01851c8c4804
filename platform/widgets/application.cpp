#include "platform/widgets/application.h"

#include <QLibraryInfo>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTranslator>
#include <QWidget>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/codepage950.h"
#include "platform/toolkit/raised_error.h"
#include "platform/widgets/font_config_preload.h"
#include "platform/widgets/form.h"
#include "platform/widgets/presenter.h"
#include "platform/widgets/qt_text.h"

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
  if (QCoreApplication::instance() == nullptr) {
    // Most of the Qt application's making is waiting for the display;
    // fontconfig reads its configuration meanwhile, instead of when the
    // window lays out its first text.
    const cipherdesk::widgets::FontConfigPreload fonts;
    qt_ = std::make_unique<GuardedApplication>(argc, argv);
  }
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
  cipherdesk::widgets::CurrentPresenter().ShowError(ToQString(title_), ToQString(WithClosingPeriod(error.Message())));
}

namespace {

// The two text rules of the application object (the title it derives from
// the executable's name, and the closing period of the error display) walk
// code page 950 text character by character.

struct Character {
  std::size_t offset;
  std::size_t length;
};

// The characters of `text`, walked from its start: only from there can a
// trail byte be told from a character of its own.
[[nodiscard]] std::vector<Character> Characters(const ByteString& text) {
  std::vector<Character> characters;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length =
        cipherdesk::cp950::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    characters.push_back({i, length});
    i += length;
  }
  return characters;
}

[[nodiscard]] bool IsSingle(const ByteString& text, const Character& c, char wanted) {
  return c.length == 1 && text[c.offset] == wanted;
}

}  // namespace

ByteString TApplication::TitleFromExeName(const ByteString& exePath) {
  const std::vector<Character> characters = Characters(exePath);
  std::size_t first = 0;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    if (IsSingle(exePath, characters[i], '\\') || IsSingle(exePath, characters[i], '/')) first = i + 1;
  }
  ByteString title;
  for (std::size_t i = first; i < characters.size() && !IsSingle(exePath, characters[i], '.'); ++i) {
    const Character& c = characters[i];
    char byte = exePath[c.offset];
    if (i > first && c.length == 1 && byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
    title += byte;
    if (c.length == 2) title += exePath[c.offset + 1];
  }
  return title;
}

ByteString TApplication::WithClosingPeriod(const ByteString& message) {
  const std::vector<Character> characters = Characters(message);
  if (characters.empty()) return message;
  // A double-byte character compares by its lead byte, which always sorts
  // after ".".
  const auto last = static_cast<unsigned char>(message[characters.back().offset]);
  return last > static_cast<unsigned char>('.') ? message + "." : message;
}
