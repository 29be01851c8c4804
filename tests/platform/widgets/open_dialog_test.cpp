// The file-open dialog object: what it hands back and what it remembers.

#include <gtest/gtest.h>

#include "platform/kernel/codepage950.h"
#include "platform/toolkit/errors.h"
#include "platform/widgets/open_dialog.h"
#include "tests/support/recording_presenter.h"

namespace {

using cipherdesk::cp950::Fixed;
using cipherdesk::testing::RecordingPresenter;

TEST(OpenDialog, HandsBackThePickedPathAsCodePage950AndOffersItNextTime) {
  RecordingPresenter presenter;
  presenter.pickAnswers = {"/home/u/報告.doc", std::nullopt, "/tmp/b.txt"};
  TOpenDialog dialog("OpenDialog1");

  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), Fixed("/home/u/報告.doc"));
  // A cancel changes nothing.
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), Fixed("/home/u/報告.doc"));
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), "/tmp/b.txt");

  EXPECT_EQ(presenter.initialPaths, (std::vector<std::string>{"", "/home/u/報告.doc", "/home/u/報告.doc"}));
}

TEST(OpenDialog, APathCodePage950CannotHoldRaisesEConvertError) {
  RecordingPresenter presenter;
  presenter.pickAnswers = {"/tmp/ok.txt", "/tmp/\xF0\x9F\x98\x80.txt"};
  TOpenDialog dialog("OpenDialog1");
  ASSERT_TRUE(dialog.Execute());
  try {
    (void)dialog.Execute();
    FAIL() << "no error raised";
  } catch (const EConvertError& error) {
    EXPECT_NE(error.Message().find("U+1F600"), std::string::npos) << error.Message();
    // The window's own message, in Traditional Chinese: the file name holds it.
    EXPECT_EQ(error.Message().find(Fixed("檔名")), 0U) << error.Message();
  }
  EXPECT_EQ(dialog.FileName(), "/tmp/ok.txt");
}

}  // namespace
