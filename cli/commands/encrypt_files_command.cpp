// `cipherdesk-cli encrypt-files [-r] PATH...`: each file into F.EnCrypt next
// to it (file_batch.h tells the run).

#include "cli/command.h"
#include "cli/commands/commands.h"
#include "cli/support/catalog.h"
#include "cli/support/file_batch.h"

namespace cipherdesk::cli {
namespace {

// Passes the given paths to the batch run that encrypts them, sharing its option declarations and
// contradiction check with decrypt-files. The batch's own choices, kept in arguments_, are checked
// before Run() needs them; the options common to other commands travel separately in options_.
class EncryptFilesCommand final : public Command {
 public:
  std::string_view Name() const override { return "encrypt-files"; }

  CommandHelp Help() const override {
    return {CatalogId::kHelpEncryptFilesSummary,
            {},
            {{"cipherdesk-cli encrypt-files report.pdf photo.jpg", {}},
             {"cipherdesk-cli encrypt-files -r --dry-run ~/Documents", CatalogId::kHelpCommentDryRunFolder}},
            {CatalogId::kHelpFileBatchNote, CatalogId::kHelpSharedKeystreamNote}};
  }

  // True here and false in decrypt-files: the two commands otherwise declare their options through
  // the same call.
  void DeclareOptions(OptionList& options) override { DeclareFileBatchOptions(options, arguments_, options_, true); }

  std::optional<UsageError> Contradiction() const override { return BatchContradiction(arguments_.choice, Name()); }

  int Run() override { return RunEncryptFiles(arguments_.paths, arguments_.choice, options_); }

 private:
  BatchArguments arguments_;
  CommandOptions options_;
};

}  // namespace

std::unique_ptr<Command> MakeEncryptFilesCommand() { return std::make_unique<EncryptFilesCommand>(); }

}  // namespace cipherdesk::cli
