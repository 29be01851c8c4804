#pragma once
// One offscreen application for the whole test program, and a fresh main
// window per test whose modal boxes are answered and recorded by a presenter
// instead of a person.

#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <string>

#include "app/Unit1.h"
#include "tests/support/key_container.h"
#include "tests/support/recording_presenter.h"
#include "tests/support/temp_home.h"

namespace cipherdesk::testing {

// The application title as the message boxes show it (UTF-8).
[[nodiscard]] std::string TitleText();

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest();
  ~MainWindowTest() override;

  // Shows the window and waits until it is the active one, as it is when the
  // program starts.
  void ShowAndActivate();

  // A real mouse click in the middle of the button.
  static void ClickWith(TButton* button);

  TempHome home_;
  RecordingPresenter presenter_;
  std::unique_ptr<TForm1> form_;
};

}  // namespace cipherdesk::testing
