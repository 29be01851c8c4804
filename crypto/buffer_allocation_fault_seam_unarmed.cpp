// The stand-in for the buffer allocation fault in every program but the
// tests (see cmake/FaultSeams.cmake): no allocation is ever made to fail.

#include "crypto/buffer_allocation_fault_seam.h"

namespace cipherdesk {

bool BufferAllocationFaultDue() noexcept { return false; }

}  // namespace cipherdesk
