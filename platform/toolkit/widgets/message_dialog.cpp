#include "platform/toolkit/widgets/message_dialog.h"

#include "platform/toolkit/widgets/application.h"
#include "platform/toolkit/widgets/presenter.h"
#include "platform/toolkit/widgets/qt_text.h"

void MessageDialog::Show(const ByteString& message) {
  using cipherdesk::widgets::ToQString;
  const ByteString title = Application != nullptr ? Application->Title() : ByteString();
  CurrentPresenter().ShowMessage(ToQString(title), ToQString(message));
}
