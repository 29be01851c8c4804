// The stand-in for the provider's fault injection in every program but the
// tests (see cmake/FaultSeams.cmake): no operation is ever made to fail, and
// nothing can arm a fault.

#include "platform/cryptoapi/fault_injection_seam_state.h"

namespace cipherdesk::cryptoapi {

DWORD TakeInjectedFault(std::string_view) { return 0; }

}  // namespace cipherdesk::cryptoapi
