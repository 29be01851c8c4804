// `cipherdesk-cli decrypt-files [-r] PATH...`: each X.EnCrypt back into X
// next to it (file_batch.h tells the run).

#include "cli/command_steps.h"
#include "cli/file_batch.h"
#include "cli/password_notes.h"

namespace cipherdesk::cli {
namespace {

class DecryptFilesCommand final : public Command {
 public:
  std::string_view Name() const override { return "decrypt-files"; }

  CommandHelp Help() const override {
    return {"Decrypt each X.EnCrypt into X next to it",
            "",
            {{"cipherdesk-cli decrypt-files report.pdf.EnCrypt", ""},
             {"cipherdesk-cli decrypt-files -r ~/Documents", "every .EnCrypt file under the folder"}},
            {kFileBatchNote, kWrongPasswordNote}};
  }

  void DeclareOptions(OptionList& options) override { DeclareFileBatchOptions(options, arguments_, options_); }

  int Run() override { return RunDecryptFiles(arguments_.paths, arguments_.choice, options_); }

 private:
  BatchArguments arguments_;
  CommandOptions options_;
};

}  // namespace

std::unique_ptr<Command> MakeDecryptFilesCommand() { return std::make_unique<DecryptFilesCommand>(); }

}  // namespace cipherdesk::cli
