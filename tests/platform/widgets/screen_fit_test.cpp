// Where a scaled window opens: inside the screen's free area, with its size;
// at the stored resolution exactly where it is stored.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/widgets/screen_fit.h"

namespace {

using cipherdesk::widgets::FramePositionOnScreen;

struct FitCase {
  const char* label;
  QPoint position;  // scaled stored corner
  QSize size;       // scaled outer size
  QRect available;
  double scale;
  QPoint expected;
};

void PrintTo(const FitCase& c, std::ostream* out) { *out << c.label; }

class ScreenFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ScreenFit, MovesTheFrameJustEnoughToLieInsideTheArea) {
  const FitCase& c = GetParam();
  EXPECT_EQ(FramePositionOnScreen(c.position, c.size, c.available, c.scale), c.expected);
}

// The window is 696 x 480 at 192,107 when stored. Under a scale factor the
// toolkit's coordinates are device pixels divided by it: a 1280 x 1024
// screen at 1.5 is 853 x 683 of them.
INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenFit,
    ::testing::Values(
        FitCase{"StoredResolutionFits", {192, 107}, {696, 480}, {0, 0, 1280, 1024}, 1.0, {192, 107}},
        // Nothing moves at the stored resolution, even off a small screen.
        FitCase{"StoredResolutionOffASmallScreen", {192, 107}, {696, 480}, {0, 0, 800, 500}, 1.0, {192, 107}},
        FitCase{"ScaledFits", {288, 160}, {1044, 720}, {0, 0, 1920, 1080}, 1.5, {288, 160}},
        FitCase{"ScaledPastTheRightEdge", {192, 107}, {696, 480}, {0, 0, 853, 683}, 1.5, {157, 107}},
        FitCase{"ScaledPastTheRightAndBottomEdges", {192, 107}, {696, 480}, {0, 0, 800, 500}, 1.25, {104, 20}},
        FitCase{"ScaledWiderThanTheArea", {192, 107}, {696, 480}, {0, 0, 640, 512}, 2.0, {0, 32}},
        FitCase{"ScaledTallerThanTheArea", {192, 107}, {696, 480}, {0, 0, 1024, 400}, 1.75, {192, 0}},
        FitCase{"PanelAtTheTop", {192, 10}, {696, 480}, {0, 30, 1280, 994}, 1.5, {192, 30}},
        FitCase{"PanelAtTheLeft", {-20, 107}, {696, 480}, {48, 0, 1232, 1024}, 2.0, {48, 107}},
        FitCase{"SecondScreenOnTheRight", {1700, 107}, {696, 480}, {1280, 0, 853, 683}, 1.5, {1437, 107}},
        FitCase{"ScaleJustBelowOne", {500, 107}, {696, 480}, {0, 0, 1000, 700}, 0.8, {304, 107}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
