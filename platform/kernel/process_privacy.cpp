/*
 * Applies two process settings, trying the second even when the first is refused, and reports
 * success only if both held.
 */
#include "platform/kernel/process_privacy.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace cipherdesk::kernel {

bool KeepMemoryPrivate() noexcept {
  const rlimit noCore{0, 0};
  const bool limited = ::setrlimit(RLIMIT_CORE, &noCore) == 0;
  const bool undumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
  return limited && undumpable;
}

}  // namespace cipherdesk::kernel
