#include "cli/support/file_procedure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "cli/commands/commands.h"
#include "cli/support/catalog.h"
#include "cli/support/console.h"
#include "cli/support/decryption_checks.h"
#include "cli/support/held_output.h"
#include "cli/support/keystream_guess.h"
#include "cli/support/output_policy.h"
#include "cli/support/progress_line.h"
#include "cli/support/public_key_file.h"
#include "cli/support/run_choices.h"
#include "cli/support/sensed_decryption.h"
#include "cli/support/shared_keystream_warning.h"
#include "cli/support/standard_io.h"
#include "cli/support/terminal.h"
#include "cli/support/text_limits.h"
#include "crypto/cipher_procedures.h"
#include "format/key_header/first_bytes.h"
#include "platform/cryptoapi/recipient_key.h"
#include "platform/kernel/file_checks.h"
#include "platform/kernel/wipe.h"
#include "platform/toolkit/descriptor_stream.h"
#include "platform/toolkit/destination_check.h"
#include "platform/toolkit/errors.h"
#include "platform/toolkit/file_stream.h"
#include "platform/toolkit/source_check.h"
#include "platform/toolkit/system_path.h"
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
    PrintMessage(CatalogId::kCannotWriteOutput, {Shown(CatalogId::kStandardOutput), SystemReason(errno)});
    return kExitFailure;
  }
  int status = kExitSuccess;
  if (LooksBinary(*plaintext)) {
    PrintMessage(CatalogId::kBinaryToTerminal);
    status = kExitFailure;
  } else if (!WriteStandardOutput(*plaintext)) {
    status = kExitFailure;
  }
  kernel::WipeMemory(plaintext->data(), plaintext->size());
  if (status == kExitSuccess) box.ReleaseCompletion();
  return status;
}

// The source opened for reading, then the destination's replacement.
struct FileStreams {
  std::unique_ptr<TStream> source;
  std::unique_ptr<TFileStream> destination;
};

FileStreams OpenStreams(const std::string& source, const std::string& destination) {
  FileStreams streams;
  streams.source = std::make_unique<TFileStream>(ByteString(source), fmOpenRead);
  streams.destination = std::make_unique<TFileStream>(ByteString(destination), fmCreate);
  return streams;
}

bool EncryptFile(ConsoleMessageBox& box, const std::string& source, const std::string& destination,
                 const char* password, const ProcedureChoices& choices) {
  FileStreams streams = OpenStreams(source, destination);
  TFileStream& file = *streams.destination;
  CipherProcedures procedures(box);
  return procedures.EncryptStreams(std::move(streams.source), std::move(streams.destination), password, choices, [&] {
    // Nothing is reported done that is not on disk in its place.
    if (file.Commit()) return true;
    box.Show({messages::Id::kEncryptWrite});
    return false;
  });
}

// A decryption into a file or standard output. The plaintext is put in
// place only once its verdict is known: where the keystream rule is in
// doubt and the other rule makes sense of the data where this one does not,
// the run starts again under the other.
class FileDecryption {
 public:
  // `sourceFd`: the source the run opened when it first looked (-1 for
  // standard input), for looking at it again.
  FileDecryption(ConsoleMessageBox& box, const std::string& source, int sourceFd, const std::string& destination,
                 const char* password, const CommandOptions& options, const std::string& sourceName)
      : box_(box),
        source_(source),
        sourceFd_(sourceFd),
        destination_(destination),
        password_(password),
        options_(options) {
    facts_.sourceName = sourceName;
    facts_.passwordForm = password != nullptr;
    facts_.compat = &options.compat;
  }

  bool Run() {
    bool done = Attempt(cryptoapi::ImportedKeystream::kAsUnwrapped, true);
    const bool otherRule = otherRuleChosen_;
    if (otherRule) done = Attempt(ImportedAs(!Guess().restarted), false);
    if (!done) return false;
    if (otherRule && !options_.quiet) SayReadUnderOtherRule(Guess(), facts_.sourceName);
    if (!facts_.passwordForm && !verdict_.ruleShown) facts_.doubt = Guess().doubt;
    WarnOfVerdict(verdict_, facts_);
    return true;
  }

 private:
  bool Attempt(cryptoapi::ImportedKeystream imported, bool mayTryOther) {
    FileStreams streams = OpenStreams(source_, destination_);
    TFileStream& file = *streams.destination;
    const SensedDecryption outcome =
        DecryptSensed(box_, std::move(streams.source), std::move(streams.destination), password_,
                      DecryptionChoices(options_.compat, imported), [&](const sense::Verdict& verdict) {
                        if (mayTryOther && OtherRuleMakesSense(verdict)) {
                          otherRuleChosen_ = true;
                          return false;
                        }
                        if (file.Commit()) return true;
                        box_.Show({messages::Id::kDecryptWrite});
                        return false;
                      });
    verdict_ = outcome.verdict;
    return outcome.done;
  }

  // Whether the other keystream rule makes sense of the data where the one
  // tried did not, found by a run that only looks. Only a file can be read
  // again, and only a file's output held back meanwhile.
  bool OtherRuleMakesSense(const sense::Verdict& verdict) {
    if (facts_.passwordForm || verdict.ruleShown || IsStandardStream(source_) || IsStandardStream(destination_)) {
      return false;
    }
    const KeystreamGuess& guess = Guess();
    facts_.doubt = guess.doubt;
    if (!OtherRuleWorthTrying(guess.doubt, verdict)) return false;
    facts_.otherRuleTried = true;
    try {
      // The very file the run opened, with an offset of its own: not the
      // name again, which may lead elsewhere by now.
      const std::string opened = "/proc/self/fd/" + std::to_string(sourceFd_);
      kernel::UniqueFd again = kernel::OpenFile(opened.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
      if (!again.Valid()) return false;
      SilentMessages silent;
      const SensedDecryption other =
          DecryptSensed(silent, std::make_unique<TDescriptorReader>(std::move(again), ByteString(source_)), nullptr,
                        nullptr, DecryptionChoices(options_.compat, ImportedAs(!guess.restarted)));
      return other.done && other.verdict.ruleShown;
    } catch (const EStreamError&) {
      return false;  // the first reading stands
    }
  }

  const KeystreamGuess& Guess() {
    if (!guess_) {
      std::optional<std::vector<std::uint8_t>> blob;
      if (sourceFd_ >= 0) blob = key_header::KeyBlobOf(sourceFd_);
      guess_ = blob ? GuessKeystream(*blob) : KeystreamGuess{};
      // Standard input cannot be looked at again: the key is not known.
      if (!blob) guess_->doubt = RuleDoubt::kSlight;
    }
    return *guess_;
  }

  ConsoleMessageBox& box_;
  const std::string& source_;
  int sourceFd_;
  const std::string& destination_;
  const char* password_;
  const CommandOptions& options_;
  DecryptionFacts facts_;
  sense::Verdict verdict_;
  std::optional<KeystreamGuess> guess_;
  bool otherRuleChosen_ = false;
};

}  // namespace

int RunFileProcedure(FileDirection direction, const std::string& source, const std::string& destination,
                     const CommandOptions& options) {
  const bool encrypting = direction == FileDirection::kEncrypt;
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
  const bool judgeForTerminal = !encrypting && facts.standardOutputIsTerminal && !options.force;
  facts.content = encrypting         ? OutputContent::kCiphertext
                  : judgeForTerminal ? OutputContent::kText
                                     : OutputContent::kBinaryPlaintext;
  if (const std::optional<CatalogId> refusal = OutputRefusal(facts)) {
    PrintMessage(*refusal, {destination});
    return kExitFailure;
  }
  if (judgeForTerminal && opened && opened->Size() > std::int64_t{kTextLimitBytes}) {
    PrintMessage(CatalogId::kTooLargeForTerminal, {source, std::to_string(kTextLimitMiB)});
    return kExitFailure;
  }

  const bool inBatch = options.batchPassword != nullptr;
  if (!inBatch) {
    if (const int usage = CheckCompat(options.compat, encrypting, options.password.Given(), options.quiet)) {
      return usage;
    }
  }

  const std::string sourceName = sourceIsStdin ? Shown(CatalogId::kStandardInput) : source;
  const std::string destinationName = destinationIsStdout ? Shown(CatalogId::kStandardOutput) : destination;
  // Standard input cannot be looked at without taking the bytes from the
  // procedure, so only files are judged.
  std::optional<std::vector<std::uint8_t>> start;
  if (!encrypting && opened) start = key_header::FirstBytes(opened->Descriptor());
  if (!encrypting && !sourceIsStdin && !SuitsPasswordChoice(start, options.password.Given(), sourceName, true)) {
    return kExitFailure;
  }
  if (!encrypting && !options.password.Given() && !KeyContainerToDecryptWith(sourceName, start)) return kExitFailure;

  // For a recipient, the procedure's session key is wrapped under their
  // public key instead of the user's own, for this run only; a key that
  // came from the platform gets the data the platform's way.
  std::optional<cryptoapi::RsaPublicKey> recipient;
  bool platformRecipient = false;
  if (encrypting && options.recipient) {
    recipient = ReadRecipientKeyFile(*options.recipient, &platformRecipient);
    if (!recipient) return kExitFailure;
  }
  const ScopedRecipient wrappingFor(recipient);

  std::optional<LoadedPassword> ownPassword;
  if (!inBatch) {
    ownPassword.emplace(LoadPassword(options.password, encrypting, TerminalOf(options)));
    if (ownPassword->status != kExitSuccess) return ownPassword->status;
    if (encrypting) WarnOfSharedKeystream(options, *ownPassword);
  }
  const LoadedPassword& password = inBatch ? *options.batchPassword : *ownPassword;
  const char* secret = password.secret ? password.secret->c_str() : nullptr;

  std::optional<HeldStandardOutput> held = judgeForTerminal ? HeldStandardOutput::Hold() : std::nullopt;
  if (judgeForTerminal) {
    if (!held) {
      PrintMessage(CatalogId::kCannotWriteOutput, {destinationName, SystemReason(errno)});
      return kExitFailure;
    }
  }
  ConsoleMessageBox box({sourceName, destinationName},
                        {options.quiet, true, judgeForTerminal, check ? &*check : nullptr});
  std::optional<ProgressLine> progress;
  std::optional<toolkit::ScopedTransferObserver> observing;
  if (!inBatch && !options.quiet && ::isatty(STDERR_FILENO) == 1) {
    progress.emplace(STDERR_FILENO);
    observing.emplace(*progress);
  }
  const MessageRoles roles{sourceName, destinationName};
  bool done = false;
  try {
    if (encrypting) {
      done = EncryptFile(box, source, destination, secret, EncryptionChoices(options.compat, platformRecipient));
    } else {
      done = FileDecryption(box, source, opened ? opened->Descriptor() : -1, destination, secret, options, sourceName)
                 .Run();
    }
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
      PrintMessage(CatalogId::kFolderNotSynced, {destination, SystemReason(check->CommitError())});
      return kExitSuccess;
    case toolkit::DestinationCheck::Outcome::kNameTaken:
      PrintMessage(CatalogId::kDestinationAppeared, {destination});
      return kExitFailure;
    case toolkit::DestinationCheck::Outcome::kChanged:
      PrintMessage(CatalogId::kDestinationChanged, {destination});
      return kExitFailure;
    default:
      break;
  }
  if (!done && !encrypting && !password.secret) HintAtMissingKey(start, sourceName);
  if (held) return done ? ShowHeldPlaintext(*held, box) : kExitFailure;
  if (done && recipient && !options.quiet) PrintMessage(CatalogId::kSentToRecipient, {recipient->Fingerprint()});
  return done ? kExitSuccess : kExitFailure;
}

}  // namespace cipherdesk::cli
