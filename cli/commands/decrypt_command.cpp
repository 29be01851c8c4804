// `cipherdesk-cli decrypt SRC DST`: a file back into its plaintext.

#include "cli/command.h"
#include "cli/commands/commands.h"
#include "cli/support/catalog.h"
#include "cli/support/file_procedure.h"
#include "cli/support/output_policy.h"
#include "cli/support/run_guard.h"
#include "cli/support/shared_options.h"

namespace cipherdesk::cli {
namespace {

// Takes SRC and DST from the command line and hands them, with the shared options, to the file
// procedure in its decrypt direction. DeclareOptions() binds the members as targets,
// Contradiction() looks at the filled values and Run() passes them on, so the three depend on that
// order.
class DecryptCommand final : public Command {
 public:
  std::string_view Name() const override { return "decrypt"; }

  CommandHelp Help() const override {
    return {CatalogId::kHelpDecryptSummary,
            {},
            {{"cipherdesk-cli decrypt report.pdf.enc report.pdf", {}},
             {"cipherdesk-cli decrypt -p notes.enc notes.txt", {}},
             {"cipherdesk-cli decrypt photos.tar.enc - | tar x", {}}},
            {CatalogId::kHelpWrongPasswordNote, CatalogId::kHelpPipeNote}};
  }

  void DeclareOptions(OptionList& options) override {
    options.Positional("SRC", CatalogId::kHelpDecryptSource, source_);
    options.Positional("DST", CatalogId::kHelpDecryptDestination, destination_);
    DeclareCompat(options, options_.compat);
    DeclarePasswordOptions(options, options_.password, true, false);
    options.Flag("-f,--force", CatalogId::kHelpDecryptForce, options_.force);
    DeclareQuiet(options, options_.quiet);
  }

  // Refuses `decrypt --password-stdin - DST`, since one standard input cannot give both the
  // password and the data. DST is not looked at: a `-` there means standard output.
  std::optional<UsageError> Contradiction() const override {
    if (options_.password.fromStdin && IsStandardStream(source_)) {
      return UsageError{UsageError::Kind::kStandardInputTwice, {"--password-stdin"}, {}, std::string(Name())};
    }
    return std::nullopt;
  }

  int Run() override { return RunFileDecrypt(source_, destination_, options_); }

 private:
  std::string source_;
  std::string destination_;
  CommandOptions options_;
};

}  // namespace

std::unique_ptr<Command> MakeDecryptCommand() { return std::make_unique<DecryptCommand>(); }

// Contradiction() is not consulted on this path, so a caller that fills CommandOptions itself must
// not name standard input for both the password and the source.
int RunFileDecrypt(const std::string& source, const std::string& destination, const CommandOptions& options) {
  return Guarded([&] { return RunFileProcedure(FileDirection::kDecrypt, source, destination, options); }, options);
}

}  // namespace cipherdesk::cli
