#pragma once
// The command line parser, wired from the commands' declarations: parses
// the arguments, runs the chosen command and gives the exit status.

namespace cipherdesk::cli {

[[nodiscard]] int RunCommandLine(int argc, char** argv);

}  // namespace cipherdesk::cli
