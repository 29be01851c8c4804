#pragma once
// The help of cipherdesk-cli, made from the commands' declarations: the
// list of commands, each command's usage, arguments, options, examples,
// notes and exit codes, in the run's language and within 80 columns.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "cli/support/language.h"

namespace cipherdesk::cli {

inline constexpr std::size_t kHelpWidth = 80;

// What the help of one command is made from.
struct HelpEntry {
  std::string name;  // "encrypt", "key show"
  CommandHelp help;
  std::vector<OptionSpec> options;
};

// A group of commands under one first word ("key").
struct HelpGroup {
  std::string name;
  Words summary;
};

// The columns `utf8` takes on a terminal: two for a wide (CJK) character,
// one for any other.
[[nodiscard]] std::size_t DisplayWidth(std::string_view utf8);

// `text` broken into lines of at most `width` columns, the first starting at
// column `first` (its indent already written), the others indented by
// `indent`; each line but the last ends with a line feed. Lines break at
// spaces (a line feed in `text` is one), and between wide characters, where
// Chinese text breaks.
[[nodiscard]] std::string Wrapped(std::string_view text, std::size_t first, std::size_t indent,
                                  std::size_t width = kHelpWidth);

[[nodiscard]] std::string ProgramHelpText(const std::vector<HelpEntry>& commands, const std::vector<HelpGroup>& groups,
                                          Language language);
[[nodiscard]] std::string GroupHelpText(const HelpGroup& group, const std::vector<HelpEntry>& commands,
                                        Language language);
[[nodiscard]] std::string CommandHelpText(const HelpEntry& entry, Language language);

}  // namespace cipherdesk::cli
