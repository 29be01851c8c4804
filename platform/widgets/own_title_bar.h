#pragma once
// The fixed-size modal boxes (message boxes, the error display, questions,
// the progress box) draw their own title row on Wayland. Where the compositor
// leaves the frame to the program (GNOME, weston), Qt's own title bar offers
// minimise and maximise whatever the box's window flags ask, and cuts a short
// title such as "cipherdesk" to make room for those buttons. Frameless, with
// a row of our own, a box shows its whole title and one close button, which
// closes it as a window manager's would; dragging the row moves it. On X11
// the window manager's frame stays as it is.

class QLayoutItem;
class QWidget;

namespace cipherdesk::widgets {

// True where the boxes draw their own title row: on Wayland.
[[nodiscard]] bool BoxesDrawOwnTitle();

// Makes `box` frameless and gives it its own title row, showing its window
// title (kept in step) beside a close button, and an outline; call before it
// is shown. Returns an item for the box's layout, which takes it over, that
// keeps the layout as wide as the row needs.
[[nodiscard]] QLayoutItem* AddOwnTitleBar(QWidget& box);

}  // namespace cipherdesk::widgets
