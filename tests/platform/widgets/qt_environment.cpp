// Every test of this program runs with one application object on Qt's
// offscreen platform. Its executable name is ENCRYPT.EXE, which gives the
// title every box is expected to carry.

#include "tests/support/offscreen_application.h"

namespace {

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new cipherdesk::testing::OffscreenApplication("/opt/demo/ENCRYPT.EXE"));

}  // namespace
