#include <optional>

#include "platform/widgets/open_dialog.h"
#include "platform/widgets/presenter.h"
#include "platform/widgets/qt_text.h"

bool TOpenDialog::Execute() {
  const std::optional<QString> picked = cipherdesk::widgets::CurrentPresenter().PickFileToOpen(lastPicked_);
  if (!picked) return false;
  // The dialog remembers what the user confirmed even when the program
  // cannot take it, so the name is there to correct next time.
  lastPicked_ = *picked;
  fileName_ = cipherdesk::widgets::ToByteString(*picked, "檔名");
  return true;
}
