#pragma once
// The window's edge: code page 950 byte strings become Qt's Unicode strings
// here and come back here, and nowhere else.

#include <QString>

#include "platform/toolkit/byte_string.h"

namespace cipherdesk::widgets {

// For showing: bytes that code page 950 does not map show as U+FFFD.
[[nodiscard]] QString ToQString(const ByteString& bytes);

// For handing back: raises EConvertError naming the first character that
// code page 950 cannot hold (as U+XXXX) and saying what `what` (UTF-8) was,
// e.g. "文字" (the text) or "檔名" (the file name). The message is the
// window's, in Traditional Chinese. Never substitutes silently.
[[nodiscard]] ByteString ToByteString(const QString& text, const char* what);

}  // namespace cipherdesk::widgets
