#include "crypto/buffer_allocation.h"

#include <new>

#include "crypto/buffer_allocation_fault_seam.h"

namespace cipherdesk {

std::unique_ptr<BYTE[]> AllocateBuffer(std::size_t size) {
  if (BufferAllocationFaultDue()) return nullptr;
  return std::unique_ptr<BYTE[]>(new (std::nothrow) BYTE[size]());
}

}  // namespace cipherdesk
