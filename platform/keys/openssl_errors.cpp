#include "platform/keys/openssl_errors.h"

#include <openssl/err.h>

#include <cerrno>

namespace cipherdesk::cryptoapi {

namespace {

bool Drain(bool fetchFailureCounts) {
  if (ERR_peek_error() == 0) return true;
  bool memory = false;
  for (unsigned long error = ERR_get_error(); error != 0; error = ERR_get_error()) {
    const int reason = ERR_GET_REASON(error);
    if (ERR_SYSTEM_ERROR(error)) {
      memory = memory || reason == ENOMEM;
    } else {
      // The default provider's random generator is always there: one that
      // could not be set up lacked the memory for its cipher.
      memory = memory || reason == (ERR_R_MALLOC_FAILURE & ERR_REASON_MASK) ||
               (fetchFailureCounts &&
                (reason == (ERR_R_UNSUPPORTED & ERR_REASON_MASK) || ERR_GET_LIB(error) == ERR_LIB_RAND));
    }
  }
  return memory;
}

}  // namespace

bool RanOutOfMemory() { return Drain(false); }

bool RanOutOfMemoryFetching() { return Drain(true); }

}  // namespace cipherdesk::cryptoapi
