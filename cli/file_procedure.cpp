#include "cli/file_procedure.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "cli/command_steps.h"
#include "cli/held_output.h"
#include "cli/output_policy.h"
#include "cli/progress_line.h"
#include "cli/public_key_file.h"
#include "cli/text_limits.h"
#include "platform/cryptoapi/recipient_key.h"
#include "platform/kernel/wipe.h"
#include "platform/toolkit/destination_check.h"
#include "platform/toolkit/source_check.h"
#include "platform/toolkit/transfer_observer.h"

namespace cipherdesk::cli {
namespace {

// The run's recipient, set while the object lives.
class ScopedRecipient {
 public:
  explicit ScopedRecipient(const std::optional<cryptoapi::RsaPublicKey>& recipient) : set_(recipient.has_value()) {
    if (set_) cryptoapi::SetRecipient(recipient);
  }
  ~ScopedRecipient() {
    if (set_) cryptoapi::SetRecipient(std::nullopt);
  }
  ScopedRecipient(const ScopedRecipient&) = delete;
  ScopedRecipient& operator=(const ScopedRecipient&) = delete;

 private:
  bool set_;
};

// The decrypted plaintext that was held back from the terminal: shown when
// it is text, refused when it is binary.
int ShowHeldPlaintext(HeldStandardOutput& held, ConsoleMessageBox& box) {
  std::optional<std::string> plaintext = held.Release();
  if (!plaintext) {
    Tell(Say::kCannotWriteOutput, {Shown(Say::kStandardOutput), SystemReason(errno)});
    return kExitFailure;
  }
  int status = kExitSuccess;
  if (LooksBinary(*plaintext)) {
    Tell(Say::kBinaryToTerminal);
    status = kExitFailure;
  } else if (!WriteStandardOutput(*plaintext)) {
    status = kExitFailure;
  }
  kernel::WipeMemory(plaintext->data(), plaintext->size());
  if (status == kExitSuccess) box.ReleaseCompletion();
  return status;
}

}  // namespace

int RunFileProcedure(const FileCommand& command, const std::string& source, const std::string& destination,
                     const CommandOptions& options) {
  const bool sourceIsStdin = IsStandardStream(source);
  const bool destinationIsStdout = IsStandardStream(destination);
  // Paths are the file system's own bytes (main() sets the file-name code
  // page), passed on unchanged; only texts are code page 950.

  // Looked at once, before the password is asked for: what the run reads
  // is the file opened now, and what it may replace is what is there now
  // (toolkit/source_check.h, toolkit/destination_check.h).
  std::optional<toolkit::SourceCheck> opened;
  if (!sourceIsStdin) opened.emplace(source, options.sourceIdentity);
  std::optional<toolkit::DestinationCheck> check;
  if (!destinationIsStdout) check.emplace(destination);
  OutputFacts facts;
  facts.toStandardOutput = destinationIsStdout;
  facts.standardOutputIsTerminal = destinationIsStdout && StandardOutputIsTerminal();
  facts.destinationExists = check && check->Exists();
  facts.force = options.force;
  // Plaintext for a terminal is judged once it is decrypted, held until
  // then: a text is shown, binary plaintext needs -f.
  const bool judgeForTerminal = !command.encrypting && facts.standardOutputIsTerminal && !options.force;
  facts.content = command.encrypting ? OutputContent::kCiphertext
                  : judgeForTerminal ? OutputContent::kText
                                     : OutputContent::kBinaryPlaintext;
  if (const std::optional<Say> refusal = OutputRefusal(facts)) {
    Tell(*refusal, {destination});
    return kExitFailure;
  }
  if (judgeForTerminal && opened && opened->Size() > std::int64_t{kTextLimitBytes}) {
    Tell(Say::kTooLargeForTerminal, {source, std::to_string(kTextLimitMiB)});
    return kExitFailure;
  }

  const bool inBatch = options.batchPassword != nullptr;
  if (!inBatch) {
    if (const int usage = ApplyCompat(options.compat, command.encrypting, options.password.Given(), options.quiet)) {
      return usage;
    }
  }

  const std::string sourceName = sourceIsStdin ? Shown(Say::kStandardInput) : source;
  const std::string destinationName = destinationIsStdout ? Shown(Say::kStandardOutput) : destination;
  // Standard input cannot be looked at without taking the bytes from the
  // procedure, so only files are judged.
  std::optional<std::vector<std::uint8_t>> start;
  if (!command.encrypting && opened) start = FirstBytes(opened->Descriptor());
  if (!command.encrypting && !sourceIsStdin &&
      !SuitsPasswordChoice(start, options.password.Given(), sourceName, true)) {
    return kExitFailure;
  }
  if (!command.encrypting && !options.password.Given() && !KeyContainerToDecryptWith(sourceName)) return kExitFailure;

  // For a recipient, the procedure's session key is wrapped under their
  // public key instead of the user's own, for this run only.
  std::optional<cryptoapi::RsaPublicKey> recipient;
  if (command.encrypting && options.recipient) {
    recipient = ReadRecipientKeyFile(*options.recipient);
    if (!recipient) return kExitFailure;
  }
  const ScopedRecipient wrappingFor(recipient);

  std::optional<LoadedPassword> ownPassword;
  if (!inBatch) {
    ownPassword.emplace(LoadPassword(options.password, command.encrypting, TerminalOf(options)));
    if (ownPassword->status != kExitSuccess) return ownPassword->status;
    if (command.encrypting) WarnOfPasswordForm(options, *ownPassword);
  }
  const LoadedPassword& password = inBatch ? *options.batchPassword : *ownPassword;

  std::optional<HeldStandardOutput> held = judgeForTerminal ? HeldStandardOutput::Hold() : std::nullopt;
  if (judgeForTerminal) {
    if (!held) {
      Tell(Say::kCannotWriteOutput, {destinationName, SystemReason(errno)});
      return kExitFailure;
    }
  }
  ConsoleMessageBox box({sourceName, destinationName},
                        {options.quiet, true, judgeForTerminal, check ? &*check : nullptr});
  CipherProcedures procedures(box);
  std::optional<ProgressLine> progress;
  std::optional<toolkit::ScopedTransferObserver> observing;
  if (!inBatch && !options.quiet && ::isatty(STDERR_FILENO) == 1) {
    progress.emplace(STDERR_FILENO);
    observing.emplace(*progress);
  }
  const MessageRoles roles{sourceName, destinationName};
  bool done = false;
  try {
    done = (procedures.*command.procedure)(source.c_str(), destination.c_str(),
                                           password.secret ? password.secret->c_str() : nullptr);
  } catch (...) {
    // What the file streams raise is said about the file it concerns.
    observing.reset();
    progress.reset();
    PrintCurrentException(&roles);
    return kExitFailure;
  }
  observing.reset();
  progress.reset();  // erased before anything more is said
  const toolkit::DestinationCheck::Outcome committed =
      check ? check->CommitOutcome() : toolkit::DestinationCheck::Outcome::kNotCommitted;
  // In place, though its folder could not be synced: a success, with a
  // warning.
  const bool placed = done || committed == toolkit::DestinationCheck::Outcome::kPlacedNotSynced;
  box.Settle(placed);
  switch (committed) {
    case toolkit::DestinationCheck::Outcome::kPlacedNotSynced:
      Tell(Say::kFolderNotSynced, {destination, SystemReason(check->CommitError())});
      return kExitSuccess;
    case toolkit::DestinationCheck::Outcome::kNameTaken:
      Tell(Say::kDestinationAppeared, {destination});
      return kExitFailure;
    case toolkit::DestinationCheck::Outcome::kChanged:
      Tell(Say::kDestinationChanged, {destination});
      return kExitFailure;
    default:
      break;
  }
  if (!done && !command.encrypting && !password.secret) HintAtMissingKey(start, sourceName);
  if (held) return done ? ShowHeldPlaintext(*held, box) : kExitFailure;
  if (done && recipient && !options.quiet) Tell(Say::kSentToRecipient, {recipient->Fingerprint()});
  return done ? kExitSuccess : kExitFailure;
}

}  // namespace cipherdesk::cli
