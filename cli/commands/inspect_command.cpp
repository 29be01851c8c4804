// `cipherdesk-cli inspect FILE...`: which form each file's first bytes show,
// which key of the user's container opens it, and whether it needs --compat
// where that can be told. It reads, and changes nothing: no key container is
// made by it.

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "cli/commands/commands.h"
#include "cli/support/console.h"
#include "cli/support/escaped.h"
#include "cli/support/keystream_guess.h"
#include "cli/support/language.h"
#include "format/key_header/first_bytes.h"
#include "format/key_header/sniffing.h"
#include "platform/cryptoapi/blob_unwrapping.h"
#include "platform/kernel/fd_io.h"
#include "platform/kernel/file_checks.h"
#include "platform/kernel/path_walk.h"
#include "platform/kernel/unique_fd.h"

namespace cipherdesk::cli {
namespace {

// What a file's first bytes are: enough for the key header of the largest
// key.
struct Start {
  std::vector<std::uint8_t> bytes;  // up to key_header::kHeaderRoom
  // The size of the whole file as fstat gave it, not the size of `bytes`: a long file has only its
  // start in memory, and the count of data bytes after the header is worked out from this.
  std::uint64_t length = 0;
};

// On failure returns nullopt with an errno value in `error`, which the caller turns into text.
// O_NONBLOCK keeps the open of a named pipe from waiting for a writer, and O_NOCTTY keeps a
// terminal from becoming the controlling one. The type is then checked on the open descriptor, so
// it belongs to the very file that is read.
std::optional<Start> ReadStart(const std::string& path, int& error) {
  const kernel::UniqueFd fd = kernel::OpenWalked(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  struct stat status {};
  if (!fd.Valid() || ::fstat(fd.Get(), &status) != 0) {
    error = errno;
    return std::nullopt;
  }
  // A folder opens for reading without an error, so it has to be turned away here. No system call
  // failed, which is why an error number is chosen by hand: EISDIR for a folder, EINVAL for a
  // pipe, socket or device.
  if (!S_ISREG(status.st_mode)) {
    error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    return std::nullopt;
  }
  std::optional<std::vector<std::uint8_t>> bytes = key_header::ReadStart(fd.Get(), key_header::kHeaderRoom);
  if (!bytes) {
    error = errno;
    return std::nullopt;
  }
  Start start;
  start.bytes = std::move(*bytes);
  start.length = static_cast<std::uint64_t>(status.st_size);
  return start;
}

// The newline is added after the escaping, so it goes out as a real line end. True means only that
// stdio took the bytes; RunInspect flushes to learn whether they got out.
bool Print(const std::string& line) {
  const std::string text = Escaped(line) + "\n";
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

std::string Number(std::uint64_t value) { return std::to_string(value); }

// The key-header lines: the header, then which key opens it.
bool DescribeKeyHeader(const std::string& file, const Start& start, std::uint32_t blobLength) {
  const Language language = RunLanguage();
  // Four bytes come before the blob. The sum is made in 64 bits so that a large blobLength cannot
  // wrap it to a small number. A blob of 140 bytes gives a header of 144, and a file of 1000 bytes
  // then has 856 bytes of data.
  const std::uint64_t headerLength = 4 + std::uint64_t{blobLength};
  const unsigned bits = cryptoapi::WrappingKeyBits(blobLength);
  // Has to come before the span below, which would otherwise reach past the bytes that were read.
  // With a blob of 140 bytes, a file of 100 bytes ends here. A cut header is a finding, not a
  // failure: the result is only whether the line was printed.
  if (start.bytes.size() < headerLength) {
    return Print(Text(CatalogId::kInspectHeaderCut, language, {file, Number(blobLength), Number(start.length)}));
  }
  bool printed = Print(Text(CatalogId::kInspectKeyHeader, language,
                            {file, Number(blobLength), Number(bits), Number(start.length - headerLength)}));
  const KeystreamGuess key = GuessKeystream(std::span(start.bytes.data() + 4, blobLength));
  // That no key opens the header is also an answer, so the exit status stays a success if both
  // lines were printed.
  if (!key.opened) return printed && Print(Text(CatalogId::kInspectNoKey, language));
  // Where the key cannot tell who wrote the data, neither can this.
  const CatalogId opened = !key.byDecryptOnlyKey           ? CatalogId::kInspectOpenedByOwn
                           : key.doubt == RuleDoubt::kReal ? CatalogId::kInspectOpenedForRecipient
                                                           : CatalogId::kInspectOpenedByDecryptOnly;
  return printed && Print(Text(opened, language, {key.fingerprint, Number(key.sessionKeyBits)}));
}

}  // namespace

// A file that cannot be read is reported and the run goes on, but the exit status stays a failure:
// with the second of three files missing, the first and third are still described. Output that
// cannot be written ends the run at once.
int RunInspect(const std::vector<std::string>& files) {
  int status = kExitSuccess;
  for (const std::string& file : files) {
    int error = 0;
    const std::optional<Start> start = ReadStart(file, error);
    if (!start) {
      PrintMessage(CatalogId::kCannotInspectSource, {file, SystemReason(error)});
      status = kExitFailure;
      continue;
    }
    bool printed = false;
    // Empty files are told apart first, or they would fall through to the password message, since
    // they hold no key header either.
    if (start->bytes.empty()) {
      printed = Print(Text(CatalogId::kInspectEmpty, RunLanguage(), {file}));
    } else if (const std::uint32_t blobLength = key_header::KeyBlobLength(start->bytes); blobLength != 0) {
      printed = DescribeKeyHeader(file, *start, blobLength);
    } else {
      // Reached by elimination: there are bytes, but KeyBlobLength found no key header in them.
      printed = Print(Text(CatalogId::kInspectPasswordData, RunLanguage(), {file, Number(start->length)}));
    }
    // A full disk or a closed pipe may show only when the buffer is flushed. Flushing after each
    // file stops the run at the first one whose lines were lost.
    if (!printed || std::fflush(stdout) != 0) {
      PrintMessage(CatalogId::kCannotWriteOutput,
                   {Text(CatalogId::kStandardOutput, RunLanguage()), SystemReason(errno)});
      return kExitFailure;
    }
  }
  return status;
}

namespace {

class InspectCommand final : public Command {
 public:
  std::string_view Name() const override { return "inspect"; }

  CommandHelp Help() const override {
    return {CatalogId::kHelpInspectSummary,
            {},
            {{"cipherdesk-cli inspect report.pdf.EnCrypt", {}}, {"cipherdesk-cli inspect *.EnCrypt", {}}},
            {}};
  }

  void DeclareOptions(OptionList& options) override {
    options.Positionals("FILE", CatalogId::kHelpInspectFiles, files_);
  }

  int Run() override { return RunInspect(files_); }

 private:
  std::vector<std::string> files_;
};

}  // namespace

std::unique_ptr<Command> MakeInspectCommand() { return std::make_unique<InspectCommand>(); }

}  // namespace cipherdesk::cli
