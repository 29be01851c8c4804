#include "platform/widgets/message_dialog.h"

#include "platform/widgets/application.h"
#include "platform/widgets/presenter.h"
#include "platform/widgets/qt_text.h"

void MessageDialog::Show(const ByteString& message) {
  using cipherdesk::widgets::ToQString;
  const ByteString title = Application != nullptr ? Application->Title() : ByteString();
  cipherdesk::widgets::CurrentPresenter().ShowMessage(ToQString(title), ToQString(message));
}
