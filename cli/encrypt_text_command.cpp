// `cipherdesk-cli encrypt-text`: the text on standard input as hex text on
// standard output.

#include <vector>

#include "cli/command_steps.h"
#include "cli/password_notes.h"
#include "cli/text_limits.h"
#include "cli/text_procedure.h"
#include "crypto/cipher_procedures.h"

namespace cipherdesk::cli {
namespace {

// Room for the key header in front of the ciphertext: far more than the blob
// of any key-exchange key (a 16384-bit key gives 2060 bytes).
constexpr std::size_t kKeyHeaderRoom = 4 + 16384;

class EncryptTextCommand final : public Command {
 public:
  std::string_view Name() const override { return "encrypt-text"; }

  CommandHelp Help() const override {
    return {"Encrypt the text on standard input; print its hex text on standard output",
            "Standard input holds the text (at most " + std::to_string(kTextLimitMiB) +
                " MiB, UTF-8, in code page 950's characters).",
            {{"printf 'hello' | cipherdesk-cli encrypt-text", ""},
             {"cipherdesk-cli encrypt-text -p < message.txt > message.hex", ""}},
            {kPasswordFormNote}};
  }

  void DeclareOptions(OptionList& options) override {
    DeclareCompat(options, options_.compat);
    DeclarePasswordOptions(options, options_.password, false);
    DeclareQuiet(options, options_.quiet);
  }

  int Run() override { return RunTextEncrypt(options_); }

 private:
  CommandOptions options_;
};

}  // namespace

std::unique_ptr<Command> MakeEncryptTextCommand() { return std::make_unique<EncryptTextCommand>(); }

int RunTextEncrypt(const CommandOptions& options) {
  return Guarded(
      [&] {
        if (const int usage = ApplyCompat(options.compat, true, options.password.Given(), options.quiet)) return usage;
        const LoadedPassword password = LoadPassword(options.password, true, TerminalOf(options));
        if (password.status != kExitSuccess) return password.status;
        WarnOfPasswordForm(options, password);
        const std::optional<std::string> input = ReadStandardInput();
        if (!input) return kExitFailure;
        const std::optional<ByteString> text = ToSystemText(*input, Shown(Say::kTheText));
        if (!text) return kExitFailure;

        std::vector<char> output(2 * (text->size() + kKeyHeaderRoom) + 1);
        ConsoleMessageBox box(TextRoles(), TextManner(options));
        CipherProcedures procedures(box);
        if (!procedures.StringEncrypt(text->c_str(), output, password.secret ? password.secret->c_str() : nullptr)) {
          return kExitFailure;
        }
        std::string line(output.data());
        line += '\n';
        if (!WriteStandardOutput(line)) return kExitFailure;
        box.ReleaseCompletion();
        return kExitSuccess;
      },
      options);
}

}  // namespace cipherdesk::cli
