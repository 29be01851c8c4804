#pragma once
// The command line checked against the commands' declarations before the
// parser reads it, so that every mistake is told in the run's language,
// with a suggestion where a name was mistyped and the command's own help
// to turn to, and nothing runs.

#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/support/catalog.h"

namespace cipherdesk::cli {

// What the checker knows of one command.
struct CommandShape {
  std::string name;  // "encrypt", "key export"
  std::vector<OptionSpec> options;
};

// The first mistake in `args` (the arguments after the program's name), or
// nullopt when the parser may read them. A command line that asks for help
// or the version anywhere is not checked further. Unknown commands are told
// by the command line itself (UnknownCommand), not here.
[[nodiscard]] std::optional<UsageError> CheckUsage(const std::vector<std::string>& args,
                                                   const std::vector<CommandShape>& commands);

}  // namespace cipherdesk::cli
