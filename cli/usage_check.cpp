/*
 * Checks a command line against the command declarations and yields the first mistake found, or
 * nothing when it may go on to the parser. CheckUsage settles help, version and the command or
 * group action first, then gives the remaining words to an ArgumentCheck for the one command
 * selected. That walks the words left to right, marking which declared options were given, and
 * afterwards looks for excluded pairs and missing required ones. Mistyped names are compared with
 * the names valid at that point, so an error can carry a suggestion.
 */
#include "cli/usage_check.h"

#include <algorithm>
#include <cctype>

#include "cli/command_names.h"

namespace cipherdesk::cli {
namespace {

using Kind = UsageError::Kind;

constexpr const char* kProgram = "cipherdesk-cli";

// Splits the comma-separated names: "-o,--output" gives "-o" and "--output". Even an empty string
// gives one entry, so taking the last name is valid for any spec.
std::vector<std::string> NamesOf(const OptionSpec& spec) {
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = spec.names.find(',', start);
    // Without a further comma the count wraps to a huge number, which substr cuts to the end of
    // the string.
    names.push_back(spec.names.substr(start, comma - start));
    if (comma == std::string::npos) return names;
    start = comma + 1;
  }
}

// The name an option is told by: its long one.
std::string ShownName(const OptionSpec& spec) { return NamesOf(spec).back(); }

bool IsArgument(const OptionSpec& spec) {
  return spec.kind == OptionSpec::Kind::kPositional || spec.kind == OptionSpec::Kind::kPositionals;
}

bool AsksForHelp(const std::string& arg) { return arg == "-h" || arg == "--help"; }
bool AsksForVersion(const std::string& arg) { return arg == "-V" || arg == "--version"; }

// The known option `typed` most likely meant: a long name near it, or a
// short one that differs only in case.
std::optional<std::string> NearestOption(const std::string& typed, const std::vector<std::string>& known) {
  // Two characters are a dash and a letter, too short to measure nearness; "-F" finds "-f" by case
  // alone.
  if (typed.size() == 2) {
    for (const std::string& name : known) {
      // The casts matter: tolower is undefined for a negative char, which a non-ASCII byte can be.
      if (name.size() == 2 &&
          std::tolower(static_cast<unsigned char>(name[1])) == std::tolower(static_cast<unsigned char>(typed[1]))) {
        return name;
      }
    }
    return std::nullopt;
  }
  std::vector<std::string> longNames;
  for (const std::string& name : known) {
    if (name.starts_with("--")) longNames.push_back(name);
  }
  return NearestName(typed, longNames);
}

// The subjects are the typed name and where it was typed, with a third present just when a near
// name was found.
UsageError UnknownOption(const std::string& typed, const std::string& where, const std::vector<std::string>& known,
                         const std::string& command) {
  UsageError error{Kind::kUnknownOption, {typed, where}, {}, command};
  if (const std::optional<std::string> nearest = NearestOption(typed, known)) error.subjects.push_back(*nearest);
  return error;
}

// One command's arguments, after the words that select it.
class ArgumentCheck {
 public:
  // The command's own option names and the two help names are gathered for suggestions; Find does
  // not consult this list. Positionals stay out, since their names are not typed.
  ArgumentCheck(const CommandShape& shape, std::vector<std::string> args)
      : shape_(shape), args_(std::move(args)), given_(shape.options.size(), false) {
    for (const OptionSpec& spec : shape.options) {
      if (IsArgument(spec)) continue;
      for (const std::string& name : NamesOf(spec)) known_.push_back(name);
    }
    known_.push_back("-h");
    known_.push_back("--help");
  }

  // Mistakes in single words are reported in the order typed; conflicts and omissions come up once
  // all words have passed.
  std::optional<UsageError> Run() {
    bool onlyArguments = false;
    for (next_ = 0; next_ < args_.size();) {
      // The index moves on before the word is handled, so TakeValue finds it already at the
      // following word.
      const std::string arg = args_[next_++];
      // A lone "-" is an argument, so it has to be recognised before the dash tests below. After
      // "--" everything is an argument, however many dashes it has.
      if (onlyArguments || arg == "-" || !arg.starts_with("-")) {
        if (std::optional<UsageError> error = Argument(arg)) return error;
      } else if (arg == "--") {
        onlyArguments = true;
      } else if (arg.starts_with("--")) {
        if (std::optional<UsageError> error = LongOption(arg)) return error;
      } else if (std::optional<UsageError> error = ShortOptions(arg)) {
        return error;
      }
    }
    return Completeness();
  }

 private:
  // Gives the index into the declared options, which is also the index into given_. Short and long
  // names of one option lead to the same index.
  std::optional<std::size_t> Find(const std::string& name) const {
    for (std::size_t i = 0; i < shape_.options.size(); ++i) {
      if (IsArgument(shape_.options[i])) continue;
      const std::vector<std::string> names = NamesOf(shape_.options[i]);
      if (std::find(names.begin(), names.end(), name) != names.end()) return i;
    }
    return std::nullopt;
  }

  UsageError Error(Kind kind, std::vector<std::string> subjects) const {
    return {kind, std::move(subjects), {}, shape_.name};
  }

  // Fills the single positionals in declaration order, one word each; a kPositionals entry takes
  // any number and never fills up. With two single positionals, a third word is unexpected.
  std::optional<UsageError> Argument(const std::string& arg) {
    for (std::size_t i = 0; i < shape_.options.size(); ++i) {
      const OptionSpec::Kind kind = shape_.options[i].kind;
      if ((kind == OptionSpec::Kind::kPositional && !given_[i]) || kind == OptionSpec::Kind::kPositionals) {
        given_[i] = true;
        return std::nullopt;
      }
    }
    return Error(Kind::kUnexpectedArgument, {arg});
  }

  // The value of an option given without "=": the next argument, whatever
  // it looks like, as the parser takes it.
  std::optional<UsageError> TakeValue(const OptionSpec& spec) {
    if (next_ < args_.size()) {
      // Skipping the value here keeps Run from reading it as an option: in "--output -x", the "-x"
      // is not looked up.
      ++next_;
      return std::nullopt;
    }
    return Error(Kind::kMissingValue, {ShownName(spec), spec.typeName});
  }

  std::optional<UsageError> LongOption(const std::string& arg) {
    const std::size_t equals = arg.find('=');
    // "--output=a" is looked up as "--output"; with no "=" the count is npos and the whole word is
    // the name.
    const std::string name = arg.substr(0, equals);
    const std::optional<std::size_t> found = Find(name);
    if (!found) return UnknownOption(name, shape_.name, known_, shape_.name);
    given_[*found] = true;
    const OptionSpec& spec = shape_.options[*found];
    if (spec.kind == OptionSpec::Kind::kFlag) {
      if (equals != std::string::npos) return Error(Kind::kFlagWithValue, {name});
      return std::nullopt;
    }
    // An empty value, as in "--output=", counts as given.
    if (equals != std::string::npos) return std::nullopt;
    return TakeValue(spec);
  }

  // "-f", "-fq": flags in a row; an option with a value takes the rest of
  // the argument, or the next one.
  std::optional<UsageError> ShortOptions(const std::string& arg) {
    for (std::size_t at = 1; at < arg.size(); ++at) {
      const std::string name{'-', arg[at]};
      const std::optional<std::size_t> found = Find(name);
      // When the first letter of a longer word is unknown, the whole word is reported: "-force" is
      // probably a long name short of a dash and can be matched with "--force". Later in the row,
      // just the failing letter is named.
      if (!found) return UnknownOption(at == 1 && arg.size() > 2 ? arg : name, shape_.name, known_, shape_.name);
      given_[*found] = true;
      const OptionSpec& spec = shape_.options[*found];
      if (spec.kind == OptionSpec::Kind::kValue) {
        // If "-o" takes a value, "-ofile" ends here with "file" as that value; its letters must
        // not be read as flags.
        if (at + 1 < arg.size()) return std::nullopt;
        return TakeValue(spec);
      }
    }
    return std::nullopt;
  }

  // Conflicts are looked for before omissions. Each ordered pair of given options is tried, so it
  // is enough for one of the two to declare the exclusion.
  std::optional<UsageError> Completeness() const {
    const std::vector<OptionSpec>& options = shape_.options;
    for (std::size_t i = 0; i < options.size(); ++i) {
      if (!given_[i]) continue;
      for (std::size_t j = 0; j < options.size(); ++j) {
        if (!given_[j] || j == i) continue;
        const std::vector<std::string>& excludes = options[i].excludes;
        const std::vector<std::string> names = NamesOf(options[j]);
        const bool excluded = std::any_of(excludes.begin(), excludes.end(), [&names](const std::string& other) {
          return std::find(names.begin(), names.end(), other) != names.end();
        });
        if (excluded) {
          // The pair is named in declaration order whichever side declared it: with i = 2 and j =
          // 0, option 0 comes first.
          return Error(Kind::kExcludes, {ShownName(options[std::min(i, j)]), ShownName(options[std::max(i, j)])});
        }
      }
    }
    for (std::size_t i = 0; i < options.size(); ++i) {
      if (!options[i].required || given_[i]) continue;
      // A positional is shown by its names text as it stands, an option by its long name and value
      // type.
      const std::string shown =
          IsArgument(options[i]) ? options[i].names : ShownName(options[i]) + " " + options[i].typeName;
      return Error(Kind::kMissingArgument, {shown});
    }
    return std::nullopt;
  }

  // Held by reference, so the shape must outlive the check.
  const CommandShape& shape_;
  std::vector<std::string> args_;
  std::vector<std::string> known_;
  // Runs parallel to shape_.options, one mark per declared option.
  std::vector<bool> given_;
  std::size_t next_ = 0;
};

// The first words of the commands: "init", ..., "key".
std::vector<std::string> FirstWords(const std::vector<CommandShape>& commands) {
  std::vector<std::string> words;
  for (const CommandShape& command : commands) {
    // "key show" and "key export" both give "key", which is kept once; a name without a space is
    // taken whole.
    const std::string word = command.name.substr(0, command.name.find(' '));
    if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
  }
  words.push_back("help");
  return words;
}

// The actions of a group: "show", "export", "import" for "key".
std::vector<std::string> ActionsOf(const std::string& group, const std::vector<CommandShape>& commands) {
  std::vector<std::string> actions;
  for (const CommandShape& command : commands) {
    // The space in the prefix keeps a group "key" from matching a command such as "keys".
    if (command.name.starts_with(group + " ")) actions.push_back(command.name.substr(group.size() + 1));
  }
  return actions;
}

UsageError UnknownCommand(const std::string& typed, const std::vector<CommandShape>& commands) {
  UsageError error{Kind::kUnknownCommand, {typed}, {}, {}};
  if (const std::optional<std::string> nearest = NearestName(typed, FirstWords(commands))) {
    error.subjects.push_back(*nearest);
  }
  return error;
}

UsageError UnknownAction(const std::string& typed, const std::string& group, std::vector<std::string> actions) {
  UsageError error{Kind::kUnknownAction, {typed, group}, {}, group};
  // The suggestion is sought before the list is moved into the error's choices.
  if (const std::optional<std::string> nearest = NearestName(typed, actions)) error.subjects.push_back(*nearest);
  error.choices = std::move(actions);
  return error;
}

// The pointer leads into `commands` and is valid as long as that vector is unchanged; null means
// no command has exactly this name.
const CommandShape* Shape(const std::string& name, const std::vector<CommandShape>& commands) {
  for (const CommandShape& command : commands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

// `help [COMMAND [ACTION]]`: the topic must be a command.
std::optional<UsageError> CheckHelpTopic(const std::vector<std::string>& topic,
                                         const std::vector<CommandShape>& commands) {
  if (topic.empty()) return std::nullopt;
  const std::vector<std::string> words = FirstWords(commands);
  if (std::find(words.begin(), words.end(), topic[0]) == words.end()) return UnknownCommand(topic[0], commands);
  const std::vector<std::string> actions = ActionsOf(topic[0], commands);
  // Counts the topic words accounted for; the first one beyond them is unexpected. After "help
  // encrypt" that is any further word, after "help key" the one following the action.
  std::size_t used = 1;
  if (!actions.empty() && topic.size() > 1) {
    if (std::find(actions.begin(), actions.end(), topic[1]) == actions.end()) {
      return UnknownAction(topic[1], topic[0], actions);
    }
    used = 2;
  }
  if (topic.size() > used) return UsageError{Kind::kUnexpectedArgument, {topic[used]}, {}, "help"};
  return std::nullopt;
}

}  // namespace

std::optional<UsageError> CheckUsage(const std::vector<std::string>& args, const std::vector<CommandShape>& commands) {
  // Help wins over every mistake, as the parser has it.
  const auto end = std::find(args.begin(), args.end(), "--");
  if (std::any_of(args.begin(), end, AsksForHelp)) return std::nullopt;
  if (args.empty()) return UsageError{Kind::kMissingCommand, {}, {}, {}};
  const std::string& first = args[0];
  if (first.starts_with("-")) {
    // Version is recognised as the first word alone, unlike help.
    if (AsksForVersion(first)) return std::nullopt;
    return UnknownOption(first, kProgram, {"-h", "--help", "-V", "--version"}, {});
  }
  if (first == "help") return CheckHelpTopic({args.begin() + 1, args.end()}, commands);
  std::size_t words = 1;
  const CommandShape* shape = Shape(first, commands);
  if (shape == nullptr) {
    // No command has this name by itself, so it is either a group, with actions to offer, or
    // unknown.
    std::vector<std::string> actions = ActionsOf(first, commands);
    if (actions.empty()) return UnknownCommand(first, commands);
    if (args.size() < 2) return UsageError{Kind::kMissingAction, {first}, std::move(actions), first};
    if (args[1].starts_with("-")) return UnknownOption(args[1], first, {"-h", "--help"}, first);
    shape = Shape(first + " " + args[1], commands);
    if (shape == nullptr) return UnknownAction(args[1], first, std::move(actions));
    // A group command is selected by two words, and both must be skipped before its arguments
    // begin.
    words = 2;
  }
  return ArgumentCheck(*shape, {args.begin() + static_cast<std::ptrdiff_t>(words), args.end()}).Run();
}

}  // namespace cipherdesk::cli
