#pragma once
// The payload's chunks sealed or opened on worker threads, passed on in
// their order. Once the header is done every chunk depends only on the
// payload key and its own number, so a window of chunks is in flight at
// once: what the pipeline holds stays bounded whatever the file's size.
// Chunks travel in batches of kChunksPerBatch, one buffer each, so that the
// threads meet once a batch, not once a chunk (waking a thread costs about
// as much as sealing a chunk).
//
// An opened chunk is passed on only once its tag has been checked and every
// chunk before it was passed on; after the first failure nothing more is. A
// chunk that authenticates under the other last-chunk flag (a last chunk
// followed by more data, or a stream cut short after a full chunk) is passed
// on before the failure: its bytes are the writer's. The worker that
// finishes the oldest batch passes it on, so the sink is called from the
// workers, one call at a time and in order, while the caller goes on
// gathering the next chunks.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "format/age/failure.h"
#include "format/age/primitives.h"
#include "format/age/sink.h"

namespace cipherdesk::age {

class ChunkPipeline {
 public:
  enum class Direction { kSeal, kOpen };
  static constexpr std::size_t kChunksPerBatch = 16;

  // `threads`: the workers to use at most, 0 for one a core. None are started
  // before a file turns out to be longer than a batch.
  ChunkPipeline(Direction direction, const primitives::Key& payloadKey, Sink sink, unsigned threads);
  // Stops the workers and wipes every buffer.
  ~ChunkPipeline();
  ChunkPipeline(const ChunkPipeline&) = delete;
  ChunkPipeline& operator=(const ChunkPipeline&) = delete;

  // Where the next chunk is to be put: room for a sealed chunk.
  [[nodiscard]] std::uint8_t* NextBuffer();
  // Hands on the `size` bytes at NextBuffer() as the next chunk (plaintext to
  // seal, or a sealed chunk to open). The last chunk's call waits for every
  // chunk to be passed on. The first failure is returned, then and after.
  [[nodiscard]] std::optional<Failure> Submit(std::size_t size, bool last);

 private:
  struct Batch {
    std::unique_ptr<std::uint8_t[]> buffer;  // kChunksPerBatch chunks, kSealedChunkSize apart
    std::size_t sizes[kChunksPerBatch] = {};
    std::size_t count = 0;
    std::uint64_t firstCounter = 0;
    bool last = false;  // its last chunk is the stream's
    bool done = false;
    std::optional<Failure> failure;
    std::size_t released = 0;  // chunks to pass on (before a failure, or one that authenticated anyway)
  };

  void Dispatch(Batch& batch);
  void StartWorkers();
  void WorkerLoop();
  void Process(primitives::Aead& aead, Batch& batch) const;
  // Passes on every done batch from the oldest on, unless another thread is
  // doing so; `lock` holds mutex_ and is let go around the sink's calls.
  void PassOn(std::unique_lock<std::mutex>& lock);

  const Direction direction_;
  primitives::Key key_;
  Sink sink_;
  unsigned threads_;
  primitives::Aead callerAead_;  // for the batches this thread does itself
  std::vector<Batch> batches_;
  std::uint64_t head_ = 0;  // the oldest batch not yet passed on
  std::uint64_t tail_ = 0;  // the batch being gathered
  std::uint64_t chunks_ = 0;
  std::optional<Failure> failure_;

  std::mutex mutex_;
  std::condition_variable workReady_;
  std::condition_variable batchPassedOn_;
  std::deque<std::uint64_t> queue_;  // batches for the workers, oldest first
  bool passingOn_ = false;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace cipherdesk::age
