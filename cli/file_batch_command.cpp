#include "cli/file_batch_command.h"

namespace cipherdesk::cli {
namespace {

constexpr const char* kBatchNotes =
    "\nEach file F is written to F.EnCrypt next to it, each X.EnCrypt back to X (another file named on\n"
    "the command line to F.DeCrypt). With -r folders are walked: links are not followed, temporary\n"
    "files are left alone, and only the files the command is for are taken. An existing output is\n"
    "skipped unless -f. Every file's outcome is said on its own line, the run goes on past a failed\n"
    "file and a summary ends it. A password is asked once for the whole run.\n"
    "\nExit status: 0 every file done or skipped; 1 a file failed (each reported on standard error);\n"
    "2 usage error.\n";

CLI::App* AddOne(CLI::App& app, const char* name, const char* summary, const char* example, BatchArguments& arguments,
                 CommandOptions& options, const std::function<void(CLI::App&)>& addSharedOptions) {
  CLI::App* command = app.add_subcommand(name, summary);
  command->add_option("PATH", arguments.paths, "Files, and with -r folders, to work on")->required();
  command->add_flag("-r,--recursive", arguments.choice.recursive, "Go through the folders given, and theirs");
  command->add_flag("-f,--force", options.force, "Replace outputs that exist");
  command->add_flag("--dry-run", arguments.choice.dryRun, "List what would be written, and write nothing");
  addSharedOptions(*command);
  command->footer(std::string("\nExamples:\n") + example + kBatchNotes);
  return command;
}

}  // namespace

void AddFileBatchCommands(CLI::App& app, BatchArguments& arguments, CommandOptions& options,
                          std::function<int()>& action, const std::function<void(CLI::App&)>& addSharedOptions) {
  CLI::App* encrypt = AddOne(app, "encrypt-files", "Encrypt each file into FILE.EnCrypt next to it",
                             "  cipherdesk-cli encrypt-files report.pdf photo.jpg\n"
                             "  cipherdesk-cli encrypt-files -r --dry-run ~/Documents\n",
                             arguments, options, addSharedOptions);
  encrypt->callback([&] { action = [&] { return RunEncryptFiles(arguments.paths, arguments.choice, options); }; });
  CLI::App* decrypt = AddOne(app, "decrypt-files", "Decrypt each X.EnCrypt into X next to it",
                             "  cipherdesk-cli decrypt-files report.pdf.EnCrypt\n"
                             "  cipherdesk-cli decrypt-files -r ~/Documents\n",
                             arguments, options, addSharedOptions);
  decrypt->callback([&] { action = [&] { return RunDecryptFiles(arguments.paths, arguments.choice, options); }; });
}

}  // namespace cipherdesk::cli
