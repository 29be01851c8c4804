/*
 * Moves whole texts through the raw descriptors, printing the reason when a read or write fails.
 */
#include "cli/support/standard_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "cli/support/catalog.h"
#include "cli/support/console.h"
#include "cli/support/text_limits.h"
#include "platform/kernel/fd_io.h"

namespace cipherdesk::cli {

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

std::optional<std::string> ReadStandardInput() {
  std::string data;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t got = kernel::ReadSome(STDIN_FILENO, buffer.data(), buffer.size());
    if (got < 0) {
      PrintMessage(CatalogId::kCannotReadInput, {Shown(CatalogId::kStandardInput), SystemReason(errno)});
      return std::nullopt;
    }
    // Only the end of input returns the text; a failed read drops what was gathered so far.
    if (got == 0) return data;
    // Checked before appending, so `data` never holds more than the limit: exactly 16777216 bytes
    // pass, one more is refused.
    if (data.size() + static_cast<std::size_t>(got) > kTextLimitBytes) {
      PrintMessage(CatalogId::kInputTooLarge, {std::to_string(kTextLimitMiB)});
      return std::nullopt;
    }
    data.append(buffer.data(), static_cast<std::size_t>(got));
  }
}

// If the flush fails, `data` is not written at all and errno is the flush's. A count short of the
// full size is a failure too.
bool WriteStandardOutput(std::string_view data) {
  // Whatever the C library holds for standard output goes first.
  if (std::fflush(stdout) != 0 || kernel::WriteAll(STDOUT_FILENO, data.data(), data.size()) != data.size()) {
    PrintMessage(CatalogId::kCannotWriteOutput, {Shown(CatalogId::kStandardOutput), SystemReason(errno)});
    return false;
  }
  return true;
}

}  // namespace cipherdesk::cli
