#include "tests/app/app_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

#include "platform/kernel/codepage950.h"
#include "platform/widgets/application.h"
#include "tests/support/offscreen_application.h"

namespace cipherdesk::testing {
namespace {

[[maybe_unused]] ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new OffscreenApplication("app_tests"));

}  // namespace

std::string TitleText() { return cp950::ToUtf8(Application->Title()); }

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
