// `cipherdesk-cli encrypt-text`: the text on standard input as hex text on
// standard output.

#include <charconv>
#include <vector>

#include "cli/command.h"
#include "cli/commands/commands.h"
#include "cli/support/catalog.h"
#include "cli/support/console.h"
#include "cli/support/hex_input.h"
#include "cli/support/run_choices.h"
#include "cli/support/run_guard.h"
#include "cli/support/shared_keystream_warning.h"
#include "cli/support/shared_options.h"
#include "cli/support/standard_io.h"
#include "cli/support/system_text.h"
#include "cli/support/terminal.h"
#include "cli/support/text_limits.h"
#include "cli/support/text_procedure.h"
#include "crypto/cipher_procedures.h"
#include "platform/toolkit/string_stream.h"
#include "text/hex_codec.h"

namespace cipherdesk::cli {
namespace {

// Encrypts text from standard input and prints it as hex, in lines of a chosen width or as one
// line. Contradiction() vets the width as typed, Run() turns it into a number, and
// RunTextEncrypt() does the work: password first, then input, conversion to the system's text
// encoding, encryption in memory and output. Run() relies on the width having been vetted, as it
// does not look at the conversion's result.
class EncryptTextCommand final : public Command {
 public:
  std::string_view Name() const override { return "encrypt-text"; }

  CommandHelp Help() const override {
    return {CatalogId::kHelpEncryptTextSummary,
            {CatalogId::kHelpEncryptTextInput, {std::to_string(kTextLimitMiB)}},
            {{"printf 'hello' | cipherdesk-cli encrypt-text", {}},
             {"cipherdesk-cli encrypt-text --wrap 64 < message.txt", CatalogId::kHelpCommentWrapMail},
             {"cipherdesk-cli encrypt-text -p < message.txt > message.hex", {}}},
            {CatalogId::kHelpSharedKeystreamNote}};
  }

  void DeclareOptions(OptionList& options) override {
    DeclareCompat(options, options_.compat);
    DeclarePasswordOptions(options, options_.password, false, true);
    // Kept as the typed string, so that the usage error can quote exactly what was given and an
    // absent option differs from a bad one.
    options.Value("--wrap", "N", CatalogId::kHelpWrap, wrap_);
    DeclareQuiet(options, options_.quiet);
  }

  std::optional<UsageError> Contradiction() const override {
    if (!wrap_) return std::nullopt;
    // A whole number of characters from 1 on, written as digits alone.
    std::size_t width = 0;
    const char* const end = wrap_->data() + wrap_->size();
    const std::from_chars_result read = std::from_chars(wrap_->data(), end, width);
    // from_chars() takes neither a leading space nor, for an unsigned type, a sign, and reports a
    // number too large for size_t. So `64` passes, `-5` fails to convert, `64x` stops before the
    // end and `0` is refused by the last test.
    if (wrap_->empty() || read.ec != std::errc() || read.ptr != end || width == 0) {
      return UsageError{UsageError::Kind::kInvalidWrap, {"--wrap", *wrap_}, {}, std::string(Name())};
    }
    return std::nullopt;
  }

  int Run() override {
    // Without --wrap the width keeps its default of 0, which means a single line.
    if (wrap_) (void)std::from_chars(wrap_->data(), wrap_->data() + wrap_->size(), options_.wrap);
    return RunTextEncrypt(options_);
  }

 private:
  CommandOptions options_;
  std::optional<std::string> wrap_;
};

}  // namespace

std::unique_ptr<Command> MakeEncryptTextCommand() { return std::make_unique<EncryptTextCommand>(); }

int RunTextEncrypt(const CommandOptions& options) {
  return Guarded(
      [&] {
        if (const int usage = CheckCompat(options.compat, true, options.password.Given(), options.quiet)) return usage;
        // The password is settled before any input is read, the reverse of decrypt-text, where the
        // input has to be checked against the password choice first.
        const LoadedPassword password = LoadPassword(options.password, true, TerminalOf(options), false);
        if (password.status != kExitSuccess) return password.status;
        WarnOfSharedKeystream(options, password);
        const std::optional<std::string> input = ReadStandardInput();
        if (!input) return kExitFailure;
        // Encryption works on the converted bytes, so text that cannot be converted ends the
        // command before anything is encrypted.
        const std::optional<ByteString> text = ToSystemText(*input, Shown(CatalogId::kTheText));
        if (!text) return kExitFailure;

        ConsoleMessageBox box(TextRoles(), TextManner(options));
        CipherProcedures procedures(box);
        ByteString hex;
        auto encrypted = std::make_unique<TStringStream>();
        // The stream is handed over to EncryptStreams() below; this reference lets the callback
        // read the encrypted bytes from it.
        TStringStream& data = *encrypted;
        // The callback turns the result into hex while the stream can still be read. A null
        // password selects the key-header form.
        if (!procedures.EncryptStreams(std::make_unique<TStringStream>(*text), std::move(encrypted),
                                       password.secret ? password.secret->c_str() : nullptr,
                                       EncryptionChoices(options.compat), [&] {
                                         hex = BytesToHex(data.DataString());
                                         return true;
                                       })) {
          return kExitFailure;
        }
        // Output starts only after the encryption has succeeded as a whole, so a failure leaves no
        // partial hex text behind.
        if (!WriteStandardOutput(WrapHexText(hex.c_str(), options.wrap))) return kExitFailure;
        box.ReleaseCompletion();
        return kExitSuccess;
      },
      options);
}

}  // namespace cipherdesk::cli
