#include "cli/commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "cli/console.h"
#include "cli/form_sniffing.h"
#include "cli/key_commands.h"
#include "cli/language.h"
#include "cli/output_policy.h"
#include "cli/progress_line.h"
#include "crypto/cipher_procedures.h"
#include "platform/kernel/codepage950.h"
#include "platform/kernel/fd_io.h"
#include "platform/kernel/file_checks.h"
#include "platform/kernel/unique_fd.h"
#include "platform/toolkit/destination_check.h"
#include "platform/toolkit/errors.h"
#include "platform/toolkit/system_path.h"
#include "platform/toolkit/transfer_observer.h"
#include "text/hex_codec.h"

namespace cipherdesk::cli {
namespace {

// Room for the key header in front of the ciphertext: far more than the blob
// of any key-exchange key (a 16384-bit key gives 2060 bytes).
constexpr std::size_t kKeyHeaderRoom = 4 + 16384;

// The text commands hold their whole input in memory, several times over;
// beyond this a text is a file and belongs to the file commands.
constexpr std::size_t kLongestStandardInput = std::size_t{16} << 20;

Terminal& TerminalOf(const CommandOptions& options) {
  return options.terminal != nullptr ? *options.terminal : ControllingTerminal();
}

std::string Shown(Say what) { return Text(what, RunLanguage()); }

// A terminal text (UTF-8) as the system's code page 950 bytes, or nothing
// after saying which character cannot be held.
std::optional<ByteString> ToSystemText(const std::string& utf8, const std::string& what) {
  if (utf8.find('\0') != std::string::npos) {
    Tell(Say::kHoldsZeroByte, {what});
    return std::nullopt;
  }
  std::string bad;
  std::optional<ByteString> converted = cp950::FromUtf8(utf8, &bad);
  if (!converted) {
    if (bad.empty()) {
      Tell(Say::kNotUtf8, {what});
    } else {
      Tell(Say::kNotInCodePage, {what, bad});
    }
  }
  return converted;
}

std::optional<std::string> ReadStandardInput() {
  std::string data;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t got = kernel::ReadSome(STDIN_FILENO, buffer.data(), buffer.size());
    if (got < 0) {
      Tell(Say::kCannotReadInput, {Shown(Say::kStandardInput), SystemReason(errno)});
      return std::nullopt;
    }
    if (got == 0) return data;
    if (data.size() + static_cast<std::size_t>(got) > kLongestStandardInput) {
      Tell(Say::kInputTooLarge);
      return std::nullopt;
    }
    data.append(buffer.data(), static_cast<std::size_t>(got));
  }
}

bool WriteStandardOutput(std::string_view data) {
  // Whatever the C library holds for standard output goes first.
  if (std::fflush(stdout) != 0 || kernel::WriteAll(STDOUT_FILENO, data.data(), data.size()) != data.size()) {
    Tell(Say::kCannotWriteOutput, {Shown(Say::kStandardOutput), SystemReason(errno)});
    return false;
  }
  return true;
}

// Runs one command's steps and turns what they raise into the printed error
// and a failure status: no error of the toolkit, and no shortage of memory,
// ends the program without a word.
//
// After the command's messages it adds the notes on the user's keys: why a
// stored pair was refused, and where a container made by this run lies.
template <typename Steps>
int Guarded(Steps&& steps, const CommandOptions& options, bool announceContainer = false) {
  // Every procedure opens the key container, the password form's too.
  if (!KeyWorkPossible()) return kExitFailure;
  const KeyNotes notes(announceContainer, options.quiet);
  try {
    return steps();
  } catch (...) {
    PrintCurrentException();
  }
  return kExitFailure;
}

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

// The name the file layer will give the file system for `path`.
std::string FileSystemName(const std::string& path) { return toolkit::SystemPath(path).value_or(path); }

// The first bytes of a file, for telling the forms apart; nullopt when the
// file cannot be read (the procedure then says why, as it always has).
std::optional<std::vector<std::uint8_t>> FirstBytes(const std::string& path) {
  const kernel::UniqueFd fd = kernel::OpenFile(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (!fd.Valid() || !kernel::IsRegularFile(fd.Get())) return std::nullopt;
  std::vector<std::uint8_t> bytes(kSniffedBytes);
  const ssize_t got = kernel::ReadFull(fd.Get(), bytes.data(), bytes.size());
  if (got < 0) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

// The first bytes of a hex text, when it starts as a valid one.
std::optional<std::vector<std::uint8_t>> FirstBytesOfHex(const ByteString& hexText) {
  try {
    const ByteString bytes = HexToBytes(hexText.substr(0, 2 * kSniffedBytes));
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  } catch (const EConvertError&) {
    return std::nullopt;  // StringDecrypt reports it
  }
}

// Decides, before decrypting, whether the data suits the choice of password:
// true to go on. `hintOnFailure` is set when a failure of the key-header
// form should be followed by the hint that the data looks like password data.
bool SuitsPasswordChoice(const std::optional<std::vector<std::uint8_t>>& start, bool passwordGiven,
                         const std::string& sourceName, bool& hintOnFailure) {
  hintOnFailure = false;
  if (!start) return true;
  const bool keyHeader = LooksLikeKeyHeader(*start);
  if (passwordGiven && keyHeader) {
    Tell(Say::kKeyHeaderWithPassword, {sourceName});
    return false;
  }
  hintOnFailure = !passwordGiven && !keyHeader && !start->empty();
  return true;
}

void WarnOfPasswordForm(const CommandOptions& options, const LoadedPassword& password) {
  if (password.secret && !options.quiet) Tell(Say::kPasswordFormWarning);
}

using FileProcedure = bool (CipherProcedures::*)(const char*, const char*, const char*);

struct FileCommand {
  FileProcedure procedure;
  bool encrypting;
};

int RunFileProcedure(const FileCommand& command, const std::string& source, const std::string& destination,
                   const CommandOptions& options) {
  const bool sourceIsStdin = IsStandardStream(source);
  const bool destinationIsStdout = IsStandardStream(destination);
  // Paths are the file system's own bytes (main() sets the file-name code
  // page), passed on unchanged; only texts are code page 950.

  // Looked at once, before the password is asked for: what the run may
  // replace is what is there now (toolkit/destination_check.h).
  std::optional<toolkit::DestinationCheck> check;
  if (!destinationIsStdout) check.emplace(destination);
  OutputFacts facts;
  facts.toStandardOutput = destinationIsStdout;
  facts.standardOutputIsTerminal = destinationIsStdout && StandardOutputIsTerminal();
  facts.destinationExists = check && check->Exists();
  facts.force = options.force;
  facts.content = command.encrypting ? OutputContent::kCiphertext : OutputContent::kBinaryPlaintext;
  if (const std::optional<Say> refusal = OutputRefusal(facts)) {
    Tell(*refusal, {destination});
    return kExitFailure;
  }

  const std::string sourceName = sourceIsStdin ? Shown(Say::kStandardInput) : source;
  const std::string destinationName = destinationIsStdout ? Shown(Say::kStandardOutput) : destination;
  bool hintOnFailure = false;
  // Standard input cannot be looked at without taking the bytes from the
  // procedure, so only files are judged.
  if (!command.encrypting && !sourceIsStdin &&
      !SuitsPasswordChoice(FirstBytes(FileSystemName(source)), options.password.Given(), sourceName,
                           hintOnFailure)) {
    return kExitFailure;
  }

  const LoadedPassword password = LoadPassword(options.password, command.encrypting, TerminalOf(options));
  if (password.status != kExitSuccess) return password.status;
  if (command.encrypting) WarnOfPasswordForm(options, password);

  ConsoleMessageBox box({sourceName, destinationName, !command.encrypting},
                        {options.quiet, true, false, check ? &*check : nullptr});
  CipherProcedures procedures(box);
  std::optional<ProgressLine> progress;
  std::optional<toolkit::ScopedTransferObserver> observing;
  if (!options.quiet && ::isatty(STDERR_FILENO) == 1) {
    progress.emplace(STDERR_FILENO);
    observing.emplace(*progress);
  }
  const bool done = (procedures.*command.procedure)(source.c_str(), destination.c_str(),
                                                    password.secret ? password.secret->c_str() : nullptr);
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
  if (!done && hintOnFailure) Tell(Say::kNoKeyHeaderHint);
  return done ? kExitSuccess : kExitFailure;
}

ConsoleMessageBox::Manner TextManner(const CommandOptions& options) {
  // In English the text commands end silently; in Chinese the procedures'
  // completion texts stay, said once the result is written.
  return {options.quiet, false, true};
}

MessageRoles TextRoles(bool decrypting) {
  return {Shown(Say::kStandardInput), Shown(Say::kStandardOutput), decrypting};
}

}  // namespace

int RunInit(const CommandOptions& options) {
  return Guarded([&] {
    ConsoleMessageBox box({}, {options.quiet, true});
    CipherProcedures procedures(box);
    procedures.InitUser();
    const bool ready = KeyContainerReady();
    // The setup may have failed on the way and yet left a whole container
    // (another process finished it, or a lookup failed once): then its
    // failures were only warnings.
    const bool said = box.HoldsFailure();
    box.Settle(ready);
    if (!ready && !said) Tell(Say::kContainerNotConfirmed);
    return ready ? kExitSuccess : kExitFailure;
  }, options, true);
}

int RunFileEncrypt(const std::string& source, const std::string& destination, const CommandOptions& options) {
  return Guarded([&] { return RunFileProcedure({&CipherProcedures::FileEncrypt, true}, source, destination, options); },
                 options);
}

int RunFileDecrypt(const std::string& source, const std::string& destination, const CommandOptions& options) {
  return Guarded(
      [&] { return RunFileProcedure({&CipherProcedures::FileDecrypt, false}, source, destination, options); },
      options);
}

int RunTextEncrypt(const CommandOptions& options) {
  return Guarded([&] {
    const LoadedPassword password = LoadPassword(options.password, true, TerminalOf(options));
    if (password.status != kExitSuccess) return password.status;
    WarnOfPasswordForm(options, password);
    const std::optional<std::string> input = ReadStandardInput();
    if (!input) return kExitFailure;
    const std::optional<ByteString> text = ToSystemText(*input, Shown(Say::kTheText));
    if (!text) return kExitFailure;

    std::vector<char> output(2 * (text->size() + kKeyHeaderRoom) + 1);
    ConsoleMessageBox box(TextRoles(false), TextManner(options));
    CipherProcedures procedures(box);
    if (!procedures.StringEncrypt(text->c_str(), output,
                                  password.secret ? password.secret->c_str() : nullptr)) {
      return kExitFailure;
    }
    std::string line(output.data());
    line += '\n';
    if (!WriteStandardOutput(line)) return kExitFailure;
    box.ReleaseCompletion();
    return kExitSuccess;
  }, options);
}

int RunTextDecrypt(const CommandOptions& options) {
  return Guarded([&] {
    std::optional<std::string> input = ReadStandardInput();
    if (!input) return kExitFailure;
    if (!input->empty() && input->back() == '\n') input->pop_back();
    const std::optional<ByteString> hexText = ToSystemText(*input, Shown(Say::kTheHexText));
    if (!hexText) return kExitFailure;
    bool hintOnFailure = false;
    if (!SuitsPasswordChoice(FirstBytesOfHex(*hexText), options.password.Given(), Shown(Say::kStandardInput),
                             hintOnFailure)) {
      return kExitFailure;
    }
    const LoadedPassword password = LoadPassword(options.password, false, TerminalOf(options));
    if (password.status != kExitSuccess) return password.status;

    std::vector<char> output(hexText->size() / 2 + 1);
    ConsoleMessageBox box(TextRoles(true), TextManner(options));
    CipherProcedures procedures(box);
    if (!procedures.StringDecrypt(hexText->c_str(), output,
                                  password.secret ? password.secret->c_str() : nullptr)) {
      box.Settle(false);
      if (hintOnFailure) Tell(Say::kNoKeyHeaderHint);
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
  }, options);
}

}  // namespace cipherdesk::cli
