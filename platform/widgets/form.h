#pragma once
// A form: a top-level window built from a declarative form description, a
// text resource compiled into the program. The description sets the window's
// properties and creates its controls by name; events are bound to the
// form's published handlers by name. No control is placed by hand in code.

#include <QSize>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/byte_string.h"
#include "platform/widgets/control.h"

class QCloseEvent;
class QShowEvent;
class TApplication;

class TForm : public QWidget, public TObject {
 public:
  explicit TForm(TApplication* owner);
  ~TForm() override;

  [[nodiscard]] TApplication* Owner() const { return owner_; }

  // The control or dialog named `name` in the description, or null.
  template <class T>
  [[nodiscard]] T* Find(const std::string& name) const {
    auto it = objects_.find(name);
    return it == objects_.end() ? nullptr : dynamic_cast<T*>(it->second.get());
  }

 protected:
  using Handlers = std::map<std::string, TNotifyEvent>;

  // Builds the window from the description at the Qt resource path
  // `resource` (a JSON text, see form_description.cpp for its keys). Raises
  // Exception with a text naming the resource and the key when the resource
  // is missing or malformed, holds an unknown class or key, lacks a key, or
  // names a handler not in `handlers`.
  void LoadDescription(const QString& resource, const Handlers& handlers);

  // Closing the main window ends the application's message loop.
  void closeEvent(QCloseEvent* event) override;
  // On first showing: the focus goes to the first control in tab order that
  // can take it, and the stored outer size is kept once the frame is known.
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  friend class FormBuilder;

  // Takes the window frame off the stored outer size, once the window system
  // has told how wide it is.
  void FitOuterFrame();

  TApplication* owner_;
  std::map<std::string, std::unique_ptr<TObject>> objects_;
  std::vector<QWidget*> tabOrder_;
  QSize outerSize_;
  bool frameFitted_ = false;
  bool shownOnce_ = false;
};
