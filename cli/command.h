#pragma once
// One command of cipherdesk-cli, declared the one way every command is: the
// words that select it, its options, its help (ending with examples and the
// exit codes) and what it runs. The parser is wired from these declarations
// in one place (command_line.cpp), so no command knows the parser.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/support/catalog.h"

namespace cipherdesk::cli {

// One option or argument of a command, bound to where its value goes.
struct OptionSpec {
  enum class Kind {
    kFlag,         // -q, --force: present or not
    kValue,        // --password-file FILE
    kPositional,   // SRC
    kPositionals,  // FILE...: one or more, the command's last
  };
  Kind kind = Kind::kFlag;
  std::string names;     // "-f,--force", "--out", "SRC"
  std::string typeName;  // kValue: what the value is, "FILE"
  Words help;
  bool required = false;
  bool* flag = nullptr;                            // kFlag
  std::string* text = nullptr;                     // kPositional, or a required kValue
  std::optional<std::string>* optional = nullptr;  // a kValue or kPositional that may be left out
  std::vector<std::string>* texts = nullptr;       // kPositionals
  std::vector<std::string> excludes;               // names of options it cannot go with
};

// The options of one command, in the order the help lists them.
class OptionList {
 public:
  OptionList& Flag(std::string names, Words help, bool& target);
  OptionList& Value(std::string names, std::string typeName, Words help, std::optional<std::string>& target);
  OptionList& RequiredValue(std::string names, std::string typeName, Words help, std::string& target);
  OptionList& Positional(std::string name, Words help, std::string& target);
  OptionList& Positionals(std::string name, Words help, std::vector<std::string>& target);
  OptionList& OptionalPositional(std::string name, Words help, std::optional<std::string>& target);
  // The option declared last cannot be given together with `other`.
  OptionList& Excluding(std::string other);

  [[nodiscard]] const std::vector<OptionSpec>& Specs() const { return specs_; }

 private:
  std::vector<OptionSpec> specs_;
};

struct Example {
  std::string commandLine;  // as typed, "cipherdesk-cli ..." included
  Words comment;            // may be empty
};

// What `cipherdesk-cli help COMMAND` tells besides the options, in the
// catalog's words.
struct CommandHelp {
  Words summary;  // one line, also in the list of commands
  Words before;   // a paragraph before the examples, may be empty
  std::vector<Example> examples;
  std::vector<Words> notes;  // paragraphs after the examples
};

class Command {
 public:
  virtual ~Command() = default;

  // "init", "encrypt", or "key show" for an action of the `key` group.
  [[nodiscard]] virtual std::string_view Name() const = 0;
  [[nodiscard]] virtual CommandHelp Help() const = 0;
  // Binds the options to the command's own members; called once, before
  // the command line is parsed.
  virtual void DeclareOptions(OptionList& options) = 0;
  // Options that each make sense but contradict each other ("-" as SRC and
  // the password on standard input), refused before anything runs.
  [[nodiscard]] virtual std::optional<UsageError> Contradiction() const { return std::nullopt; }
  // Runs with the parsed options; the process's exit status.
  [[nodiscard]] virtual int Run() = 0;
};

// Every command, in the order the help lists them.
[[nodiscard]] std::vector<std::unique_ptr<Command>> AllCommands();

}  // namespace cipherdesk::cli
