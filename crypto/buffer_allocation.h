#pragma once
// The procedures' working buffers (key blob, chunk). An allocation that cannot
// be satisfied gives null rather than raising, so the procedure can say so in
// its own message. Tests can make allocations fail to reach those messages
// (buffer_allocation_fault_seam.h).

#include <cstddef>
#include <cstdlib>
#include <memory>

#include "platform/cryptoapi/cryptoapi.h"

namespace cipherdesk {

struct FreeBuffer {
  void operator()(BYTE* buffer) const noexcept { std::free(buffer); }
};

using Buffer = std::unique_ptr<BYTE[], FreeBuffer>;

// Zero-filled, or null when the memory cannot be had.
[[nodiscard]] Buffer AllocateBuffer(std::size_t size);

}  // namespace cipherdesk
