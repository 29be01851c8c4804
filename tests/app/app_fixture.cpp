#include "tests/app/app_fixture.h"

#include <pwd.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

#include "platform/kernel/codepage950.h"
#include "platform/toolkit/widgets/application.h"

namespace cipherdesk::testing {
namespace {

// Qt is started once per process; the platform is chosen before that, so no
// test needs a display.
class OffscreenApplication final : public ::testing::Environment {
 public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    application_ = std::make_unique<TApplication>(argc_, argv_);
  }
  void TearDown() override { application_.reset(); }

 private:
  char name_[10] = "app_tests";
  char* argv_[2] = {name_, nullptr};
  int argc_ = 1;
  std::unique_ptr<TApplication> application_;
};

[[maybe_unused]] ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new OffscreenApplication);

}  // namespace

std::string TitleText() { return cp950::ToUtf8(Application->Title()); }

std::string LoginName() {
  const passwd* entry = ::getpwuid(::geteuid());
  if (entry == nullptr || entry->pw_name == nullptr) throw std::runtime_error("no login name");
  return entry->pw_name;
}

// The presenter installs itself for its lifetime, which spans the window's.
MainWindowTest::MainWindowTest() : form_(std::make_unique<TForm1>(Application)) {}

MainWindowTest::~MainWindowTest() = default;

void MainWindowTest::ShowAndActivate() {
  form_->show();
  form_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get())) << "the window never became active";
}

void MainWindowTest::ClickWith(TButton* button) {
  QTest::mouseClick(button->Button(), Qt::LeftButton, Qt::NoModifier, button->Button()->rect().center());
}

}  // namespace cipherdesk::testing
