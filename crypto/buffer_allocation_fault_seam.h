#pragma once
// A seam for tests: make the procedures' buffer allocations fail, to reach
// the messages that say so. Only the test programs have the armed seam (see
// cmake/FaultSeams.cmake); elsewhere no allocation is ever made to fail.

namespace cipherdesk {

// After `skip` successful allocations, the next one fails (once).
void FailBufferAllocation(unsigned skip);
void ClearBufferAllocationFault();

// Whether the allocation about to be made is the one to fail; counts it
// against the armed fault.
[[nodiscard]] bool BufferAllocationFaultDue() noexcept;

}  // namespace cipherdesk
