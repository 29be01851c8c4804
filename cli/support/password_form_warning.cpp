/*
 * Tells the user about the password form when a password was loaded, unless quiet was asked for.
 */
#include "cli/support/password_form_warning.h"

#include "cli/support/console.h"

namespace cipherdesk::cli {

void WarnOfPasswordForm(const CommandOptions& options, const LoadedPassword& password) {
  if (password.secret && !options.quiet) Tell(Say::kPasswordFormWarning);
}

}  // namespace cipherdesk::cli
