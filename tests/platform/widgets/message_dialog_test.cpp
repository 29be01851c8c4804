// The message box of the procedures: the title as caption, the text shown
// exactly as given.

#include <gtest/gtest.h>

#include "platform/kernel/codepage950.h"
#include "platform/widgets/application.h"
#include "platform/widgets/message_dialog.h"
#include "tests/support/recording_presenter.h"

namespace {

using cipherdesk::cp950::Fixed;
using cipherdesk::testing::RecordingPresenter;
using Kind = RecordingPresenter::Kind;

TEST(MessageDialog, ShowsTheTextUnchangedWithTheTitleAsCaption) {
  const RecordingPresenter presenter;
  MessageDialog dialog;
  dialog.Show(Fixed("檔案加密作業完成！\n"));
  dialog.Show("Error 80090016\n");
  dialog.Show(Fixed("C:\\data\\a.doc.DeCrypt 檔案還原產生"));
  dialog.Show("");
  EXPECT_EQ(presenter.shown,
            (std::vector<RecordingPresenter::Shown>{{Kind::Message, "Encrypt", "檔案加密作業完成！\n"},
                                                    {Kind::Message, "Encrypt", "Error 80090016\n"},
                                                    {Kind::Message, "Encrypt", "C:\\data\\a.doc.DeCrypt 檔案還原產生"},
                                                    {Kind::Message, "Encrypt", ""}}));
}

TEST(MessageDialog, ShowsBytesThatCodePage950DoesNotMapAsReplacementCharacters) {
  const RecordingPresenter presenter;
  // A lead byte with no valid trail byte after it.
  MessageDialog().Show(
      std::string("a\x81"
                  "0z"));
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0].text,
            "a\xEF\xBF\xBD"
            "0z");
}

TEST(ErrorDisplay, ShowsTheMessageWithThePeriodRuleAndTheTitle) {
  const RecordingPresenter presenter;
  Application->ShowException(EFOpenError("Cannot open file c:\\2.txt"));
  Application->ShowException(EFOpenError(Fixed("Cannot open file c:\\許.txt")));
  EXPECT_EQ(presenter.shown,
            (std::vector<RecordingPresenter::Shown>{{Kind::Error, "Encrypt", "Cannot open file c:\\2.txt."},
                                                    {Kind::Error, "Encrypt", "Cannot open file c:\\許.txt."}}));
}

}  // namespace
