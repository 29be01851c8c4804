/*
 * Collects a command's options and arguments as a list of specs, and builds the list of the
 * program's commands. Each adding method fills one spec, with its names, its help and a pointer to
 * the caller's variable, appends it and returns the list, so calls chain in declaration order.
 * Nothing is parsed here and no target is written. Since a spec holds only an address, the
 * variable must stay in place for as long as the spec's pointer is used.
 */
#include "cli/command.h"

#include <utility>

#include "cli/commands/commands.h"

namespace cipherdesk::cli {

OptionList& OptionList::Flag(std::string names, Words help, bool& target) {
  OptionSpec spec;
  spec.kind = OptionSpec::Kind::kFlag;
  spec.names = std::move(names);
  spec.help = std::move(help);
  spec.flag = &target;
  specs_.push_back(std::move(spec));
  return *this;
}

OptionList& OptionList::Value(std::string names, std::string typeName, Words help, std::optional<std::string>& target) {
  OptionSpec spec;
  spec.kind = OptionSpec::Kind::kValue;
  spec.names = std::move(names);
  spec.typeName = std::move(typeName);
  spec.help = std::move(help);
  // An optional target can stay empty, which tells an option not given from one given an empty
  // value.
  spec.optional = &target;
  specs_.push_back(std::move(spec));
  return *this;
}

OptionList& OptionList::RequiredValue(std::string names, std::string typeName, Words help, std::string& target) {
  OptionSpec spec;
  spec.kind = OptionSpec::Kind::kValue;
  spec.names = std::move(names);
  spec.typeName = std::move(typeName);
  spec.help = std::move(help);
  spec.required = true;
  spec.text = &target;
  specs_.push_back(std::move(spec));
  return *this;
}

OptionList& OptionList::Positional(std::string name, Words help, std::string& target) {
  OptionSpec spec;
  spec.kind = OptionSpec::Kind::kPositional;
  spec.names = std::move(name);
  spec.help = std::move(help);
  spec.required = true;
  spec.text = &target;
  specs_.push_back(std::move(spec));
  return *this;
}

OptionList& OptionList::Positionals(std::string name, Words help, std::vector<std::string>& target) {
  OptionSpec spec;
  spec.kind = OptionSpec::Kind::kPositionals;
  spec.names = std::move(name);
  spec.help = std::move(help);
  // One spec stands for the whole run of arguments, so the target is a vector; being required, it
  // is not meant to stay empty.
  spec.required = true;
  spec.texts = &target;
  specs_.push_back(std::move(spec));
  return *this;
}

OptionList& OptionList::OptionalPositional(std::string name, Words help, std::optional<std::string>& target) {
  OptionSpec spec;
  // Same kind as a required positional; what differs is that `optional` is set instead of `text`,
  // and `required` is left at its default.
  spec.kind = OptionSpec::Kind::kPositional;
  spec.names = std::move(name);
  spec.help = std::move(help);
  spec.optional = &target;
  specs_.push_back(std::move(spec));
  return *this;
}

// Applies to the spec added last, so it must directly follow that option's call:
// Flag(a).Excluding(b).Excluding(c) puts both b and c on a. On an empty list it does nothing.
OptionList& OptionList::Excluding(std::string other) {
  if (!specs_.empty()) specs_.back().excludes.push_back(std::move(other));
  return *this;
}

// Makes new command objects on each call and hands their ownership to the caller, in the order
// pushed here.
std::vector<std::unique_ptr<Command>> AllCommands() {
  std::vector<std::unique_ptr<Command>> commands;
  commands.push_back(MakeInitCommand());
  commands.push_back(MakeEncryptCommand());
  commands.push_back(MakeDecryptCommand());
  commands.push_back(MakeEncryptTextCommand());
  commands.push_back(MakeDecryptTextCommand());
  commands.push_back(MakeEncryptFilesCommand());
  commands.push_back(MakeDecryptFilesCommand());
  commands.push_back(MakeKeyShowCommand());
  commands.push_back(MakeKeyExportCommand());
  commands.push_back(MakeKeyImportCommand());
  commands.push_back(MakeInspectCommand());
  commands.push_back(MakeRecryptCommand());
  return commands;
}

}  // namespace cipherdesk::cli
