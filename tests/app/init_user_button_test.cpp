// "InitUser()" sets up the user's key container and says what it creates, in
// the window's message boxes with the application title as caption.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/app/app_fixture.h"

namespace cipherdesk::testing {
namespace {

class InitUserButtonTest : public MainWindowTest {
 protected:
  [[nodiscard]] std::filesystem::path PairFile(const char* name) const { return home_.KeyStore() / LoginName() / name; }
};

TEST_F(InitUserButtonTest, FirstClickCreatesContainerAndPairsSecondClickIsSilent) {
  ShowAndActivate();
  ClickWith(form_->Button6);

  using Shown = RecordingPresenter::Shown;
  constexpr auto kMessage = RecordingPresenter::Kind::Message;
  const std::vector<Shown> expected = {
      {kMessage, TitleText(), "Create key container '" + LoginName() + "'\n"},
      {kMessage, TitleText(), "Create signature key pair\n"},
      {kMessage, TitleText(), "Create key exchange key pair\n"},
  };
  EXPECT_EQ(presenter_.shown, expected);

  for (const char* pair : {"signature.pem", "exchange.pem"}) {
    SCOPED_TRACE(pair);
    struct stat info {};
    ASSERT_EQ(::stat(PairFile(pair).c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600U);
  }

  ClickWith(form_->Button6);
  EXPECT_EQ(presenter_.shown, expected) << "everything is there: nothing more to say";
}

}  // namespace
}  // namespace cipherdesk::testing
