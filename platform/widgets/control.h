#pragma once
// What every control has: a name, an enabled state and the Qt widget that its
// form owns. Texts cross into Qt (Unicode) and back as code page 950 byte
// strings, converted in qt_text and nowhere else.

#include <functional>
#include <utility>

#include "platform/toolkit/byte_string.h"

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
