#include "format/age/chunk_pipeline.h"

#include <algorithm>
#include <array>

#include "format/age/stream.h"
#include "platform/kernel/wipe.h"
#include "platform/kernel/worker_thread.h"

namespace cipherdesk::age {
namespace {

// Chunks in flight for each worker: enough that none waits while the
// caller passes the oldest on.
constexpr std::size_t kSlotsPerWorker = 4;

Failure PayloadFailure(FailureDetail detail) { return Failure{FailureClass::kPayload, detail}; }

}  // namespace

ChunkPipeline::ChunkPipeline(Direction direction, const primitives::Key& payloadKey, Sink sink, unsigned threads)
    : direction_(direction), key_(payloadKey), sink_(std::move(sink)) {
  threads_ = threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
  slots_.resize(threads_ > 1 ? kSlotsPerWorker * threads_ : 1);
  callerAead_.SetKey(key_);
}

ChunkPipeline::~ChunkPipeline() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  workReady_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  for (Slot& slot : slots_) kernel::WipeMemory(slot.buffer.data(), slot.buffer.size());
  kernel::WipeMemory(key_.data(), key_.size());
}

std::uint8_t* ChunkPipeline::NextBuffer() noexcept {
  Slot& slot = slots_[tail_ % slots_.size()];
  // Made on first use, so that a small file costs one buffer, not the window.
  if (slot.buffer.empty()) slot.buffer.resize(kSealedChunkSize);
  return slot.buffer.data();
}

std::optional<Failure> ChunkPipeline::Submit(std::size_t size, bool last) {
  (void)NextBuffer();  // an empty last chunk may come without one
  Slot& slot = slots_[tail_ % slots_.size()];
  slot.size = size;
  slot.counter = tail_;
  slot.last = last;
  slot.done = false;
  slot.failure.reset();
  slot.authenticated = false;
  ++tail_;
  if (workers_.empty() && !last && threads_ > 1) StartWorkers();
  if (workers_.empty()) {
    Process(callerAead_, slot);
    slot.done = true;
  } else {
    {
      const std::lock_guard lock(mutex_);
      queue_.push_back(slot.counter);
    }
    workReady_.notify_one();
  }
  // Pass on what is done; wait only for a free slot, or at the end for all.
  while (head_ < tail_) {
    const bool mustWait = last || tail_ - head_ == slots_.size();
    if (!PassOn(mustWait)) break;
  }
  return failure_;
}

void ChunkPipeline::StartWorkers() {
  for (unsigned i = 0; i < threads_; ++i) {
    std::optional<std::thread> worker = kernel::StartWorkerThread([this] { WorkerLoop(); });
    if (!worker) break;  // fewer workers, or none: this thread does the work
    workers_.push_back(std::move(*worker));
  }
}

void ChunkPipeline::WorkerLoop() {
  primitives::Aead aead;
  aead.SetKey(key_);
  std::unique_lock lock(mutex_);
  while (true) {
    workReady_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    Slot& slot = slots_[queue_.front() % slots_.size()];
    queue_.pop_front();
    lock.unlock();
    Process(aead, slot);
    lock.lock();
    slot.done = true;
    chunkDone_.notify_one();
  }
}

void ChunkPipeline::Process(primitives::Aead& aead, Slot& slot) const {
  std::uint8_t* const data = slot.buffer.data();
  if (direction_ == Direction::kSeal) {
    if (!aead.Seal(ChunkNonce(slot.counter, slot.last), data, slot.size, data))
      slot.failure = Failure{FailureClass::kSystem, FailureDetail::kCrypto};
    return;
  }
  if (slot.size < primitives::kTagSize) {
    slot.failure = PayloadFailure(FailureDetail::kChunkTruncated);
    return;
  }
  if (slot.last && slot.size == primitives::kTagSize && slot.counter > 0) {
    slot.failure = PayloadFailure(FailureDetail::kEmptyFinalChunk);
    return;
  }
  const std::size_t body = slot.size - primitives::kTagSize;
  std::array<std::uint8_t, primitives::kTagSize> tag;
  std::copy(data + body, data + slot.size, tag.begin());
  if (aead.Open(ChunkNonce(slot.counter, slot.last), data, slot.size, data)) return;
  // A chunk that opens under the other last-chunk flag is the last one
  // followed by more data, or the stream cut short after it. ChaCha20 undoes
  // itself under one nonce, so sealing the failed output again gives back
  // the ciphertext to try.
  if (aead.Seal(ChunkNonce(slot.counter, slot.last), data, body, data)) {
    std::copy(tag.begin(), tag.end(), data + body);
    if (aead.Open(ChunkNonce(slot.counter, !slot.last), data, slot.size, data)) {
      // Only a full chunk may be one that is not the last.
      slot.authenticated = slot.size == kSealedChunkSize;
      slot.failure = PayloadFailure(slot.last ? FailureDetail::kMissingFinalChunk : FailureDetail::kTrailingData);
      if (!slot.authenticated) kernel::WipeMemory(data, body);
      return;
    }
  }
  kernel::WipeMemory(data, body);
  slot.failure = PayloadFailure(FailureDetail::kChunkAuthentication);
}

bool ChunkPipeline::PassOn(bool wait) {
  Slot& slot = slots_[head_ % slots_.size()];
  if (!workers_.empty()) {
    std::unique_lock lock(mutex_);
    if (wait) {
      chunkDone_.wait(lock, [&slot] { return slot.done; });
    } else if (!slot.done) {
      return false;
    }
  }
  ++head_;
  if (failure_) return true;
  if (!slot.failure || slot.authenticated) {
    const std::size_t size =
        direction_ == Direction::kSeal ? slot.size + primitives::kTagSize : slot.size - primitives::kTagSize;
    failure_ = sink_({slot.buffer.data(), size});
  }
  if (!failure_) failure_ = slot.failure;
  return true;
}

}  // namespace cipherdesk::age
