#include "sense/concurrent_check.h"

#include <algorithm>

#include "platform/kernel/wipe.h"
#include "platform/kernel/worker_thread.h"

namespace cipherdesk::sense {

ConcurrentCheck::ConcurrentCheck(std::size_t chunkBytes) : check_(chunkBytes) {
  filling_.reserve(kBatchBytes);
  handed_.reserve(kBatchBytes);
  thread_ = kernel::StartWorkerThread([this] { Work(); });
}

ConcurrentCheck::~ConcurrentCheck() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
    changed_.notify_all();
  }
  if (thread_ && thread_->joinable()) thread_->join();
  kernel::WipeMemory(filling_.data(), filling_.capacity());
  kernel::WipeMemory(handed_.data(), handed_.capacity());
}

void ConcurrentCheck::Feed(std::span<const std::uint8_t> bytes) {
  if (!thread_) {
    check_.Feed(bytes);
    return;
  }
  while (!bytes.empty()) {
    const std::size_t take = std::min(bytes.size(), kBatchBytes - filling_.size());
    filling_.insert(filling_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    bytes = bytes.subspan(take);
    if (filling_.size() == kBatchBytes) HandOver();
  }
}

// The batch goes to the thread once it has looked at the last one.
void ConcurrentCheck::HandOver() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !pending_; });
  std::swap(filling_, handed_);
  pending_ = true;
  changed_.notify_all();
  lock.unlock();
  kernel::WipeMemory(filling_.data(), filling_.size());
  filling_.clear();
}

void ConcurrentCheck::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ || stop_; });
    if (!pending_) return;
    lock.unlock();
    check_.Feed(handed_);
    kernel::WipeMemory(handed_.data(), handed_.size());
    handed_.clear();
    lock.lock();
    pending_ = false;
    changed_.notify_all();
  }
}

Verdict ConcurrentCheck::Finish() {
  if (thread_) {
    if (!filling_.empty()) HandOver();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !pending_; });
  }
  return check_.Finish();
}

}  // namespace cipherdesk::sense
