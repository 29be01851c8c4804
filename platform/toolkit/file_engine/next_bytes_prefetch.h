#pragma once
// Asks the processor for the cache lines of the next call's bytes while the
// caller works on this call's. The procedures take a file in chunks of one
// size, copying each out of a read-ahead buffer and into a write-behind one
// that another thread filled or empties; fetched only when the copy needs
// them, those lines would keep the copy waiting for another core's cache on
// every chunk. A prefetch never faults and changes no byte. Internal to the
// toolkit layer.

#include <algorithm>
#include <cstddef>

namespace cipherdesk::toolkit::detail {

// Large calls gain nothing from it: the processor follows a long copy itself.
inline constexpr std::size_t kLargestPrefetch = 4096;

// The first min(length, kLargestPrefetch) bytes at `bytes`, which are about
// to be read.
inline void PrefetchForReading(const char* bytes, std::size_t length) noexcept {
  const std::size_t end = std::min(length, kLargestPrefetch);
  for (std::size_t at = 0; at < end; at += 64) __builtin_prefetch(bytes + at, 0, 3);
}

// Likewise for bytes that are about to be written.
inline void PrefetchForWriting(char* bytes, std::size_t length) noexcept {
  const std::size_t end = std::min(length, kLargestPrefetch);
  for (std::size_t at = 0; at < end; at += 64) __builtin_prefetch(bytes + at, 1, 3);
}

}  // namespace cipherdesk::toolkit::detail
