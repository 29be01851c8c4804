#pragma once
// Runs a program on a new pseudo-terminal, as a user at a terminal would:
// the terminal is its controlling terminal and its standard input, output
// and error, and answers are typed as their prompts show.

#include <functional>
#include <string>
#include <vector>

namespace cipherdesk::testing {

struct TerminalRun {
  int exitCode = -1;  // -1: killed by a signal
  std::string screen;
};

// Runs `argv` (argv[0] a path) with `envp` in `folder` (empty: this one).
// After every read, `answer` is given the whole screen so far and returns
// what to type now (nothing: "").
[[nodiscard]] TerminalRun RunOnPty(const std::vector<std::string>& argv, const std::vector<std::string>& envp,
                                   const std::string& folder,
                                   const std::function<std::string(const std::string& screen)>& answer);

}  // namespace cipherdesk::testing
