#pragma once
// Byte buffers for key material: whatever memory they give back is wiped
// first, including the old blocks a growing vector leaves behind.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/kernel/wipe.h"

namespace cipherdesk::cryptoapi {

using kernel::WipeMemory;

template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) {}  // NOLINT: rebinding
  T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
  void deallocate(T* p, std::size_t n) {
    WipeMemory(p, n * sizeof(T));
    std::allocator<T>{}.deallocate(p, n);
  }
  template <class U>
  bool operator==(const WipingAllocator<U>&) const {
    return true;
  }
};

using SecretBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

}  // namespace cipherdesk::cryptoapi
