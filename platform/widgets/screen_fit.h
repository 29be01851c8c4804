#pragma once
// Where a window opens on its screen. The form description stores the
// frame's place and size at its own resolution; scaled to another one, a
// place that suited the stored screen may push the frame off this one.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace cipherdesk::widgets {

// The top left corner for a frame of `size` stored at `position`, both
// already scaled by `scale` (device pixels per stored pixel), on a screen
// whose free area is `available`. At scale 1 the stored place holds,
// wherever it is. Otherwise the frame is moved just enough to lie inside the
// area, keeping its size; one larger than the area keeps its left and top
// edges on the area's.
[[nodiscard]] QPoint FramePositionOnScreen(QPoint position, QSize size, QRect available, double scale);

}  // namespace cipherdesk::widgets
