#pragma once
// The provider side of fault_injection_seam.h. Answered by fault_injection_seam.cpp in
// the test programs, and by the unarmed fault_injection_seam_unarmed.cpp everywhere
// else (see cmake/FaultSeams.cmake).

#include <optional>
#include <string_view>

#include "platform/kernel/last_error.h"

namespace cipherdesk::cryptoapi {

// The error an armed fault makes `operation` fail with now, counting the call
// against the fault's skip count. nullopt (after one relaxed atomic load) when
// no fault is armed.
[[nodiscard]] std::optional<DWORD> TakeInjectedFault(std::string_view operation);

}  // namespace cipherdesk::cryptoapi
