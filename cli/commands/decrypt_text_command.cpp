// `cipherdesk-cli decrypt-text`: the hex text on standard input back into
// its text on standard output.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "cli/command.h"
#include "cli/commands/commands.h"
#include "cli/support/catalog.h"
#include "cli/support/console.h"
#include "cli/support/decryption_checks.h"
#include "cli/support/hex_input.h"
#include "cli/support/hex_text_start.h"
#include "cli/support/keystream_guess.h"
#include "cli/support/output_policy.h"
#include "cli/support/run_choices.h"
#include "cli/support/run_guard.h"
#include "cli/support/sensed_decryption.h"
#include "cli/support/shared_options.h"
#include "cli/support/standard_io.h"
#include "cli/support/terminal.h"
#include "cli/support/text_limits.h"
#include "cli/support/text_procedure.h"
#include "format/key_header/sniffing.h"
#include "platform/kernel/codepage950.h"
#include "platform/kernel/fd_io.h"
#include "platform/kernel/wipe.h"
#include "platform/toolkit/string_stream.h"
#include "text/hex_codec.h"

namespace cipherdesk::cli {
namespace {

// Turns hex text from standard input into readable text on standard output. RunTextDecrypt() reads
// and checks the hex digits, loads the password if one is chosen, lets TextDecryption decrypt the
// bytes in memory and gives the result to WriteText(). Without a password the data is first read
// under one keystream rule and, if that reading is not convincing, perhaps under the other.
// Nothing reaches standard output until the whole plaintext is there and its reading has been
// settled.
class DecryptTextCommand final : public Command {
 public:
  std::string_view Name() const override { return "decrypt-text"; }

  CommandHelp Help() const override {
    return {CatalogId::kHelpDecryptTextSummary,
            {CatalogId::kHelpDecryptTextInput, {std::to_string(kTextLimitMiB)}},
            {{"cipherdesk-cli decrypt-text < message.hex", {}}, {"cipherdesk-cli decrypt-text -p < message.hex", {}}},
            {CatalogId::kHelpZeroByteNote, CatalogId::kHelpWrongPasswordNote}};
  }

  void DeclareOptions(OptionList& options) override {
    DeclareCompat(options, options_.compat);
    DeclarePasswordOptions(options, options_.password, false, false);
    options.Flag("-f,--force", CatalogId::kHelpDecryptTextForce, options_.force);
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
    // A piece may hold fewer bytes than the buffer, so only `got` of them are fed on. Zero is the
    // end of the input, a negative count an error whose errno is used at once.
    const ssize_t got = kernel::ReadSome(STDIN_FILENO, buffer.data(), buffer.size());
    if (got < 0) {
      PrintMessage(CatalogId::kCannotReadInput, {Shown(CatalogId::kStandardInput), SystemReason(errno)});
      return std::nullopt;
    }
    // Feed() returning false ends the reading early, so input already known to be unusable is not
    // read to its end. The reason comes from Finish() below.
    if (got == 0 || !reader.Feed({buffer.data(), static_cast<std::size_t>(got)})) break;
  }
  const HexProblem& problem = reader.Finish();
  switch (problem.kind) {
    case HexProblem::Kind::kNone:
      return std::move(reader.Digits());
    // Two digits make one byte, so 7 digits would leave half a byte over.
    case HexProblem::Kind::kOddDigits:
      PrintMessage(CatalogId::kOddHexDigits, {std::to_string(problem.count)});
      break;
    case HexProblem::Kind::kNotADigit:
      PrintMessage(CatalogId::kNotAHexDigit, {problem.bad, std::to_string(problem.position)});
      break;
    case HexProblem::Kind::kTooLong:
      PrintMessage(CatalogId::kHexTextTooLong, {std::to_string(kTextLimitMiB)});
      break;
  }
  return std::nullopt;
}

// The text's plaintext, whole (zero bytes and all), under the keystream
// rule the data's key gives; where that rule is in doubt and the other one
// makes sense of the data where it does not, under the other (said unless
// quiet). Nothing after a failure, which the procedure has said.
class TextDecryption {
 public:
  // `password` is null for data in the key-header form. The pointer, the box and the options are
  // borrowed, and facts_ keeps a pointer into the options, so all of them must outlive this
  // object.
  TextDecryption(ConsoleMessageBox& box, ByteString data, const char* password, const CommandOptions& options)
      : box_(box), data_(std::move(data)), password_(password), options_(options) {
    facts_.sourceName = Shown(CatalogId::kStandardInput);
    facts_.passwordForm = password != nullptr;
    facts_.compat = &options.compat;
  }

  std::optional<ByteString> Run() {
    std::optional<ByteString> plaintext = Attempt(box_, cryptoapi::ImportedKeystream::kAsUnwrapped);
    if (!plaintext) return std::nullopt;
    // The keystream rule is only in question for a key-header text, and a first reading that
    // already shows its rule is kept as it is.
    if (!facts_.passwordForm && !verdict_.ruleShown) TryOtherRule(*plaintext);
    // Comes after TryOtherRule(), so that the warning fits the plaintext that is returned and not
    // a reading that was replaced.
    WarnOfVerdict(verdict_, facts_);
    return plaintext;
  }

 private:
  // Overwrites verdict_ even when it fails, so a caller that may fall back to an earlier reading
  // has to save that reading's verdict first.
  std::optional<ByteString> Attempt(ProcedureMessages& messages, cryptoapi::ImportedKeystream imported) {
    ByteString plaintext;
    auto destination = std::make_unique<TStringStream>();
    // The stream's ownership moves into DecryptSensed(), but the object stays where it is, so this
    // reference still reaches it when the callback copies the text out.
    TStringStream& text = *destination;
    const SensedDecryption outcome =
        DecryptSensed(messages, std::make_unique<TStringStream>(data_), std::move(destination), password_,
                      DecryptionChoices(options_.compat, imported), [&](const sense::Verdict&) {
                        plaintext = text.DataString();
                        return true;
                      });
    verdict_ = outcome.verdict;
    if (!outcome.done) return std::nullopt;
    return plaintext;
  }

  // Replaces `plaintext` only when the second reading succeeds and shows its rule; on every other
  // way out the first reading and its verdict stand.
  void TryOtherRule(ByteString& plaintext) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data_.data());
    const std::uint32_t blobLength =
        key_header::KeyBlobLength(std::span(bytes, std::min(data_.size(), key_header::kSniffedBytes)));
    // The blob starts after the first 4 bytes, so a blob length of 140 needs at least 144 bytes of
    // data. Without this test the span below could run past the end.
    if (blobLength == 0 || data_.size() < 4 + std::size_t{blobLength}) return;
    const KeystreamGuess guess = GuessKeystream(std::span(bytes + 4, blobLength));
    facts_.doubt = guess.doubt;
    if (!OtherRuleWorthTrying(guess.doubt, verdict_)) return;
    facts_.otherRuleTried = true;
    const sense::Verdict first = verdict_;
    // The first reading already succeeded, so a failure of this trial is no failure of the command
    // and its messages are kept from the user.
    SilentMessages silent;
    // Asks for the opposite of what the guess says about restarting; the guess itself is not tried
    // again here.
    std::optional<ByteString> other = Attempt(silent, ImportedAs(!guess.restarted));
    if (!other || !verdict_.ruleShown) {
      verdict_ = first;
      return;
    }
    // Overwrites the rejected reading before its buffer is given up to the new one.
    kernel::WipeMemory(plaintext.data(), plaintext.size());
    plaintext = std::move(*other);
    // Cleared again because the other rule's reading was adopted. The flag reaches WarnOfVerdict()
    // as true only when that rule was tried and the first reading kept.
    facts_.otherRuleTried = false;
    if (!options_.quiet) SayReadUnderOtherRule(guess, facts_.sourceName);
  }

  ConsoleMessageBox& box_;
  ByteString data_;
  const char* password_;
  const CommandOptions& options_;
  DecryptionFacts facts_;
  sense::Verdict verdict_;
};

// The plaintext on standard output as UTF-8 text. One that holds a zero
// byte, which the window's text box stops at, goes whole to a file or pipe,
// and to a terminal only with -f.
int WriteText(const ByteString& plaintext, const CommandOptions& options, ConsoleMessageBox& box) {
  // find() counts from 0 and the message from 1: in the bytes a, b, zero, c it gives 2 and the
  // user reads 3. This test precedes the general output check so that the refusal can name the
  // position.
  const std::size_t zero = plaintext.find('\0');
  if (zero != ByteString::npos && StandardOutputIsTerminal() && !options.force) {
    PrintMessage(CatalogId::kZeroByteInPlaintext, {std::to_string(zero + 1)});
    return kExitFailure;
  }
  OutputFacts facts;
  facts.toStandardOutput = true;
  facts.standardOutputIsTerminal = StandardOutputIsTerminal();
  facts.force = options.force;
  facts.content = LooksBinary(plaintext) ? OutputContent::kBinaryPlaintext : OutputContent::kText;
  if (const std::optional<CatalogId> refusal = OutputRefusal(facts)) {
    PrintMessage(*refusal);
    return kExitFailure;
  }
  // The plaintext is in code page 950 and is converted only here, so the zero-byte and binary
  // checks above work on the decrypted bytes themselves.
  if (!WriteStandardOutput(cp950::ToUtf8(plaintext))) return kExitFailure;
  // Reached only after the write succeeded; a failed write returns without releasing the
  // completion.
  box.ReleaseCompletion();
  return kExitSuccess;
}

}  // namespace

std::unique_ptr<Command> MakeDecryptTextCommand() { return std::make_unique<DecryptTextCommand>(); }

int RunTextDecrypt(const CommandOptions& options) {
  return Guarded(
      [&] {
        if (const int usage = CheckCompat(options.compat, false, options.password.Given(), options.quiet)) return usage;
        // The hex text is read and checked before the password is loaded, so with -p unusable
        // input is refused without asking for one.
        const std::optional<ByteString> hexText = ReadHexText();
        if (!hexText) return kExitFailure;
        const std::optional<std::vector<std::uint8_t>> start = FirstBytesOfHex(*hexText);
        if (!SuitsPasswordChoice(start, options.password.Given(), Shown(CatalogId::kStandardInput), false)) {
          return kExitFailure;
        }
        // Only the key-header form needs the key container, so a run with a password does not look
        // for it.
        if (!options.password.Given() && !KeyContainerToDecryptWith(Shown(CatalogId::kStandardInput), start)) {
          return kExitFailure;
        }
        const LoadedPassword password = LoadPassword(options.password, false, TerminalOf(options), false);
        if (password.status != kExitSuccess) return password.status;

        ConsoleMessageBox box(TextRoles(), TextManner(options));
        // A null password selects the key-header form. The C string belongs to `password`, which
        // stays alive for the whole run.
        std::optional<ByteString> plaintext =
            TextDecryption(box, HexToBytes(*hexText), password.secret ? password.secret->c_str() : nullptr, options)
                .Run();
        if (!plaintext) {
          box.Settle(false);
          // The hint about a missing key applies only where no password was used.
          if (!password.secret) HintAtMissingKey(start, Shown(CatalogId::kStandardInput));
          return kExitFailure;
        }
        // The status is kept so that the plaintext is overwritten whether WriteText() succeeded or
        // refused.
        const int status = WriteText(*plaintext, options, box);
        kernel::WipeMemory(plaintext->data(), plaintext->size());
        return status;
      },
      options);
}

}  // namespace cipherdesk::cli
