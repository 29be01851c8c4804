#include "platform/widgets/screen_fit.h"

#include <algorithm>
#include <cmath>

namespace cipherdesk::widgets {
namespace {

// Scales closer than this to 1 are the stored resolution (rounding of dpi).
constexpr double kSameScale = 0.01;

// One axis: as far towards `start` as needed to end inside, never before it.
[[nodiscard]] int Fit(int at, int length, int start, int areaLength) {
  return std::max(start, std::min(at, start + areaLength - length));
}

}  // namespace

QPoint FramePositionOnScreen(QPoint position, QSize size, QRect available, double scale) {
  if (std::fabs(scale - 1.0) < kSameScale || available.isEmpty()) return position;
  return {Fit(position.x(), size.width(), available.x(), available.width()),
          Fit(position.y(), size.height(), available.y(), available.height())};
}

}  // namespace cipherdesk::widgets
