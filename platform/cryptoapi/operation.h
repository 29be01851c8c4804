#pragma once
// The frame of every API entry point: an armed fault answers first and
// nothing else happens; otherwise the body runs and returns 0 or the error to
// leave as the last error. No exception leaves the API.

#include <new>
#include <string_view>

#include "platform/cryptoapi/cryptoapi.h"
#include "platform/cryptoapi/fault_injection_seam_state.h"

namespace cipherdesk::cryptoapi {

template <class Body>
[[nodiscard]] BOOL RunOperation(std::string_view name, Body&& body) noexcept {
  if (const DWORD fault = TakeInjectedFault(name); fault != 0) {
    SetLastError(fault);
    return FALSE;
  }
  DWORD error = 0;
  try {
    error = body();
  } catch (const std::bad_alloc&) {
    error = NTE_NO_MEMORY;
  } catch (...) {
    error = NTE_FAIL;
  }
  if (error != 0) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

}  // namespace cipherdesk::cryptoapi
