#pragma once
// The presenter of the window program: Qt's message box and file dialog,
// each application-modal, so the main window takes no input while one is
// open.

#include "platform/widgets/presenter.h"

namespace cipherdesk::widgets {

class QtPresenter final : public Presenter {
 public:
  void ShowMessage(const QString& caption, const QString& text) override;
  void ShowError(const QString& caption, const QString& text) override;
  [[nodiscard]] std::optional<QString> PickFileToOpen(const QString& initialPath) override;
  [[nodiscard]] int Ask(const QString& caption, const QString& text, const QStringList& answers, int defaultAnswer,
                        int escapeAnswer) override;
};

}  // namespace cipherdesk::widgets
