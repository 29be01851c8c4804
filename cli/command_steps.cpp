/*
 * Holds the steps that commands share around the cipher procedures: declaring common options,
 * moving text through standard input and output, and judging data before it is decrypted. The
 * helpers that can fail print their own message and return an empty optional or false, so a caller
 * only has to stop. The checks before decrypting work from the data's first bytes; when those
 * could not be read they let the run go on, leaving the error to the decryption itself.
 */
#include "cli/command_steps.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "cli/language.h"
#include "cli/text_limits.h"
#include "format/key_header/sniffing.h"
#include "platform/cryptoapi/blob_unwrapping.h"
#include "platform/kernel/codepage950.h"
#include "platform/kernel/fd_io.h"
#include "platform/kernel/file_checks.h"
#include "platform/kernel/unique_fd.h"
#include "platform/keys/key_backup.h"
#include "platform/keys/key_store.h"
#include "platform/toolkit/errors.h"
#include "text/hex_codec.h"

namespace cipherdesk::cli {

void DeclarePasswordOptions(OptionList& options, SecretSource& choice, bool allowStdin, bool encrypting) {
  options.Flag("-p,--password", encrypting ? Say::kHelpPasswordTwice : Say::kHelpPasswordOnce, choice.ask);
  // Excluding acts on the option just declared, so each exclusion must directly follow its option.
  // Together they allow at most one of the three password sources.
  options.Value("--password-file", "FILE", Say::kHelpPasswordFile, choice.file).Excluding("--password");
  if (allowStdin) {
    options.Flag("--password-stdin", Say::kHelpPasswordStdin, choice.fromStdin)
        .Excluding("--password")
        .Excluding("--password-file");
  }
}

void DeclareCompat(OptionList& options, CompatChoice& compat) {
  options.Value("--compat", "WHICH", Say::kHelpCompat, compat.value);
}

void DeclareQuiet(OptionList& options, bool& quiet) { options.Flag("-q,--quiet", Say::kHelpQuiet, quiet); }

Terminal& TerminalOf(const CommandOptions& options) {
  return options.terminal != nullptr ? *options.terminal : ControllingTerminal();
}

std::string Shown(Say what) { return Text(what, RunLanguage()); }

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

std::optional<ByteString> ToSystemText(const std::string& utf8, const std::string& what) {
  // Checked first because the text later travels as a C string, which would end silently at a zero
  // byte.
  if (utf8.find('\0') != std::string::npos) {
    Tell(Say::kHoldsZeroByte, {what});
    return std::nullopt;
  }
  std::string bad;
  std::optional<ByteString> converted = cp950::FromUtf8(utf8, &bad);
  if (!converted) {
    // An empty `bad` means the input was not valid UTF-8; otherwise it holds the character that
    // code page 950 lacks.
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
    // Tested before appending, so `data` never grows past the limit; input of exactly the limit is
    // accepted. Empty input returns an empty string, not nullopt.
    if (data.size() + static_cast<std::size_t>(got) > kTextLimitBytes) {
      Tell(Say::kInputTooLarge, {std::to_string(kTextLimitMiB)});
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

std::optional<std::vector<std::uint8_t>> FirstBytesOfHex(const ByteString& hexText) {
  try {
    // Two digits make one byte, so the cut never splits a pair, and substr simply takes less from
    // a shorter text. A bad digit beyond the cut goes unnoticed here.
    const ByteString bytes = HexToBytes(hexText.substr(0, 2 * key_header::kSniffedBytes));
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  } catch (const EConvertError&) {
    return std::nullopt;  // StringDecrypt reports it
  }
}

// Refuses two mismatches: a password given for key-header data, and no password for non-empty data
// without a key header. Everything else goes on.
bool SuitsPasswordChoice(const std::optional<std::vector<std::uint8_t>>& start, bool passwordGiven,
                         const std::string& sourceName, bool stdinOffered) {
  if (!start) return true;
  const bool keyHeader = key_header::LooksLikeKeyHeader(*start);
  if (passwordGiven && keyHeader) {
    Tell(Say::kKeyHeaderWithPassword, {sourceName});
    return false;
  }
  // Empty data is the procedure's to report, as it always has.
  if (!passwordGiven && !keyHeader && !start->empty()) {
    const Say options = stdinOffered ? Say::kPasswordOptionsWithStdin : Say::kPasswordOptionsWithoutStdin;
    Tell(Say::kPasswordDataWithoutPassword, {sourceName, Shown(options)});
    return false;
  }
  return true;
}

bool KeyContainerToDecryptWith(const std::string& sourceName, const std::optional<std::vector<std::uint8_t>>& start) {
  const std::optional<cryptoapi::ContainerLocation> location = cryptoapi::DefaultContainerLocation();
  // Without a data folder or with a refused store the procedure says why.
  if (!location) return true;
  const DWORD container = cryptoapi::CheckContainer(*location);
  // Only a missing container is refused at this point; other errors are left to the procedure.
  if (container == NTE_BAD_KEYSET) {
    Tell(Say::kNoKeyContainerToDecrypt, {sourceName, cryptoapi::ContainerFolderPath(*location)});
    return false;
  }
  if (container != 0 || !start) return true;
  // A container that lost its exchange pair: the data wrapped for it cannot
  // be opened until the pair is back, and nothing else made in its place
  // would open it.
  const std::uint32_t blobLength = key_header::KeyBlobLength(*start);
  // A length of 0 leaves nothing to compare with the stored keys, so the run goes on.
  if (blobLength == 0 || cryptoapi::HoldsKeyForBlob(*location, blobLength)) return true;
  const cryptoapi::Outcome<cryptoapi::RsaKeyPair> exchange =
      cryptoapi::LoadPair(*location, cryptoapi::PairKind::Exchange);
  // Refuses only when the exchange pair is reported absent. A pair that loads but has another
  // length, or fails for another reason, passes; after a failed decryption HintAtMissingKey can
  // still explain the length mismatch.
  if (exchange.ok() || exchange.error() != NTE_NO_KEY) return true;
  Tell(Say::kExchangePairMissing, {sourceName, cryptoapi::ContainerFolderPath(*location)});
  return false;
}

// Stays silent unless a blob length can be read, the container can be located and no key in it
// fits that length, so the hint does not blame a missing key for other failures.
void HintAtMissingKey(const std::optional<std::vector<std::uint8_t>>& start, const std::string& sourceName) {
  if (!start) return;
  const std::uint32_t blobLength = key_header::KeyBlobLength(*start);
  if (blobLength == 0) return;
  const std::optional<cryptoapi::ContainerLocation> location = cryptoapi::DefaultContainerLocation();
  if (!location || cryptoapi::HoldsKeyForBlob(*location, blobLength)) return;
  Tell(Say::kWrappedForMissingKey, {sourceName, std::to_string(cryptoapi::WrappingKeyBits(blobLength))});
}

void WarnOfPasswordForm(const CommandOptions& options, const LoadedPassword& password) {
  // `secret` is empty when no password was given, so the key-header form gets no warning.
  if (password.secret && !options.quiet) Tell(Say::kPasswordFormWarning);
}

}  // namespace cipherdesk::cli
