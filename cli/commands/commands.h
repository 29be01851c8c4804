#pragma once
// The commands of cipherdesk-cli, one file each: the options they share, the
// makers AllCommands() lists them by, and their runs as functions, so that
// tests can run a command with a terminal of their own.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/support/compat_option.h"
#include "cli/support/password_source.h"
#include "cli/support/terminal.h"
#include "platform/kernel/atomic_file.h"

namespace cipherdesk::cli {

struct CommandOptions {
  SecretSource password;
  CompatChoice compat;
  std::optional<std::string> recipient;  // encrypt -r: the public key file to wrap for
  bool force = false;                    // replace an existing destination; binary plaintext to a terminal
  bool quiet = false;                    // nothing on success
  std::size_t wrap = 0;                  // encrypt-text: characters a line of hex text, 0 for one line
  Terminal* terminal = nullptr;          // where -p asks; null: the controlling terminal
  // Set by a run over many files (file_batch.h), which reads the password
  // once, applies --compat, warns and draws one progress line for all of
  // them: each file's command then does none of that itself.
  const LoadedPassword* batchPassword = nullptr;
  // Set by such a run for a file its folder walk found: the source must
  // still be that file when it is opened.
  std::optional<kernel::FileIdentity> sourceIdentity;
};

// Where -p asks: the options' terminal, or the controlling one.
[[nodiscard]] inline Terminal& TerminalOf(const CommandOptions& options) {
  return options.terminal != nullptr ? *options.terminal : ControllingTerminal();
}

[[nodiscard]] std::unique_ptr<Command> MakeInitCommand();
[[nodiscard]] std::unique_ptr<Command> MakeEncryptCommand();
[[nodiscard]] std::unique_ptr<Command> MakeDecryptCommand();
[[nodiscard]] std::unique_ptr<Command> MakeEncryptTextCommand();
[[nodiscard]] std::unique_ptr<Command> MakeDecryptTextCommand();
[[nodiscard]] std::unique_ptr<Command> MakeKeyShowCommand();
[[nodiscard]] std::unique_ptr<Command> MakeKeyExportCommand();
[[nodiscard]] std::unique_ptr<Command> MakeKeyImportCommand();
[[nodiscard]] std::unique_ptr<Command> MakeInspectCommand();
[[nodiscard]] std::unique_ptr<Command> MakeRecryptCommand();
[[nodiscard]] std::unique_ptr<Command> MakeEncryptFilesCommand();
[[nodiscard]] std::unique_ptr<Command> MakeDecryptFilesCommand();

[[nodiscard]] int RunInit(const CommandOptions& options);
[[nodiscard]] int RunFileEncrypt(const std::string& source, const std::string& destination,
                                 const CommandOptions& options);
[[nodiscard]] int RunFileDecrypt(const std::string& source, const std::string& destination,
                                 const CommandOptions& options);
[[nodiscard]] int RunTextEncrypt(const CommandOptions& options);
[[nodiscard]] int RunTextDecrypt(const CommandOptions& options);
[[nodiscard]] int RunKeyExport(const std::string& out, const SecretSource& passphrase, Terminal& terminal);
[[nodiscard]] int RunKeyExportPublic(const std::string& out);
// `file`: a public key file to describe instead of the container.
[[nodiscard]] int RunKeyShow(const std::optional<std::string>& file);
[[nodiscard]] int RunKeyImport(const std::string& file, const SecretSource& passphrase, Terminal& terminal);
// 0 when every file could be read, 1 otherwise.
[[nodiscard]] int RunInspect(const std::vector<std::string>& files);
// 0 when every file was recrypted or needed nothing, 1 if any failed.
[[nodiscard]] int RunRecrypt(const std::vector<std::string>& files, const CommandOptions& options);

}  // namespace cipherdesk::cli
