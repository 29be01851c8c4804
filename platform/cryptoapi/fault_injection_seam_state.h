#pragma once
// The provider side of fault_injection_seam.h. Answered by fault_injection_seam.cpp in
// the test programs, and by the unarmed fault_injection_seam_unarmed.cpp everywhere
// else (see cmake/FaultSeams.cmake).

#include <string_view>

#include "platform/kernel/last_error.h"

namespace cipherdesk::cryptoapi {

// The error an armed fault makes `operation` fail with now, counting the call
// against the fault's skip count; 0 (after one relaxed atomic load) when no
// fault is armed. A plain DWORD, not an optional: the stand-in runs in every
// call of the programs' hot loop, and an optional returned through memory
// cost a stalled load there.
[[nodiscard]] DWORD TakeInjectedFault(std::string_view operation);

}  // namespace cipherdesk::cryptoapi
