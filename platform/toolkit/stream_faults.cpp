#include "platform/toolkit/stream_faults.h"

#include <algorithm>
#include <atomic>

#include "platform/toolkit/fault_state.h"

namespace cipherdesk::toolkit {
namespace {

// Bytes that may still reach files; negative while no write fault is armed.
std::atomic<std::int64_t> writeAllowance{-1};
std::atomic<bool> readsFail{false};

}  // namespace

void FailFileWritesAfter(std::int64_t bytes) {
  writeAllowance.store(std::max<std::int64_t>(bytes, 0), std::memory_order_relaxed);
}

void FailFileReads(bool fail) { readsFail.store(fail, std::memory_order_relaxed); }

void ClearStreamFaults() {
  writeAllowance.store(-1, std::memory_order_relaxed);
  readsFail.store(false, std::memory_order_relaxed);
}

namespace detail {

bool WriteFaultArmed() noexcept { return writeAllowance.load(std::memory_order_relaxed) >= 0; }

std::size_t ClaimWriteAllowance(std::size_t count) noexcept {
  std::int64_t left = writeAllowance.load(std::memory_order_relaxed);
  for (;;) {
    if (left < 0) return count;
    const auto granted = static_cast<std::int64_t>(
        std::min<std::uint64_t>(count, static_cast<std::uint64_t>(left)));
    if (writeAllowance.compare_exchange_weak(left, left - granted, std::memory_order_relaxed)) {
      return static_cast<std::size_t>(granted);
    }
  }
}

bool ReadFaultArmed() noexcept { return readsFail.load(std::memory_order_relaxed); }

}  // namespace detail
}  // namespace cipherdesk::toolkit
