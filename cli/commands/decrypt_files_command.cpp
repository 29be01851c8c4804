// `cipherdesk-cli decrypt-files [-r] PATH...`: each X.EnCrypt back into X
// next to it (file_batch.h tells the run).

#include "cli/command.h"
#include "cli/commands/commands.h"
#include "cli/support/catalog.h"
#include "cli/support/file_batch.h"

namespace cipherdesk::cli {
namespace {

// Passes the given paths to the batch run that decrypts them, using the same option declarations
// and contradiction check as encrypt-files. The paths and the batch's own choices sit in
// arguments_, the options shared with other commands in options_.
class DecryptFilesCommand final : public Command {
 public:
  std::string_view Name() const override { return "decrypt-files"; }

  CommandHelp Help() const override {
    return {CatalogId::kHelpDecryptFilesSummary,
            {},
            {{"cipherdesk-cli decrypt-files report.pdf.EnCrypt", {}},
             {"cipherdesk-cli decrypt-files -r ~/Documents", CatalogId::kHelpCommentEveryEnCrypt}},
            {CatalogId::kHelpFileBatchNote, CatalogId::kHelpWrongPasswordNote}};
  }

  // The last argument is what sets this declaration apart from the one in encrypt-files, which
  // passes true.
  void DeclareOptions(OptionList& options) override { DeclareFileBatchOptions(options, arguments_, options_, false); }

  std::optional<UsageError> Contradiction() const override { return BatchContradiction(arguments_.choice, Name()); }

  int Run() override { return RunDecryptFiles(arguments_.paths, arguments_.choice, options_); }

 private:
  BatchArguments arguments_;
  CommandOptions options_;
};

}  // namespace

std::unique_ptr<Command> MakeDecryptFilesCommand() { return std::make_unique<DecryptFilesCommand>(); }

}  // namespace cipherdesk::cli
