#include "platform/toolkit/stream_faults_seam.h"

#include <algorithm>
#include <atomic>

#include "file_engine/stream_faults_seam_state.h"

namespace cipherdesk::toolkit {
namespace {

// Bytes that may still reach files, or come from them; negative while no
// such fault is armed.
std::atomic<std::int64_t> writeAllowance{-1};
std::atomic<std::int64_t> readAllowance{-1};
std::atomic<bool> readsFail{false};
std::atomic<bool> syncsFail{false};

// Of `count` bytes, how many `allowance` lets through; takes them from it.
std::size_t Claim(std::atomic<std::int64_t>& allowance, std::size_t count) noexcept {
  std::int64_t left = allowance.load(std::memory_order_relaxed);
  for (;;) {
    if (left < 0) return count;
    const auto granted = static_cast<std::int64_t>(std::min<std::uint64_t>(count, static_cast<std::uint64_t>(left)));
    if (allowance.compare_exchange_weak(left, left - granted, std::memory_order_relaxed)) {
      return static_cast<std::size_t>(granted);
    }
  }
}

}  // namespace

void FailFileWritesAfter(std::int64_t bytes) {
  writeAllowance.store(std::max<std::int64_t>(bytes, 0), std::memory_order_relaxed);
}

void FailFileReads(bool fail) { readsFail.store(fail, std::memory_order_relaxed); }

void FailFileReadsAfter(std::int64_t bytes) {
  readAllowance.store(std::max<std::int64_t>(bytes, 0), std::memory_order_relaxed);
}

void FailFileSyncs(bool fail) { syncsFail.store(fail, std::memory_order_relaxed); }

void ClearStreamFaults() {
  writeAllowance.store(-1, std::memory_order_relaxed);
  readAllowance.store(-1, std::memory_order_relaxed);
  readsFail.store(false, std::memory_order_relaxed);
  syncsFail.store(false, std::memory_order_relaxed);
}

namespace detail {

bool WriteFaultArmed() noexcept { return writeAllowance.load(std::memory_order_relaxed) >= 0; }

std::size_t ClaimWriteAllowance(std::size_t count) noexcept { return Claim(writeAllowance, count); }

bool ReadFaultArmed() noexcept { return readsFail.load(std::memory_order_relaxed); }

std::size_t ClaimReadAllowance(std::size_t count) noexcept { return Claim(readAllowance, count); }

void ReturnReadAllowance(std::size_t unused) noexcept {
  if (unused == 0) return;
  std::int64_t left = readAllowance.load(std::memory_order_relaxed);
  while (left >= 0 && !readAllowance.compare_exchange_weak(left, left + static_cast<std::int64_t>(unused),
                                                           std::memory_order_relaxed)) {
  }
}

bool SyncFaultArmed() noexcept { return syncsFail.load(std::memory_order_relaxed); }

}  // namespace detail
}  // namespace cipherdesk::toolkit
