// `cipherdesk-cli decrypt-text`: the hex text on standard input back into
// its text on standard output.

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "cli/command_steps.h"
#include "cli/held_output.h"
#include "cli/hex_input.h"
#include "cli/output_policy.h"
#include "cli/text_limits.h"
#include "cli/text_procedure.h"
#include "crypto/cipher_procedures.h"
#include "platform/kernel/codepage950.h"
#include "platform/kernel/fd_io.h"
#include "text/hex_codec.h"

namespace cipherdesk::cli {
namespace {

class DecryptTextCommand final : public Command {
 public:
  std::string_view Name() const override { return "decrypt-text"; }

  CommandHelp Help() const override {
    return {Say::kHelpDecryptTextSummary,
            {Say::kHelpDecryptTextInput, {std::to_string(kTextLimitMiB)}},
            {{"cipherdesk-cli decrypt-text < message.hex", {}}, {"cipherdesk-cli decrypt-text -p < message.hex", {}}},
            {Say::kHelpZeroByteNote, Say::kHelpWrongPasswordNote}};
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

// Standard input's hex text as the procedure takes it, read in pieces with
// white space dropped as it comes; nothing after saying what in it is not
// hex text, or that it is longer than any encrypt-text writes.
std::optional<ByteString> ReadHexText() {
  HexTextReader reader(kHexTextLimitDigits);
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t got = kernel::ReadSome(STDIN_FILENO, buffer.data(), buffer.size());
    if (got < 0) {
      Tell(Say::kCannotReadInput, {Shown(Say::kStandardInput), SystemReason(errno)});
      return std::nullopt;
    }
    if (got == 0 || !reader.Feed({buffer.data(), static_cast<std::size_t>(got)})) break;
  }
  const HexProblem& problem = reader.Finish();
  switch (problem.kind) {
    case HexProblem::Kind::kNone:
      return std::move(reader.Digits());
    case HexProblem::Kind::kOddDigits:
      Tell(Say::kOddHexDigits, {std::to_string(problem.count)});
      break;
    case HexProblem::Kind::kNotADigit:
      Tell(Say::kNotAHexDigit, {problem.bad, std::to_string(problem.position)});
      break;
    case HexProblem::Kind::kTooLong:
      Tell(Say::kHexTextTooLong, {std::to_string(kTextLimitMiB)});
      break;
  }
  return std::nullopt;
}

// How long the plaintext of the data is: all of it for the password form,
// what follows the key header otherwise.
std::size_t PlaintextLength(const ByteString& hexText, bool passwordForm) {
  const std::size_t bytes = hexText.size() / 2;
  if (passwordForm) return bytes;
  const std::optional<std::vector<std::uint8_t>> start = FirstBytesOfHex(hexText);
  if (!start || start->size() < 4) return 0;
  const std::size_t header = 4 + (std::size_t{(*start)[0]} | std::size_t{(*start)[1]} << 8 |
                                  std::size_t{(*start)[2]} << 16 | std::size_t{(*start)[3]} << 24);
  return bytes > header ? bytes - header : 0;
}

// The whole plaintext, zero bytes and all: the text variant stops at the
// first zero byte, as the window has it, so the file variant decrypts the
// same data once more, from memory into memory.
std::optional<ByteString> DecryptWhole(const ByteString& hexText, const char* password) {
  const ByteString data = HexToBytes(hexText);
  std::optional<SubstitutedStandardInput> input = SubstitutedStandardInput::Holding(data);
  std::optional<HeldStandardOutput> output = input ? HeldStandardOutput::Hold() : std::nullopt;
  if (!output) {
    Tell(Say::kCannotWriteOutput, {Shown(Say::kStandardOutput), SystemReason(errno)});
    return std::nullopt;
  }
  ConsoleMessageBox box(TextRoles(), {true, false, false});
  CipherProcedures procedures(box);
  const bool done = procedures.FileDecrypt("-", "-", password);
  input.reset();
  std::optional<std::string> plaintext = output->Release();
  if (!done) return std::nullopt;
  if (!plaintext) {
    Tell(Say::kCannotWriteOutput, {Shown(Say::kStandardOutput), SystemReason(errno)});
    return std::nullopt;
  }
  return std::move(*plaintext);
}

}  // namespace

std::unique_ptr<Command> MakeDecryptTextCommand() { return std::make_unique<DecryptTextCommand>(); }

int RunTextDecrypt(const CommandOptions& options) {
  return Guarded(
      [&] {
        if (const int usage = ApplyCompat(options.compat, false, options.password.Given(), options.quiet)) return usage;
        const std::optional<ByteString> hexText = ReadHexText();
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
          box.Settle(false);
          if (!password.secret) HintAtMissingKey(start, Shown(Say::kStandardInput));
          return kExitFailure;
        }
        ByteString plaintext(output.data());
        if (plaintext.size() < PlaintextLength(*hexText, password.secret.has_value())) {
          // A zero byte ended the text: no terminal shows it, a file or pipe
          // gets the whole plaintext.
          if (StandardOutputIsTerminal() && !options.force) {
            Tell(Say::kZeroByteInPlaintext, {std::to_string(plaintext.size() + 1)});
            return kExitFailure;
          }
          std::optional<ByteString> whole =
              DecryptWhole(*hexText, password.secret ? password.secret->c_str() : nullptr);
          if (!whole) return kExitFailure;
          plaintext = std::move(*whole);
        }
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
