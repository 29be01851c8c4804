#pragma once
// One application object per test program, on Qt's offscreen platform, so no
// test needs a display. The executable name given decides the title that
// every box is expected to carry. Register it once per program:
//
//   ::testing::AddGlobalTestEnvironment(new OffscreenApplication("app_tests"));

#include <gtest/gtest.h>

#include <QtGlobal>
#include <memory>
#include <string>

#include "platform/widgets/application.h"

namespace cipherdesk::testing {

class OffscreenApplication final : public ::testing::Environment {
 public:
  explicit OffscreenApplication(std::string executable) : executable_(std::move(executable)) {}

  void SetUp() override {
    // The platform is chosen before Qt starts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    application_ = std::make_unique<TApplication>(argc_, argv_);
  }
  void TearDown() override { application_.reset(); }

 private:
  std::string executable_;
  char* argv_[2] = {executable_.data(), nullptr};
  int argc_ = 1;
  std::unique_ptr<TApplication> application_;
};

}  // namespace cipherdesk::testing
