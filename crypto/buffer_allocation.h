#pragma once
// The procedures' working buffers (key blob, chunk). An allocation that cannot
// be satisfied gives null rather than raising, so the procedure can say so in
// its own message. Tests can make allocations fail to reach those messages
// (buffer_allocation_fault_seam.h).

#include <cstddef>
#include <memory>

#include "platform/cryptoapi/cryptoapi.h"

namespace cipherdesk {

// Zero-filled, or null when the memory cannot be had.
[[nodiscard]] std::unique_ptr<BYTE[]> AllocateBuffer(std::size_t size);

}  // namespace cipherdesk
