// The buffer allocation fault, armed by the tests (see
// buffer_allocation_fault_seam.h).

#include "crypto/buffer_allocation_fault_seam.h"

#include <atomic>

namespace cipherdesk {
namespace {

// -1: no fault armed; otherwise the number of allocations still let through.
std::atomic<long> allocationsBeforeFault{-1};

}  // namespace

bool BufferAllocationFaultDue() noexcept {
  long remaining = allocationsBeforeFault.load(std::memory_order_relaxed);
  while (remaining >= 0) {
    const long next = remaining == 0 ? -1 : remaining - 1;
    if (allocationsBeforeFault.compare_exchange_weak(remaining, next, std::memory_order_relaxed)) {
      return remaining == 0;
    }
  }
  return false;
}

void FailBufferAllocation(unsigned skip) { allocationsBeforeFault.store(static_cast<long>(skip)); }

void ClearBufferAllocationFault() { allocationsBeforeFault.store(-1); }

}  // namespace cipherdesk
