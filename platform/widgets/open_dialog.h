#pragma once
// The file-open dialog.

#include <QString>
#include <utility>

#include "platform/toolkit/byte_string.h"
#include "platform/widgets/control.h"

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
