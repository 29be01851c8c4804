// What the entry function relies on besides the window: the icon it installs
// and the check for a display.

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QSet>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "app/app_icon.h"
#include "app/display_check.h"

namespace cipherdesk::testing {
namespace {

TEST(MainIconTest, IsA32By32PictureInAtMost16ColoursAndTheWindowsIcon) {
  const QImage picture(MainIconPath());
  ASSERT_FALSE(picture.isNull()) << "the icon is not in the program's resources";
  EXPECT_EQ(picture.size(), QSize(32, 32));
  QSet<QRgb> colours;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) colours.insert(picture.pixel(x, y));
  }
  EXPECT_LE(colours.size(), 16);
  EXPECT_GT(colours.size(), 2) << "a picture, not a blank";

  InstallApplicationIcon();
  EXPECT_TRUE(QApplication::windowIcon().availableSizes().contains(QSize(32, 32)));
  // The windows show the very picture of the resource, transparency and all.
  const QImage shown =
      QApplication::windowIcon().pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(shown, picture.convertToFormat(QImage::Format_ARGB32));
}

// Sets or unsets a variable for one test and puts it back afterwards.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value == nullptr) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value, 1);
    }
  }
  ~ScopedVariable() {
    if (saved_) {
      ::setenv(name_, saved_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

struct DisplayCase {
  const char* label;
  const char* display;
  const char* wayland;
  const char* platform;
  bool available;
};

void PrintTo(const DisplayCase& c, std::ostream* out) { *out << c.label; }

class DisplayCheckTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayCheckTest, NeedsADisplayOrAnExplicitPlatform) {
  const DisplayCase& c = GetParam();
  const ScopedVariable display("DISPLAY", c.display);
  const ScopedVariable wayland("WAYLAND_DISPLAY", c.wayland);
  const ScopedVariable platform("QT_QPA_PLATFORM", c.platform);
  EXPECT_EQ(DisplayAvailable(), c.available);
}

INSTANTIATE_TEST_SUITE_P(Environments, DisplayCheckTest,
                         ::testing::Values(DisplayCase{"NothingSet", nullptr, nullptr, nullptr, false},
                                           DisplayCase{"AllEmpty", "", "", "", false},
                                           DisplayCase{"X11", ":0", nullptr, nullptr, true},
                                           DisplayCase{"Wayland", nullptr, "wayland-0", nullptr, true},
                                           DisplayCase{"ChosenPlatform", nullptr, nullptr, "offscreen", true}),
                         [](const ::testing::TestParamInfo<DisplayCase>& info) { return info.param.label; });

TEST(NoDisplayMessageTest, SaysWhatIsMissingAndWhatToDo) {
  const std::string message = NoDisplayMessage();
  EXPECT_NE(message.find("no display"), std::string::npos);
  EXPECT_NE(message.find("xvfb-run"), std::string::npos);
  EXPECT_EQ(message.back(), '\n');
}

}  // namespace
}  // namespace cipherdesk::testing
