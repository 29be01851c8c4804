#pragma once
// A seam for tests: make a named provider operation fail with a chosen error.
// With no fault armed the provider behaves normally; the check costs one
// relaxed atomic load per call. Only the test programs have it (see
// cmake/FaultSeams.cmake).

#include <string_view>

#include "platform/kernel/last_error.h"

namespace cipherdesk::cryptoapi {

// Make the operation called `operation` (its system name, e.g. "CryptGetUserKey")
// fail with `error`, which is never 0. `skip` successful calls of it pass first; the fault then
// stays armed until cleared, so every later call fails too unless `once` is set.
void InjectFault(std::string_view operation, DWORD error, unsigned skip = 0, bool once = false);

void ClearFaults();

}  // namespace cipherdesk::cryptoapi
