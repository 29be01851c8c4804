#pragma once
// Standard input and output as the commands use them: whole, and failures
// said in the run's language.

#include <optional>
#include <string>
#include <string_view>

namespace cipherdesk::cli {

[[nodiscard]] bool StandardOutputIsTerminal();
// All of standard input, at most the text commands' limit; nullopt after
// saying why not.
[[nodiscard]] std::optional<std::string> ReadStandardInput();
// False after saying why.
[[nodiscard]] bool WriteStandardOutput(std::string_view data);

}  // namespace cipherdesk::cli
