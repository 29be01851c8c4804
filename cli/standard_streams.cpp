/*
 * Passes the switch to the toolkit and reports success unconditionally, testing nothing.
 */
#include "cli/standard_streams.h"

#include "platform/toolkit/standard_streams.h"

namespace cipherdesk::cli {

bool UseStandardStreamsForDash() {
  toolkit::SetDashNamesStandardStreams(true);
  return true;
}

}  // namespace cipherdesk::cli
