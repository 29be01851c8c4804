#pragma once
// The warning a password's encryption gives about its form.

#include "cli/commands/commands.h"
#include "cli/support/password_source.h"

namespace cipherdesk::cli {

// The warning on the password mode's shared keystream, unless quiet.
void WarnOfSharedKeystream(const CommandOptions& options, const LoadedPassword& password);

}  // namespace cipherdesk::cli
