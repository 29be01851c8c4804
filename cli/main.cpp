// cipherdesk-cli: the program's procedures on the command line.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cli/command_names.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/key_subcommands.h"
#include "cli/language.h"
#include "cli/parse_error.h"
#include "platform/kernel/file_name_code_page.h"
#include "platform/kernel/interrupt_cleanup.h"
#include "platform/kernel/process_privacy.h"
#include "platform/toolkit/standard_streams.h"

namespace {

using namespace cipherdesk::cli;

// What the parsed command line asks for; each command sets it.
using Action = std::function<int()>;

constexpr const char* kPasswordFormNote =
    "\nA password selects the password form. The format stores no salt, so every file encrypted under\n"
    "one password shares one keystream: two such files taken together give away each other's\n"
    "plaintext. Without a password, a new random key, wrapped for your key container, travels with\n"
    "the data and there is no such weakness.\n";

constexpr const char* kWrongPasswordNote =
    "\nA wrong password cannot be detected: the password form carries no check, so the output is\n"
    "simply wrong (and the exit status 0). The data carries no integrity check either.\n";

constexpr const char* kPipeNote =
    "\nWith '-' for DST the output goes to standard output; a run that fails still exits non-zero, but\n"
    "a pipe may already have received part of the data.\n";

constexpr const char* kExitStatus =
    "\nExit status: 0 success; 1 failure (reported on standard error); 2 usage error (unknown command\n"
    "or option, no terminal for -p, an empty password).\n";

void AddPasswordOptions(CLI::App& command, PasswordChoice& choice, bool allowStdin) {
  CLI::Option* ask = command.add_flag("-p,--password", choice.ask,
                                      "Ask for the password on the terminal (twice when encrypting)");
  CLI::Option* file = command
                          .add_option_function<std::string>(
                              "--password-file", [&choice](const std::string& path) { choice.file = path; },
                              "Use the first line of FILE as the password")
                          ->type_name("FILE");
  ask->excludes(file);
  if (allowStdin) {
    CLI::Option* fromStdin =
        command.add_flag("--password-stdin", choice.fromStdin, "Read the password from the first line of standard input");
    fromStdin->excludes(ask)->excludes(file);
  }
}

void AddQuiet(CLI::App& command, CommandOptions& options) {
  command.add_flag("-q,--quiet", options.quiet, "Print nothing on success; errors still show");
}

CLI::App* AddInit(CLI::App& app, CommandOptions& options, Action& action) {
  CLI::App* init = app.add_subcommand("init", "Create your key container and its two key pairs where missing");
  AddQuiet(*init, options);
  init->footer(std::string("\nExample:\n  cipherdesk-cli init\n") + kExitStatus);
  init->callback([&] { action = [&] { return RunInit(options); }; });
  return init;
}

void AddFileCommands(CLI::App& app, std::string& source, std::string& destination, CommandOptions& options,
                     Action& action) {
  CLI::App* encrypt = app.add_subcommand("encrypt", "Encrypt the file SRC into DST");
  encrypt->add_option("SRC", source, "The file to encrypt ('-': standard input)")->required();
  encrypt->add_option("DST", destination, "The encrypted file to write ('-': standard output, never a terminal)")
      ->required();
  AddPasswordOptions(*encrypt, options.password, true);
  encrypt->add_flag("-f,--force", options.force, "Replace DST if it exists");
  AddQuiet(*encrypt, options);
  encrypt->footer(std::string("\nExamples:\n"
                              "  cipherdesk-cli encrypt report.pdf report.pdf.enc    # only your key container decrypts it\n"
                              "  cipherdesk-cli encrypt -p notes.txt notes.enc       # asks for a password\n"
                              "  tar c photos | cipherdesk-cli encrypt - photos.tar.enc\n") +
                  kPasswordFormNote + kPipeNote + kExitStatus);
  encrypt->callback([&] { action = [&] { return RunFileEncrypt(source, destination, options); }; });

  CLI::App* decrypt = app.add_subcommand("decrypt", "Decrypt the file SRC into DST");
  decrypt->add_option("SRC", source, "The encrypted file ('-': standard input)")->required();
  decrypt->add_option("DST", destination, "The file to write the plaintext to ('-': standard output)")->required();
  AddPasswordOptions(*decrypt, options.password, true);
  decrypt->add_flag("-f,--force", options.force,
                    "Replace DST if it exists; write plaintext to standard output even when it is a terminal");
  AddQuiet(*decrypt, options);
  decrypt->footer(std::string("\nExamples:\n"
                              "  cipherdesk-cli decrypt report.pdf.enc report.pdf\n"
                              "  cipherdesk-cli decrypt -p notes.enc notes.txt\n"
                              "  cipherdesk-cli decrypt photos.tar.enc - | tar x\n") +
                  kWrongPasswordNote + kPipeNote + kExitStatus);
  decrypt->callback([&] { action = [&] { return RunFileDecrypt(source, destination, options); }; });
}

void AddTextCommands(CLI::App& app, CommandOptions& options, Action& action) {
  CLI::App* encryptText = app.add_subcommand(
      "encrypt-text", "Encrypt the text on standard input; print its hex text on standard output");
  AddPasswordOptions(*encryptText, options.password, false);
  AddQuiet(*encryptText, options);
  encryptText->footer(std::string("\nStandard input holds the text (at most 16 MiB, UTF-8, in code page 950's "
                                  "characters).\n\nExamples:\n"
                                  "  printf 'hello' | cipherdesk-cli encrypt-text\n"
                                  "  cipherdesk-cli encrypt-text -p < message.txt > message.hex\n") +
                      kPasswordFormNote + kExitStatus);
  encryptText->callback([&] { action = [&] { return RunTextEncrypt(options); }; });

  CLI::App* decryptText = app.add_subcommand(
      "decrypt-text", "Decrypt the hex text on standard input; print the text on standard output");
  AddPasswordOptions(*decryptText, options.password, false);
  decryptText->add_flag("-f,--force", options.force, "Print the plaintext on a terminal even when it is binary");
  AddQuiet(*decryptText, options);
  decryptText->footer(std::string("\nStandard input holds the hex text (at most 16 MiB; one trailing newline is "
                                  "ignored).\n\nExamples:\n"
                                  "  cipherdesk-cli decrypt-text < message.hex\n"
                                  "  cipherdesk-cli decrypt-text -p < message.hex\n") +
                      kWrongPasswordNote + kExitStatus);
  decryptText->callback([&] { action = [&] { return RunTextDecrypt(options); }; });
}

std::vector<std::string> CommandNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands({})) names.push_back(command->get_name());
  return names;
}

int RefuseUnknownCommand(const CLI::App& app, const std::string& typed) {
  if (const std::optional<std::string> nearest = NearestName(typed, CommandNames(app))) {
    Tell(Say::kUnknownCommandSuggestion, {typed, *nearest});
  } else {
    Tell(Say::kUnknownCommand, {typed});
  }
  return kExitUsage;
}

void AddHelp(CLI::App& app, std::string& topic, Action& action) {
  CLI::App* help = app.add_subcommand("help", "Show the help of cipherdesk-cli or of one COMMAND");
  help->add_option("COMMAND", topic, "The command to explain");
  help->callback([&] {
    action = [&]() -> int {
      if (topic.empty()) {
        // Not app.help(): it would hand over to the selected subcommand, this one.
        std::fputs(app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal).c_str(), stdout);
        return kExitSuccess;
      }
      for (CLI::App* command : app.get_subcommands({})) {
        if (command->get_name() == topic) {
          std::fputs(command->help(app.get_name()).c_str(), stdout);
          return kExitSuccess;
        }
      }
      return RefuseUnknownCommand(app, topic);
    };
  });
}

int Run(int argc, char** argv) {
  CLI::App app{"Encrypts and decrypts files and texts with RC4, under a random key wrapped for your key "
               "container or under a password."};
  app.name("cipherdesk-cli");
  app.set_version_flag("-V,--version", "cipherdesk-cli " CIPHERDESK_VERSION);
  app.require_subcommand(1);

  std::string source;
  std::string destination;
  std::string helpTopic;
  CommandOptions options;
  Action action;

  AddInit(app, options, action);
  AddFileCommands(app, source, destination, options, action);
  AddTextCommands(app, options, action);
  AddHelp(app, helpTopic, action);
  const KeySubcommands key(app);
  app.footer(std::string("\nRun 'cipherdesk-cli help COMMAND' for a command's options and examples.\n") +
             kExitStatus);

  if (argc > 1 && argv[1][0] != '-') {
    const std::vector<std::string> names = CommandNames(app);
    if (std::find(names.begin(), names.end(), argv[1]) == names.end()) return RefuseUnknownCommand(app, argv[1]);
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end here too, as successes that print.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
    PrintError(UsageErrorText(ReadParseError(e), RunLanguage()));
    return kExitUsage;
  }
  if (key.Chosen()) return key.Run();
  return action ? action() : kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything holds a password or plaintext.
  (void)cipherdesk::kernel::KeepMemoryPrivate();
  // Ctrl-C, a kill or a closed terminal leaves no temporary file and no
  // terminal with echo off.
  cipherdesk::kernel::InstallInterruptCleanup();
  // File names on the command line are the file system's own bytes, and "-"
  // names standard input or output.
  cipherdesk::kernel::SetFileNameCodePage(cipherdesk::kernel::FileNameCodePage::kUtf8);
  cipherdesk::toolkit::SetDashNamesStandardStreams(true);
  try {
    return Run(argc, argv);
  } catch (...) {
    PrintCurrentException();
  }
  return kExitFailure;
}
