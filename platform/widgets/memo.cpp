// Multi-line text boxes and their lines.

#include <QPlainTextEdit>
#include <QTextDocument>

#include "platform/kernel/codepage950.h"
#include "platform/toolkit/errors.h"
#include "platform/toolkit/text_file.h"
#include "platform/widgets/memo.h"
#include "platform/widgets/qt_text.h"

namespace {

// The box keeps one paragraph per line; the text hands lines over with CR LF
// between them. A trail byte of code page 950 is never LF, so the bytes can
// be scanned one by one.
[[nodiscard]] ByteString WithCrLf(const ByteString& text) {
  ByteString result;
  result.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

[[nodiscard]] ByteString WithoutCr(const ByteString& crLfText) {
  ByteString result;
  result.reserve(crLfText.size());
  for (const char c : crLfText) {
    if (c != '\r') result += c;
  }
  return result;
}

}  // namespace

TMemo::TMemo(ByteString name, QWidget* parent)
    : TControl(std::move(name), new QPlainTextEdit(parent)), editor_(static_cast<QPlainTextEdit*>(Widget())) {
  editor_->setObjectName(cipherdesk::widgets::ToQString(Name()));
  editor_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  editor_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab moves on to the next control; Enter starts a new line.
  editor_->setTabChangesFocus(true);
}

ByteString TMemo::Text() const {
  // The raw text keeps what the box holds (no-break spaces included); lines
  // are separated by paragraph separators, and Shift+Enter puts a line
  // separator: both are line breaks of the text.
  QString text = editor_->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return WithCrLf(cipherdesk::widgets::ToByteString(text, "文字"));
}

void TMemo::SetText(const ByteString& text) {
  const ByteString shown = cipherdesk::toolkit::TextBoxForm(text);
  editor_->setPlainText(cipherdesk::widgets::ToQString(WithoutCr(shown)));
}

void TStrings::SaveToFile(const ByteString& path) const {
  // The text first: a character the file could not hold stops the save
  // before the file is touched.
  const ByteString text = memo_.Text();
  cipherdesk::toolkit::SaveTextFile(path, text);
}

void TStrings::LoadFromFile(const ByteString& path) {
  const ByteString text = cipherdesk::toolkit::TextBoxForm(cipherdesk::toolkit::LoadTextFile(path));
  if (text.size() > TMemo::kCapacity) throw EInvalidOperation("Text exceeds memo capacity");
  memo_.SetText(text);
}
