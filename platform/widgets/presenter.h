#pragma once
// Everything modal that the user is shown (message boxes, the error display,
// the file-open dialog) goes through one presenter: the window installs Qt's,
// tests install a recorder that answers without a person.

#include <QString>
#include <QStringList>
#include <optional>

namespace cipherdesk::widgets {

class Presenter {
 public:
  virtual ~Presenter() = default;

  // The message box: `caption` is the application title; no icon; one "OK"
  // button that is both default and cancel. Returns once it is closed.
  virtual void ShowMessage(const QString& caption, const QString& text) = 0;

  // The error display: the stop icon and one OK button; `text` is shown as
  // given (the period rule has been applied by the caller).
  virtual void ShowError(const QString& caption, const QString& text) = 0;

  // The file-open dialog with its default settings. `initialPath` (possibly
  // empty) fills the name field. Nothing when the user cancels.
  [[nodiscard]] virtual std::optional<QString> PickFileToOpen(const QString& initialPath) = 0;

  // A question: `text` and one button for each of `answers`, left to right;
  // Enter takes `defaultAnswer`, Esc and the close button `escapeAnswer`.
  // Returns the index of the answer given.
  [[nodiscard]] virtual int Ask(const QString& caption, const QString& text, const QStringList& answers,
                                int defaultAnswer, int escapeAnswer) = 0;
};

// The presenter in use: the one installed, or Qt's own dialogs.
[[nodiscard]] Presenter& CurrentPresenter();

// Installs `presenter` (not owned); null goes back to Qt's dialogs.
void SetPresenter(Presenter* presenter);

}  // namespace cipherdesk::widgets
