#pragma once
// The check for sense on a thread of its own: every decryption passes
// through it, and counting the bytes of each chunk would otherwise add a
// good part to the decryption's own time. The plaintext goes over in
// batches, two at most in flight (so a fast writer waits rather than the
// memory grows), each wiped once looked at. Where no thread can be had, the
// check runs on the caller's.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "sense/plaintext_check.h"

namespace cipherdesk::sense {

class ConcurrentCheck {
 public:
  explicit ConcurrentCheck(std::size_t chunkBytes);
  // Waits for the thread; what was held is wiped.
  ~ConcurrentCheck();
  ConcurrentCheck(const ConcurrentCheck&) = delete;
  ConcurrentCheck& operator=(const ConcurrentCheck&) = delete;

  void Feed(std::span<const std::uint8_t> bytes);
  // The verdict on all that was fed, once the thread has looked at it all.
  [[nodiscard]] Verdict Finish();

  static constexpr std::size_t kBatchBytes = 256 * 1024;

 private:
  void HandOver();
  void Work();

  PlaintextCheck check_;
  std::vector<std::uint8_t> filling_;  // the caller's batch
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::uint8_t> handed_;  // the thread's batch
  bool pending_ = false;              // handed_ waits to be looked at
  bool stop_ = false;
  std::optional<std::thread> thread_;
};

}  // namespace cipherdesk::sense
