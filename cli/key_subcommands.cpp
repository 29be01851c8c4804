/*
 * Declares the `key` command with its show, export and import subcommands on a CLI11 parser and
 * runs the one chosen. The constructor ties the options to this object's members, parsing fills
 * them, and Run() passes them on, so it has to come after a parse in which Chosen() is true.
 */
#include "cli/key_subcommands.h"

namespace cipherdesk::cli {
namespace {

// The parser keeps references to `choice`, which therefore has to outlive the parse.
void AddPassphraseChoice(CLI::App& command, PassphraseChoice& choice) {
  CLI::Option* file = command.add_option_function<std::string>(
      "--passphrase-file", [&choice](const std::string& path) { choice.file = path; },
      "Use the first line of FILE as the backup's passphrase (default: ask on the terminal)");
  file->type_name("FILE");
  command.add_flag("--passphrase-stdin", choice.fromStdin,
                   "Read the backup's passphrase from the first line of standard input")
      ->excludes(file);
}

}  // namespace

// Options point into out_, file_ and passphrase_, so the object must stay at its address until
// parsing is over. Export and import can share passphrase_ because exactly one subcommand is
// accepted.
KeySubcommands::KeySubcommands(CLI::App& app) {
  key_ = app.add_subcommand("key", "Show, back up or restore your key pairs");
  key_->require_subcommand(1);
  show_ = key_->add_subcommand("show", "Print your key container's name, folder and both pairs' fingerprints");
  export_ = key_->add_subcommand(
      "export", "Write both key pairs, encrypted under a passphrase, to a new file (never replaced)");
  export_->add_option("--out", out_, "The backup file to create")->required()->type_name("FILE");
  AddPassphraseChoice(*export_, passphrase_);
  import_ = key_->add_subcommand(
      "import", "Restore both key pairs from a backup into your key container (a stored pair is never replaced)");
  import_->add_option("FILE", file_, "The backup made by `key export`")->required();
  AddPassphraseChoice(*import_, passphrase_);
}

int KeySubcommands::Run() const {
  if (show_->parsed()) return RunKeyShow();
  if (export_->parsed()) return RunKeyExport(out_, passphrase_, ControllingTerminal());
  // Neither show nor export was parsed, which leaves import.
  return RunKeyImport(file_, passphrase_, ControllingTerminal());
}

}  // namespace cipherdesk::cli
