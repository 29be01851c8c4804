#pragma once
// The controls a form is built from. Each wraps a Qt widget that its form
// owns; texts cross into Qt (Unicode) and back as code page 950 byte strings,
// converted here and nowhere else.

#include <QString>
#include <functional>
#include <memory>

#include "platform/toolkit/byte_string.h"

class QPlainTextEdit;
class QPushButton;
class QWidget;

// The sender of an event.
class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

class TControl : public TObject {
 public:
  [[nodiscard]] const ByteString& Name() const { return name_; }
  [[nodiscard]] bool Enabled() const;
  void SetEnabled(bool enabled);
  [[nodiscard]] QWidget* Widget() const { return widget_; }

 protected:
  TControl(ByteString name, QWidget* widget) : name_(std::move(name)), widget_(widget) {}

 private:
  ByteString name_;
  QWidget* widget_;
};

class TButton final : public TControl {
 public:
  TButton(ByteString name, QWidget* parent);

  [[nodiscard]] ByteString Caption() const;
  void SetCaption(const ByteString& caption);

  // Runs when the enabled button is clicked (mouse, Space, Enter while it has
  // the focus), inside the application's per-message guard.
  TNotifyEvent OnClick;

  // As if the user clicked it (tests); does nothing while disabled.
  void Click();

  [[nodiscard]] QPushButton* Button() const { return button_; }

 private:
  QPushButton* button_;
};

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

class TOpenDialog final : public TObject {
 public:
  explicit TOpenDialog(ByteString name) : name_(std::move(name)) {}
  // The file-open dialog with its default settings, through the presenter;
  // true when a name was confirmed. The last confirmed path fills the name
  // field next time. A path that code page 950 cannot hold raises
  // EConvertError, before anything else happens.
  [[nodiscard]] bool Execute();
  [[nodiscard]] const ByteString& FileName() const { return fileName_; }

 private:
  ByteString name_;
  ByteString fileName_;
  QString lastPicked_;
};
