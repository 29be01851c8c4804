#pragma once
// Multi-line text boxes and their lines.

#include <cstddef>

#include "platform/toolkit/byte_string.h"
#include "platform/widgets/control.h"

class QPlainTextEdit;
class QWidget;

// The lines of a text box, saved to and loaded from files.
class TStrings {
 public:
  explicit TStrings(class TMemo& memo) : memo_(memo) {}
  // Creates or truncates `path`, writes the box's whole text unchanged.
  // Raises EFCreateError, or EWriteError when the file takes fewer bytes.
  void SaveToFile(const ByteString& path) const;
  // Reads `path` whole (others may read it meanwhile, not write); CR LF kept,
  // a lone CR or LF becomes CR LF; the box shows the text up to its first
  // zero byte. Raises EFOpenError, or EInvalidOperation "Text exceeds memo
  // capacity" when the text is longer than the box holds.
  void LoadFromFile(const ByteString& path);

 private:
  TMemo& memo_;
};

class TMemo final : public TControl {
 public:
  // The most a box holds, in bytes of code page 950 text.
  static constexpr std::size_t kCapacity = 16 * 1024 * 1024;

  TMemo(ByteString name, QWidget* parent);

  // The whole text as code page 950 bytes, lines separated by CR LF. A
  // character that code page 950 cannot hold raises EConvertError naming it:
  // it is never replaced silently by something else.
  [[nodiscard]] ByteString Text() const;
  // Replaces the whole text with `text` up to its first NUL; each CR LF
  // starts a new line.
  void SetText(const ByteString& text);

  TStrings Lines{*this};

  [[nodiscard]] QPlainTextEdit* Editor() const { return editor_; }

 private:
  QPlainTextEdit* editor_;
};
