#pragma once
// Qt asks the window manager to offer no minimise for our dialogs, but some
// window managers (openbox among them) offer it for every window whatever it
// asks. A minimised modal box would leave the window behind it dead, waiting
// on something the user cannot see: a box given this comes straight back.

class QWidget;

namespace cipherdesk::widgets {

void KeepUnminimised(QWidget& box);

}  // namespace cipherdesk::widgets
