#pragma once
// The window with the user's key pairs already in place (no key generation,
// no setup messages), and the places where the commands leave their files.

#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/app_fixture.h"
#include "tests/support/key_container.h"

namespace cipherdesk::testing {

// Memo1 as the program starts: four lines, each ending in CR LF.
inline const std::string kInitialMemo1 = "AAAAAA\r\nBBBBBB\r\n11111111\r\n99999999\r\n";

class CommandTest : public MainWindowTest {
 protected:
  CommandTest();

  // "c:\" on this system.
  [[nodiscard]] std::filesystem::path DriveC() const { return home_.DataHome() / "cipherdesk" / "drive_c"; }
  // The exchange key planted for this user, for the openssl reference.
  [[nodiscard]] static std::filesystem::path ExchangePem();

  // Every box shown so far, as (kind, text); the caption is checked apart.
  [[nodiscard]] std::vector<std::string> MessageTexts() const;
  [[nodiscard]] std::vector<std::string> ErrorTexts() const;
  // True when every box so far had the application title as caption.
  [[nodiscard]] bool AllCaptionsAreTheTitle() const;
};

}  // namespace cipherdesk::testing
