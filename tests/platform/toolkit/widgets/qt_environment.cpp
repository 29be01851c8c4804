// Every test of this program runs with one application object on Qt's
// offscreen platform, so no display is needed. Its executable name is
// ENCRYPT.EXE, which gives the title every box is expected to carry.

#include <gtest/gtest.h>

#include <QtGlobal>
#include <memory>

#include "platform/toolkit/widgets/application.h"

namespace {

class QtEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    application_ = std::make_unique<TApplication>(argc_, argv_);
  }
  void TearDown() override { application_.reset(); }

 private:
  char exe_[32] = "/opt/demo/ENCRYPT.EXE";
  char* argv_[2] = {exe_, nullptr};
  int argc_ = 1;
  std::unique_ptr<TApplication> application_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
