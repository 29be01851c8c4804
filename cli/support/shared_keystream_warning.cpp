/*
 * Prints the warning only when a password was actually loaded; a run without one stays silent.
 */
#include "cli/support/shared_keystream_warning.h"

#include "cli/support/console.h"

namespace cipherdesk::cli {

void WarnOfSharedKeystream(const CommandOptions& options, const LoadedPassword& password) {
  if (password.secret && !options.quiet) PrintMessage(CatalogId::kSharedKeystreamWarning);
}

}  // namespace cipherdesk::cli
