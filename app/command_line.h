#pragma once
// What the window program is asked to do by its arguments: nothing given
// opens the window as always; --version prints the version; --encrypt and
// --decrypt take the files that follow (after an optional "--") and work on
// them without the window, as the desktop's file manager asks.
//
//   cipherdesk --decrypt ~/a.txt.EnCrypt ~/b.doc.EnCrypt

#include <optional>
#include <string>
#include <vector>

#include "crypto/output_names.h"

namespace cipherdesk {

struct ProgramRequest {
  bool version = false;
  std::optional<FileAction> action;  // none: the window
  std::vector<std::string> files;
  // Set when the arguments cannot be used: what to say (a line, no newline).
  std::optional<std::string> usageError;
};

[[nodiscard]] ProgramRequest ParseArguments(int argc, const char* const* argv);

// The usage lines printed after a usage error.
[[nodiscard]] const char* UsageText();

}  // namespace cipherdesk
