#include "format/age/chunk_pipeline.h"

#include <algorithm>
#include <array>

#include "format/age/stream.h"
#include "platform/kernel/wipe.h"
#include "platform/kernel/worker_thread.h"

namespace cipherdesk::age {
namespace {

// Batches in flight for each worker: enough that none waits while the
// oldest is passed on.
constexpr std::size_t kBatchesPerWorker = 2;
constexpr std::size_t kBatchBytes = ChunkPipeline::kChunksPerBatch * kSealedChunkSize;

Failure PayloadFailure(FailureDetail detail) { return Failure{FailureClass::kPayload, detail}; }

}  // namespace

ChunkPipeline::ChunkPipeline(Direction direction, const primitives::Key& payloadKey, Sink sink, unsigned threads)
    : direction_(direction), key_(payloadKey), sink_(std::move(sink)) {
  threads_ = threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
  batches_.resize(threads_ > 1 ? kBatchesPerWorker * threads_ + 1 : 1);
  callerAead_.SetKey(key_);
}

ChunkPipeline::~ChunkPipeline() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  workReady_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  for (Batch& batch : batches_) {
    if (batch.buffer) kernel::WipeMemory(batch.buffer.get(), kBatchBytes);
  }
  kernel::WipeMemory(key_.data(), key_.size());
}

std::uint8_t* ChunkPipeline::NextBuffer() {
  Batch& batch = batches_[tail_ % batches_.size()];
  // Made on first use and left untouched until written, so that a small
  // file costs the pages of its own chunks.
  if (!batch.buffer) batch.buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kBatchBytes);
  return batch.buffer.get() + batch.count * kSealedChunkSize;
}

std::optional<Failure> ChunkPipeline::Submit(std::size_t size, bool last) {
  (void)NextBuffer();  // an empty last chunk may come without one
  Batch& batch = batches_[tail_ % batches_.size()];
  if (batch.count == 0) batch.firstCounter = chunks_;
  batch.sizes[batch.count++] = size;
  ++chunks_;
  batch.last = last;
  if (batch.count == kChunksPerBatch || last) Dispatch(batch);
  const std::lock_guard lock(mutex_);
  return failure_;
}

void ChunkPipeline::Dispatch(Batch& batch) {
  batch.done = false;
  batch.failure.reset();
  batch.released = 0;
  const bool last = batch.last;
  if (workers_.empty() && !last && threads_ > 1) StartWorkers();
  std::unique_lock lock(mutex_);
  const std::uint64_t number = tail_++;
  if (workers_.empty()) {
    lock.unlock();
    Process(callerAead_, batch);
    lock.lock();
    batch.done = true;
    PassOn(lock);
  } else {
    queue_.push_back(number);
    workReady_.notify_one();
  }
  // Wait for the next batch to be free, or at the end for every batch.
  batchPassedOn_.wait(lock, [this, last] { return last ? head_ == tail_ : tail_ - head_ < batches_.size(); });
  Batch& next = batches_[tail_ % batches_.size()];
  next.count = 0;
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
    Batch& batch = batches_[queue_.front() % batches_.size()];
    queue_.pop_front();
    lock.unlock();
    Process(aead, batch);
    lock.lock();
    batch.done = true;
    PassOn(lock);
  }
}

void ChunkPipeline::Process(primitives::Aead& aead, Batch& batch) const {
  for (std::size_t i = 0; i < batch.count; ++i) {
    std::uint8_t* const data = batch.buffer.get() + i * kSealedChunkSize;
    const std::size_t size = batch.sizes[i];
    const std::uint64_t counter = batch.firstCounter + i;
    const bool last = batch.last && i + 1 == batch.count;
    if (direction_ == Direction::kSeal) {
      if (!aead.Seal(ChunkNonce(counter, last), data, size, data)) {
        batch.failure = Failure{FailureClass::kSystem, FailureDetail::kCrypto};
        return;
      }
      batch.released = i + 1;
      continue;
    }
    if (size < primitives::kTagSize) {
      batch.failure = PayloadFailure(FailureDetail::kChunkTruncated);
      return;
    }
    if (last && size == primitives::kTagSize && counter > 0) {
      batch.failure = PayloadFailure(FailureDetail::kEmptyFinalChunk);
      return;
    }
    const std::size_t body = size - primitives::kTagSize;
    std::array<std::uint8_t, primitives::kTagSize> tag;
    std::copy(data + body, data + size, tag.begin());
    if (aead.Open(ChunkNonce(counter, last), data, size, data)) {
      batch.released = i + 1;
      continue;
    }
    // A chunk that opens under the other last-chunk flag is the last one
    // followed by more data, or the stream cut short after it. ChaCha20
    // undoes itself under one nonce, so sealing the failed output again
    // gives back the ciphertext to try.
    batch.failure = PayloadFailure(FailureDetail::kChunkAuthentication);
    if (aead.Seal(ChunkNonce(counter, last), data, body, data)) {
      std::copy(tag.begin(), tag.end(), data + body);
      if (aead.Open(ChunkNonce(counter, !last), data, size, data)) {
        batch.failure = PayloadFailure(last ? FailureDetail::kMissingFinalChunk : FailureDetail::kTrailingData);
        // Only a full chunk may be one that is not the last.
        if (size == kSealedChunkSize) batch.released = i + 1;
      }
    }
    if (batch.released != i + 1) kernel::WipeMemory(data, body);
    return;
  }
}

void ChunkPipeline::PassOn(std::unique_lock<std::mutex>& lock) {
  if (passingOn_) return;  // that thread will see this batch done too
  passingOn_ = true;
  while (head_ < tail_ && !stopping_) {
    Batch& batch = batches_[head_ % batches_.size()];
    if (!batch.done) break;
    if (!failure_) {
      std::optional<Failure> failure;
      lock.unlock();
      if (direction_ == Direction::kSeal) {
        // Sealed, every chunk but the stream's last fills its place: the
        // batch is one run of bytes.
        std::size_t size = 0;
        for (std::size_t i = 0; i < batch.released; ++i) size += batch.sizes[i] + primitives::kTagSize;
        if (size != 0) failure = sink_({batch.buffer.get(), size});
      } else {
        for (std::size_t i = 0; i < batch.released && !failure; ++i)
          failure = sink_({batch.buffer.get() + i * kSealedChunkSize, batch.sizes[i] - primitives::kTagSize});
      }
      lock.lock();
      failure_ = failure ? failure : batch.failure;
    }
    ++head_;
    batchPassedOn_.notify_all();
  }
  passingOn_ = false;
}

}  // namespace cipherdesk::age
