#include "platform/widgets/qt_text.h"

#include <QByteArray>
#include <QList>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/kernel/codepage950.h"
#include "platform/toolkit/errors.h"

namespace cipherdesk::widgets {
namespace {

// "U+4E00" style, at least four hexadecimal digits.
[[nodiscard]] ByteString CodePointName(const std::string& utf8Character) {
  const QString character = QString::fromUtf8(utf8Character.data(), static_cast<qsizetype>(utf8Character.size()));
  const char32_t codePoint =
      character.isEmpty() ? U'\uFFFD' : static_cast<char32_t>(character.toUcs4().value(0, 0xFFFD));
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
  return name;
}

}  // namespace

QString ToQString(const ByteString& bytes) {
  const std::string utf8 = cp950::ToUtf8(bytes);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

ByteString ToByteString(const QString& text, const char* what) {
  const QByteArray utf8 = text.toUtf8();
  std::string bad;
  std::optional<std::string> bytes = cp950::FromUtf8(std::string_view(utf8.constData(), utf8.size()), &bad);
  if (bytes) return std::move(*bytes);
  // Qt strings always encode to valid UTF-8 (a lone surrogate becomes
  // U+FFFD), so a refusal always names a character.
  throw EConvertError(cp950::Fixed(what) + cp950::Fixed("含有字元 ") + CodePointName(bad) +
                      cp950::Fixed("，code page 950 無法表示！\n"));
}

}  // namespace cipherdesk::widgets
