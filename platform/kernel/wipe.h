#pragma once
// Wiping secrets: passwords, key material and plaintext are overwritten
// before their memory is given back.

#include <cstddef>

namespace cipherdesk::kernel {

// Overwrites `size` bytes at `data` with zeros in a way the optimiser may not
// drop. Null or empty is allowed.
void WipeMemory(void* data, std::size_t size) noexcept;

}  // namespace cipherdesk::kernel
