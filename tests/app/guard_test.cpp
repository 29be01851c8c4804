// An error raised by a command ends only that command: it is shown by the
// error display and the window goes on taking clicks.

#include <gtest/gtest.h>

#include <string>

#include "platform/toolkit/errors.h"
#include "tests/app/app_fixture.h"

namespace cipherdesk::testing {
namespace {

using GuardTest = MainWindowTest;

TEST_F(GuardTest, RaisingHandlerIsShownAndTheNextClickStillWorks) {
  ShowAndActivate();
  bool restOfHandlerRan = false;
  form_->Button1->OnClick = [&](TObject*) {
    throw EFOpenError("Cannot open file c:\\2.txt");
    restOfHandlerRan = true;
  };
  ClickWith(form_->Button1);

  ASSERT_EQ(presenter_.Errors().size(), 1U);
  EXPECT_EQ(presenter_.Errors()[0].caption, TitleText());
  EXPECT_EQ(presenter_.Errors()[0].text, "Cannot open file c:\\2.txt.");
  EXPECT_FALSE(restOfHandlerRan);
  EXPECT_TRUE(form_->isVisible());

  // The window takes the next command: InitUser() runs and speaks.
  ClickWith(form_->Button6);
  EXPECT_EQ(presenter_.Messages().size(), 3U);
  EXPECT_EQ(presenter_.Errors().size(), 1U);
}

TEST_F(GuardTest, SilentErrorShowsNothingAndTheNextClickStillWorks) {
  ShowAndActivate();
  form_->Button1->OnClick = [](TObject*) { throw EAbort("dropped"); };
  ClickWith(form_->Button1);
  EXPECT_TRUE(presenter_.Errors().empty());
  EXPECT_TRUE(presenter_.Messages().empty());

  ClickWith(form_->Button6);
  EXPECT_EQ(presenter_.Messages().size(), 3U);
}

}  // namespace
}  // namespace cipherdesk::testing
