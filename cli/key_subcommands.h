#pragma once
// The `key` command and its three subcommands on the command line parser.

#include <CLI/CLI.hpp>

#include <string>

#include "cli/key_commands.h"

namespace cipherdesk::cli {

class KeySubcommands {
 public:
  explicit KeySubcommands(CLI::App& app);

  [[nodiscard]] bool Chosen() const { return key_->parsed(); }
  // The exit status of the chosen subcommand.
  [[nodiscard]] int Run() const;

 private:
  CLI::App* key_ = nullptr;
  CLI::App* show_ = nullptr;
  CLI::App* export_ = nullptr;
  CLI::App* import_ = nullptr;
  std::string out_;
  std::string file_;
  PassphraseChoice passphrase_;
};

}  // namespace cipherdesk::cli
