// `cipherdesk-cli decrypt-text`: the hex text on standard input back into
// its text on standard output.

#include <vector>

#include "cli/command_steps.h"
#include "cli/hex_input.h"
#include "cli/output_policy.h"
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
    return {Say::kHelpDecryptTextSummary,
            {Say::kHelpDecryptTextInput, {std::to_string(kTextLimitMiB)}},
            {{"cipherdesk-cli decrypt-text < message.hex", {}}, {"cipherdesk-cli decrypt-text -p < message.hex", {}}},
            {Say::kHelpWrongPasswordNote}};
  }

  void DeclareOptions(OptionList& options) override {
    DeclareCompat(options, options_.compat);
    DeclarePasswordOptions(options, options_.password, false, false);
    options.Flag("-f,--force", Say::kHelpDecryptTextForce, options_.force);
    DeclareQuiet(options, options_.quiet);
  }

  int Run() override { return RunTextDecrypt(options_); }

 private:
  CommandOptions options_;
};

// The hex text as the procedure takes it, or nothing after saying what in
// it is not hex text.
std::optional<ByteString> SystemHexText(const std::string& typed) {
  NormalisedHex normalised = NormaliseHexText(typed);
  if (normalised.hex) return std::move(*normalised.hex);
  const HexProblem& problem = normalised.problem;
  if (problem.kind == HexProblem::Kind::kOddDigits) {
    Tell(Say::kOddHexDigits, {std::to_string(problem.count)});
  } else {
    Tell(Say::kNotAHexDigit, {problem.bad, std::to_string(problem.position)});
  }
  return std::nullopt;
}

}  // namespace

std::unique_ptr<Command> MakeDecryptTextCommand() { return std::make_unique<DecryptTextCommand>(); }

int RunTextDecrypt(const CommandOptions& options) {
  return Guarded(
      [&] {
        if (const int usage = ApplyCompat(options.compat, false, options.password.Given(), options.quiet)) return usage;
        const std::optional<std::string> input = ReadStandardInput();
        if (!input) return kExitFailure;
        const std::optional<ByteString> hexText = SystemHexText(*input);
        if (!hexText) return kExitFailure;
        const std::optional<std::vector<std::uint8_t>> start = FirstBytesOfHex(*hexText);
        if (!SuitsPasswordChoice(start, options.password.Given(), Shown(Say::kStandardInput), false)) {
          return kExitFailure;
        }
        if (!options.password.Given() && !KeyContainerToDecryptWith(Shown(Say::kStandardInput))) return kExitFailure;
        const LoadedPassword password = LoadPassword(options.password, false, TerminalOf(options), false);
        if (password.status != kExitSuccess) return password.status;

        std::vector<char> output(hexText->size() / 2 + 1);
        ConsoleMessageBox box(TextRoles(), TextManner(options));
        CipherProcedures procedures(box);
        if (!procedures.StringDecrypt(hexText->c_str(), output, password.secret ? password.secret->c_str() : nullptr)) {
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
