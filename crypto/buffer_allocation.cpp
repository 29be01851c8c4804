#include "crypto/buffer_allocation.h"

#include <algorithm>

#include "crypto/buffer_allocation_fault_seam.h"

namespace cipherdesk {

Buffer AllocateBuffer(std::size_t size) {
  if (BufferAllocationFaultDue()) return nullptr;
  // calloc, not a value-initialised new[]: the key blob's length comes from
  // the data (up to 1 MiB) and a short or damaged file fills a few bytes of
  // it; calloc takes memory the system hands out zeroed as it is, where new[]
  // would write (and fault in) every page. Never null for a size of 0: an
  // empty key blob is the import's to refuse, not a failed allocation.
  return Buffer(static_cast<BYTE*>(std::calloc(std::max<std::size_t>(size, 1), 1)));
}

}  // namespace cipherdesk
