// The bash completion offers each command exactly the options the command
// declares: the program's declarations are the reference, so neither can
// drift from the other.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "tests/support/shell_output.h"

namespace cipherdesk::testing {
namespace {

// What the completion offers after `words` and a "--" being typed.
std::string OfferedAfter(const std::string& words) {
  const std::string script = "source '" CIPHERDESK_SOURCE_DIR
                             "/packaging/cipherdesk-cli.bash-completion'; "
                             "COMP_WORDS=(cipherdesk-cli " +
                             words +
                             " --); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                             "_cipherdesk_cli; echo \"${COMPREPLY[*]}\"";
  return ShellOutput("bash -c '" + [&] {
    std::string quoted;
    for (const char c : script) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted;
  }() + "'");
}

TEST(CompletionTest, OffersEachCommandTheOptionsItDeclares) {
  const std::vector<std::unique_ptr<cli::Command>> commands = cli::AllCommands();
  ASSERT_FALSE(commands.empty());
  for (const std::unique_ptr<cli::Command>& command : commands) {
    cli::OptionList options;
    command->DeclareOptions(options);
    std::string expected;
    for (const cli::OptionSpec& spec : options.Specs()) {
      if (spec.kind == cli::OptionSpec::Kind::kPositional || spec.kind == cli::OptionSpec::Kind::kPositionals) continue;
      expected += spec.names.substr(spec.names.rfind(',') + 1) + " ";
    }
    expected += "--help\n";
    EXPECT_EQ(OfferedAfter(std::string(command->Name())), expected) << command->Name();
  }
}

}  // namespace
}  // namespace cipherdesk::testing
