// The entry of every test program. Before any test runs it points HOME and
// XDG_DATA_HOME into the build tree, so that no test, whichever way it is
// started, can reach the real home or key store; the fixtures then give each
// test a fresh folder of its own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
  const std::filesystem::path home = CIPHERDESK_TEST_HOME;
  std::filesystem::create_directories(home / ".local" / "share");
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / ".local" / "share").c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
