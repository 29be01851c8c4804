/*
 * Turns the program's arguments into one command run and an exit status. Construction wires each
 * command's declarations into the CLI11 parser and copies them into the tables that the usage
 * check and the help read, so all three work from the same specs. A run then passes a fixed order
 * of gates: help or version, the usage check, the parser, the command's own contradiction check,
 * and only then the command. Parsing writes straight into the commands' members and records what
 * was chosen for the steps after it.
 */
#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/support/catalog.h"
#include "cli/support/console.h"
#include "cli/support/help_text.h"
#include "cli/support/key_notes.h"
#include "cli/support/language.h"
#include "cli/support/standard_io.h"
#include "cli/usage_check.h"

namespace cipherdesk::cli {
namespace {

// The groups whose actions are commands of their own ("key show").
struct Group {
  const char* name;
  CatalogId summary;
};
// A new group needs a row here: ParentOf makes its parser node from the command names alone, but
// PrintHelp recognises a group only through this table.
constexpr Group kGroups[] = {
    {"key", CatalogId::kHelpKeySummary},
};

bool AsksForHelp(const std::string& arg) { return arg == "-h" || arg == "--help"; }

int RefuseUsage(const UsageError& error) {
  PrintError(UsageErrorText(error, RunLanguage()));
  return kExitUsage;
}

// Must stay where it was built: the parser's callbacks hold `this` and references to the commands,
// and its options write through pointers into the commands' members.
class CommandLine {
 public:
  CommandLine();

  int Run(int argc, char** argv);

 private:
  CLI::App& ParentOf(const std::string& name, std::string& word);
  void Wire(Command& command);
  void AddHelp();
  // The help of the command the words name, or of the program.
  int PrintHelp(const std::vector<std::string>& words) const;
  // --help anywhere, or --version first: printed before anything is
  // checked, as the parser would; nullopt otherwise.
  std::optional<int> HelpOrVersion(const std::vector<std::string>& args) const;

  CLI::App app_;
  std::vector<std::unique_ptr<Command>> commands_ = AllCommands();
  std::vector<OptionList> options_;
  std::vector<CommandShape> shapes_;
  std::vector<HelpEntry> entries_;
  std::vector<HelpGroup> helpGroups_;
  std::map<std::string, CLI::App*> groups_;
  Command* chosen_ = nullptr;
  bool helpChosen_ = false;
  std::vector<std::string> helpTopic_;
};

CommandLine::CommandLine() {
  app_.name("cipherdesk-cli");
  // Help and version are printed from the declarations, in the run's
  // language, before the parser reads anything.
  app_.set_help_flag();
  app_.require_subcommand(1);
  for (const Group& group : kGroups) helpGroups_.push_back({group.name, group.summary});
  options_.reserve(commands_.size());
  for (const std::unique_ptr<Command>& command : commands_) Wire(*command);
  AddHelp();
}

// The parser's node the command hangs from, and the command's last word.
CLI::App& CommandLine::ParentOf(const std::string& name, std::string& word) {
  // "key show" gives group "key" and word "show"; "init" has no space and hangs from the program
  // itself.
  const std::size_t space = name.find(' ');
  if (space == std::string::npos) {
    word = name;
    return app_;
  }
  const std::string group = name.substr(0, space);
  word = name.substr(space + 1);
  // The map entry starts as null for a new group and is filled through this reference, so a second
  // action of `key` reuses the node instead of adding the subcommand twice.
  CLI::App*& node = groups_[group];
  if (node == nullptr) {
    node = app_.add_subcommand(group);
    node->set_help_flag();
    node->require_subcommand(1);
  }
  return *node;
}

void CommandLine::Wire(Command& command) {
  std::string word;
  CLI::App& parent = ParentOf(std::string(command.Name()), word);
  const CommandHelp help = command.Help();
  CLI::App* node = parent.add_subcommand(word);
  node->set_help_flag();
  OptionList& options = options_.emplace_back();
  command.DeclareOptions(options);
  shapes_.push_back({std::string(command.Name()), options.Specs()});
  entries_.push_back({std::string(command.Name()), help, options.Specs()});
  for (const OptionSpec& spec : options.Specs()) {
    switch (spec.kind) {
      case OptionSpec::Kind::kFlag:
        node->add_flag(spec.names, *spec.flag);
        break;
      case OptionSpec::Kind::kValue:
      case OptionSpec::Kind::kPositional:
        // `required` decides which target must be set: `text` when true, `optional` when false.
        if (spec.required) {
          node->add_option(spec.names, *spec.text)->required();
        } else {
          // The lambda keeps its own copy of this pointer. The optional stays empty when the
          // option is absent, so the command can tell that from a given value.
          std::optional<std::string>* target = spec.optional;
          node->add_option_function<std::string>(spec.names, [target](const std::string& value) { *target = value; });
        }
        break;
      case OptionSpec::Kind::kPositionals:
        node->add_option(spec.names, *spec.texts)->required();
        break;
    }
  }
  // A second pass, because an exclusion may name an option declared later, and get_option throws
  // for a name not yet added. The first name finds the option: "-f,--force" is looked up as "-f".
  for (const OptionSpec& spec : options.Specs()) {
    CLI::Option* option = node->get_option(spec.names.substr(0, spec.names.find(',')));
    for (const std::string& other : spec.excludes) option->excludes(node->get_option(other));
  }
  // Only notes the choice; running here would start the command inside the parse, before its
  // contradictions are checked.
  node->callback([this, &command] { chosen_ = &command; });
}

void CommandLine::AddHelp() {
  CLI::App* help = app_.add_subcommand("help");
  help->set_help_flag();
  help->add_option("COMMAND", helpTopic_);
  help->callback([this] { helpChosen_ = true; });
}

int CommandLine::PrintHelp(const std::vector<std::string>& words) const {
  const Language language = RunLanguage();
  std::string text;
  const auto entry = [this](const std::string& name) -> const HelpEntry* {
    for (const HelpEntry& e : entries_) {
      if (e.name == name) return &e;
    }
    return nullptr;
  };
  const auto group = std::find_if(helpGroups_.begin(), helpGroups_.end(),
                                  [&words](const HelpGroup& g) { return !words.empty() && g.name == words[0]; });
  // For "key show" no entry is called "key", so the group is tried, then the entry "key show". An
  // unknown action falls back to the group's help, an unknown first word to the program's.
  if (words.empty()) {
    text = ProgramHelpText(entries_, helpGroups_, language);
  } else if (const HelpEntry* single = entry(words[0])) {
    text = CommandHelpText(*single, language);
  } else if (group != helpGroups_.end()) {
    const HelpEntry* action = words.size() > 1 ? entry(words[0] + " " + words[1]) : nullptr;
    text = action != nullptr ? CommandHelpText(*action, language) : GroupHelpText(*group, entries_, language);
  } else {
    text = ProgramHelpText(entries_, helpGroups_, language);
  }
  if (!WriteStandardOutput(text)) return kExitFailure;
  return kExitSuccess;
}

std::optional<int> CommandLine::HelpOrVersion(const std::vector<std::string>& args) const {
  if (!args.empty() && (args[0] == "-V" || args[0] == "--version")) {
    if (!WriteStandardOutput("cipherdesk-cli " CIPHERDESK_VERSION "\n")) return kExitFailure;
    return kExitSuccess;
  }
  // Arguments after "--" are operands, so a file named -h there does not ask for help.
  const auto end = std::find(args.begin(), args.end(), "--");
  if (std::none_of(args.begin(), end, AsksForHelp)) return std::nullopt;
  // The command is named by the words before the first option.
  std::vector<std::string> words;
  // Two words cover a group and its action: `key show --help` gives {key, show}. `encrypt a.txt
  // --help` gives {encrypt, a.txt}, where the first word alone finds the entry.
  for (const std::string& arg : args) {
    if (arg.starts_with("-") || words.size() == 2) break;
    words.push_back(arg);
  }
  if (!words.empty() && words[0] == "help") words.erase(words.begin());
  return PrintHelp(words);
}

int CommandLine::Run(int argc, char** argv) {
  // Skips the program name, so argc must be at least 1.
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const std::optional<int> shown = HelpOrVersion(args)) return *shown;
  if (const std::optional<UsageError> error = CheckUsage(args, shapes_)) return RefuseUsage(*error);
  try {
    app_.parse(argc, argv);
  } catch (const CLI::ParseError&) {
    // What the check let through and the parser still refuses: told
    // without the parser's English.
    return RefuseUsage({UsageError::Kind::kUnreadable, {}, {}, chosen_ != nullptr ? std::string(chosen_->Name()) : ""});
  }
  if (helpChosen_) return PrintHelp(helpTopic_);
  if (chosen_ == nullptr) return RefuseUsage({UsageError::Kind::kUnreadable, {}, {}, {}});
  if (const std::optional<UsageError> error = chosen_->Contradiction()) return RefuseUsage(*error);
  const int status = chosen_->Run();
  // After the command's own lines: whatever it made that is not yet safe on
  // the disk.
  WarnOfUnsynced();
  return status;
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
  CommandLine commandLine;
  return commandLine.Run(argc, argv);
}

}  // namespace cipherdesk::cli
