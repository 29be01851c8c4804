// Enter on a focused button of the window clicks it and runs its command, as
// Space does; no other button takes the key.

#include <gtest/gtest.h>

#include <QObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "tests/app/command_fixture.h"

namespace cipherdesk::testing {
namespace {

const char* const kButtons[] = {"Button1", "Button2", "Button3", "Button4", "Button5", "Button6"};

struct EnterCase {
  const char* button;
  Qt::Key key;
  bool showsABox;  // with the key pairs in place, InitUser() shows nothing
};

void PrintTo(const EnterCase& c, std::ostream* out) { *out << c.button; }

class EnterOnButton : public CommandTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterOnButton, ClicksTheFocusedButtonAndRunsItsCommand) {
  form_->Button2->SetEnabled(true);
  presenter_.pickAnswers.push_back(std::nullopt);
  ShowAndActivate();
  std::map<std::string, int> clicks;
  for (const char* name : kButtons) {
    QPushButton* button = form_->Find<TButton>(name)->Button();
    QObject::connect(button, &QPushButton::clicked, button, [&clicks, name] { ++clicks[name]; });
  }
  QWidget* focused = form_->Find<TButton>(GetParam().button)->Widget();
  focused->setFocus(Qt::TabFocusReason);
  QTest::keyClick(focused, GetParam().key);

  for (const char* name : kButtons) {
    EXPECT_EQ(clicks[name], std::string(name) == GetParam().button ? 1 : 0) << name;
  }
  if (std::string(GetParam().button) == "Button3") {
    EXPECT_EQ(presenter_.initialPaths.size(), 1U) << "the file dialog was not opened";
  } else {
    EXPECT_EQ(!presenter_.shown.empty(), GetParam().showsABox);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, EnterOnButton,
    ::testing::Values(EnterCase{"Button1", Qt::Key_Return, true}, EnterCase{"Button2", Qt::Key_Enter, true},
                      EnterCase{"Button3", Qt::Key_Return, false}, EnterCase{"Button4", Qt::Key_Return, true},
                      EnterCase{"Button5", Qt::Key_Enter, true}, EnterCase{"Button6", Qt::Key_Return, false}),
    [](const auto& info) { return std::string(info.param.button); });

// No button is the default one: Enter in a text box starts a new line there
// and clicks nothing, whichever button had the focus before.
TEST_F(CommandTest, EnterInATextBoxClicksNoButton) {
  ShowAndActivate();
  int clicks = 0;
  for (const char* name : kButtons) {
    QPushButton* button = form_->Find<TButton>(name)->Button();
    QObject::connect(button, &QPushButton::clicked, button, [&clicks] { ++clicks; });
  }
  form_->Button1->Widget()->setFocus(Qt::TabFocusReason);
  form_->Memo3->Widget()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form_->Memo3->Editor(), Qt::Key_Return);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(form_->Memo3->Text(), "\r\n");
  EXPECT_TRUE(presenter_.shown.empty());
}

}  // namespace
}  // namespace cipherdesk::testing
