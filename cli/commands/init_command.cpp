// `cipherdesk-cli init`: the key container and its two key pairs, where missing.

#include "cli/command.h"
#include "cli/commands/commands.h"
#include "cli/support/catalog.h"
#include "cli/support/console.h"
#include "cli/support/run_guard.h"
#include "cli/support/shared_options.h"
#include "crypto/cipher_procedures.h"

namespace cipherdesk::cli {
namespace {

class InitCommand final : public Command {
 public:
  std::string_view Name() const override { return "init"; }

  CommandHelp Help() const override { return {CatalogId::kHelpInitSummary, {}, {{"cipherdesk-cli init", {}}}, {}}; }

  void DeclareOptions(OptionList& options) override { DeclareQuiet(options, options_.quiet); }

  int Run() override { return RunInit(options_); }

 private:
  CommandOptions options_;
};

}  // namespace

std::unique_ptr<Command> MakeInitCommand() { return std::make_unique<InitCommand>(); }

int RunInit(const CommandOptions& options) {
  return Guarded(
      [&] {
        ConsoleMessageBox box({}, {options.quiet, true});
        CipherProcedures procedures(box);
        procedures.InitUser();
        const bool ready = KeyContainerReady();
        // The setup may have failed on the way and yet left a whole container
        // (another process finished it, or a lookup failed once): then its
        // failures were only warnings.
        const bool said = box.HoldsFailure();
        box.Settle(ready);
        if (!ready && !said) PrintMessage(CatalogId::kContainerNotConfirmed);
        return ready ? kExitSuccess : kExitFailure;
      },
      options, true);
}

}  // namespace cipherdesk::cli
