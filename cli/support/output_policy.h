#pragma once
// Where the command line refuses to write, decided before anything runs:
// no silent replacement of an existing file (as age and gpg), no ciphertext
// on a terminal, no binary plaintext on a terminal unless forced.

#include <optional>
#include <string_view>

#include "cli/support/catalog.h"

namespace cipherdesk::cli {

enum class OutputContent {
  kCiphertext,       // binary, never for a terminal
  kBinaryPlaintext,  // or plaintext of unknown kind
  kText,             // hex text, or plaintext that is printable text
};

struct OutputFacts {
  bool toStandardOutput = false;
  bool standardOutputIsTerminal = false;
  bool destinationExists = false;  // a named file only
  bool force = false;
  OutputContent content = OutputContent::kText;
};

// The refusal, or nullopt when writing may go ahead.
[[nodiscard]] std::optional<CatalogId> OutputRefusal(const OutputFacts& facts);

// Whether text would upset a terminal: control characters other than tab,
// line feed and carriage return.
[[nodiscard]] bool LooksBinary(std::string_view bytes);

// "-" names standard input (as a source) or standard output (as a
// destination).
[[nodiscard]] inline bool IsStandardStream(std::string_view path) { return path == "-"; }

}  // namespace cipherdesk::cli
