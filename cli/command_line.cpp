#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/console.h"
#include "cli/language.h"
#include "cli/usage_check.h"

namespace cipherdesk::cli {
namespace {

constexpr const char* kExitStatus =
    "Exit status: 0 success; 1 failure (reported on standard error); 2 usage error (unknown command\n"
    "or option, no terminal for -p, an empty password).\n";

// The groups whose actions are commands of their own ("key show").
struct Group {
  const char* name;
  const char* summary;
};
constexpr Group kGroups[] = {
    {"key", "Show, back up or restore your key pairs"},
};

// The text after a command's options: what comes before the examples, the
// examples with their comments in one column, the notes, the exit codes.
std::string Footer(const CommandHelp& help) {
  if (help.examples.empty() && help.notes.empty() && help.before.empty()) return {};
  std::string footer = "\n";
  if (!help.before.empty()) footer += help.before + "\n\n";
  std::size_t column = 0;
  for (const Example& example : help.examples) {
    if (!example.comment.empty()) column = std::max(column, example.commandLine.size() + 4);
  }
  footer += help.examples.size() == 1 ? "Example:\n" : "Examples:\n";
  for (const Example& example : help.examples) {
    std::string line = "  " + example.commandLine;
    if (!example.comment.empty()) {
      line.resize(2 + column, ' ');
      line += "# " + example.comment;
    }
    footer += line + "\n";
  }
  for (const std::string& note : help.notes) footer += "\n" + note + "\n";
  return footer + "\n" + kExitStatus;
}

int RefuseUsage(const UsageError& error) {
  PrintError(UsageErrorText(error, RunLanguage()));
  return kExitUsage;
}

class CommandLine {
 public:
  CommandLine();

  int Run(int argc, char** argv);

 private:
  CLI::App& ParentOf(const std::string& name, std::string& word);
  void Wire(Command& command);
  void AddHelp();
  int PrintHelp() const;

  CLI::App app_{"Encrypts and decrypts files and texts with RC4, under a random key wrapped for your key "
                "container or under a password."};
  std::vector<std::unique_ptr<Command>> commands_ = AllCommands();
  std::vector<OptionList> options_;
  std::vector<CommandShape> shapes_;
  std::map<std::string, CLI::App*> groups_;
  Command* chosen_ = nullptr;
  bool helpChosen_ = false;
  std::vector<std::string> helpTopic_;
};

CommandLine::CommandLine() {
  app_.name("cipherdesk-cli");
  app_.set_version_flag("-V,--version", "cipherdesk-cli " CIPHERDESK_VERSION);
  app_.require_subcommand(1);
  options_.reserve(commands_.size());
  for (const std::unique_ptr<Command>& command : commands_) Wire(*command);
  AddHelp();
  app_.footer(std::string("\nRun 'cipherdesk-cli help COMMAND' for a command's options and examples.\n\n") +
              kExitStatus);
}

// The parser's node the command hangs from, and the command's last word.
CLI::App& CommandLine::ParentOf(const std::string& name, std::string& word) {
  const std::size_t space = name.find(' ');
  if (space == std::string::npos) {
    word = name;
    return app_;
  }
  const std::string group = name.substr(0, space);
  word = name.substr(space + 1);
  CLI::App*& node = groups_[group];
  if (node == nullptr) {
    const auto known = std::find_if(std::begin(kGroups), std::end(kGroups),
                                    [&group](const Group& g) { return group == g.name; });
    node = app_.add_subcommand(group, known != std::end(kGroups) ? known->summary : "");
    node->require_subcommand(1);
  }
  return *node;
}

void CommandLine::Wire(Command& command) {
  std::string word;
  CLI::App& parent = ParentOf(std::string(command.Name()), word);
  const CommandHelp help = command.Help();
  CLI::App* node = parent.add_subcommand(word, help.summary);
  OptionList& options = options_.emplace_back();
  command.DeclareOptions(options);
  shapes_.push_back({std::string(command.Name()), options.Specs()});
  for (const OptionSpec& spec : options.Specs()) {
    switch (spec.kind) {
      case OptionSpec::Kind::kFlag:
        node->add_flag(spec.names, *spec.flag, spec.help);
        break;
      case OptionSpec::Kind::kValue:
        if (spec.required) {
          node->add_option(spec.names, *spec.text, spec.help)->required()->type_name(spec.typeName);
        } else {
          std::optional<std::string>* target = spec.optional;
          node->add_option_function<std::string>(
                  spec.names, [target](const std::string& value) { *target = value; }, spec.help)
              ->type_name(spec.typeName);
        }
        break;
      case OptionSpec::Kind::kPositional:
        node->add_option(spec.names, *spec.text, spec.help)->required();
        break;
      case OptionSpec::Kind::kPositionals:
        node->add_option(spec.names, *spec.texts, spec.help)->required();
        break;
    }
  }
  for (const OptionSpec& spec : options.Specs()) {
    CLI::Option* option = node->get_option(spec.names.substr(0, spec.names.find(',')));
    for (const std::string& other : spec.excludes) option->excludes(node->get_option(other));
  }
  node->footer(Footer(help));
  node->callback([this, &command] { chosen_ = &command; });
}

void CommandLine::AddHelp() {
  CLI::App* help = app_.add_subcommand("help", "Show the help of cipherdesk-cli or of one COMMAND");
  help->add_option("COMMAND", helpTopic_, "The command to explain ('key export' for an action of 'key')");
  help->callback([this] { helpChosen_ = true; });
}

int CommandLine::PrintHelp() const {
  if (helpTopic_.empty()) {
    // Not app.help(): it would hand over to the selected subcommand, this one.
    std::fputs(app_.get_formatter()->make_help(&app_, app_.get_name(), CLI::AppFormatMode::Normal).c_str(), stdout);
    return kExitSuccess;
  }
  // The topic's words were checked against the commands before parsing.
  const CLI::App* node = &app_;
  std::string prefix;
  for (const std::string& word : helpTopic_) {
    prefix += prefix.empty() ? node->get_name() : " " + node->get_name();
    node = node->get_subcommand(word);
  }
  std::fputs(node->help(prefix).c_str(), stdout);
  return kExitSuccess;
}

int CommandLine::Run(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const std::optional<UsageError> error = CheckUsage(args, shapes_)) return RefuseUsage(*error);
  try {
    app_.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end here too, as successes that print.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app_.exit(e);
    // What the check let through and the parser still refuses: told
    // without the parser's English.
    return RefuseUsage({UsageError::Kind::kUnreadable, {}, {}, chosen_ != nullptr ? std::string(chosen_->Name()) : ""});
  }
  if (helpChosen_) return PrintHelp();
  if (chosen_ == nullptr) return RefuseUsage({UsageError::Kind::kUnreadable, {}, {}, {}});
  if (const std::optional<UsageError> error = chosen_->Contradiction()) return RefuseUsage(*error);
  return chosen_->Run();
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
  CommandLine commandLine;
  return commandLine.Run(argc, argv);
}

}  // namespace cipherdesk::cli
