// `cipherdesk-cli decrypt-text`: the hex text on standard input back into
// its text on standard output.

#include <vector>

#include "cli/command_steps.h"
#include "cli/output_policy.h"
#include "cli/password_notes.h"
#include "cli/text_limits.h"
#include "cli/text_procedure.h"
#include "crypto/cipher_procedures.h"
#include "platform/kernel/codepage950.h"

namespace cipherdesk::cli {
namespace {

class DecryptTextCommand final : public Command {
 public:
  std::string_view Name() const override { return "decrypt-text"; }

  CommandHelp Help() const override {
    return {"Decrypt the hex text on standard input; print the text on standard output",
            "Standard input holds the hex text (at most " + std::to_string(kTextLimitMiB) +
                " MiB; one trailing newline is ignored).",
            {{"cipherdesk-cli decrypt-text < message.hex", ""}, {"cipherdesk-cli decrypt-text -p < message.hex", ""}},
            {kWrongPasswordNote}};
  }

  void DeclareOptions(OptionList& options) override {
    DeclareCompat(options, options_.compat);
    DeclarePasswordOptions(options, options_.password, false);
    options.Flag("-f,--force", "Print the plaintext on a terminal even when it is binary", options_.force);
    DeclareQuiet(options, options_.quiet);
  }

  int Run() override { return RunTextDecrypt(options_); }

 private:
  CommandOptions options_;
};

}  // namespace

std::unique_ptr<Command> MakeDecryptTextCommand() { return std::make_unique<DecryptTextCommand>(); }

int RunTextDecrypt(const CommandOptions& options) {
  return Guarded(
      [&] {
        if (const int usage = ApplyCompat(options.compat, false, options.password.Given(), options.quiet)) return usage;
        std::optional<std::string> input = ReadStandardInput();
        if (!input) return kExitFailure;
        if (!input->empty() && input->back() == '\n') input->pop_back();
        const std::optional<ByteString> hexText = ToSystemText(*input, Shown(Say::kTheHexText));
        if (!hexText) return kExitFailure;
        bool hintOnFailure = false;
        const std::optional<std::vector<std::uint8_t>> start = FirstBytesOfHex(*hexText);
        if (!SuitsPasswordChoice(start, options.password.Given(), Shown(Say::kStandardInput), hintOnFailure)) {
          return kExitFailure;
        }
        const LoadedPassword password = LoadPassword(options.password, false, TerminalOf(options));
        if (password.status != kExitSuccess) return password.status;

        std::vector<char> output(hexText->size() / 2 + 1);
        ConsoleMessageBox box(TextRoles(), TextManner(options));
        CipherProcedures procedures(box);
        if (!procedures.StringDecrypt(hexText->c_str(), output, password.secret ? password.secret->c_str() : nullptr)) {
          if (hintOnFailure) Tell(Say::kNoKeyHeaderHint);
          if (!password.secret) HintAtMissingKey(start, Shown(Say::kStandardInput));
          return kExitFailure;
        }
        const ByteString plaintext(output.data());
        OutputFacts facts;
        facts.toStandardOutput = true;
        facts.standardOutputIsTerminal = StandardOutputIsTerminal();
        facts.force = options.force;
        facts.content = LooksBinary(plaintext) ? OutputContent::kBinaryPlaintext : OutputContent::kText;
        if (const std::optional<Say> refusal = OutputRefusal(facts)) {
          Tell(*refusal);
          return kExitFailure;
        }
        if (!WriteStandardOutput(cp950::ToUtf8(plaintext))) return kExitFailure;
        box.ReleaseCompletion();
        return kExitSuccess;
      },
      options);
}

}  // namespace cipherdesk::cli
