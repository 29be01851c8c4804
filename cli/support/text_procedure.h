#pragma once
// What the two text commands' message boxes know: standard input and output
// as the texts' names, and when the procedures' completion is said.

#include "cli/commands/commands.h"
#include "cli/support/catalog.h"
#include "cli/support/console.h"

namespace cipherdesk::cli {

// In English the text commands end silently; in Chinese the procedures'
// completion texts stay, said once the result is written.
[[nodiscard]] inline ConsoleMessageBox::Manner TextManner(const CommandOptions& options) {
  return {options.quiet, false, true};
}

[[nodiscard]] inline MessageRoles TextRoles() {
  return {Shown(CatalogId::kStandardInput), Shown(CatalogId::kStandardOutput)};
}

}  // namespace cipherdesk::cli
