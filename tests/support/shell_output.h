#pragma once
// Running a shell command of a test (the openssl command, mostly).

#include <string>

namespace cipherdesk::testing {

// What `command` prints on its standard output; throws if it fails, so a
// caller may run it for its files alone.
std::string ShellOutput(const std::string& command);

}  // namespace cipherdesk::testing
