#pragma once
// The payload's chunks sealed or opened on worker threads, passed on in
// their order. Once the header is done every chunk depends only on the
// payload key and its own number, so a window of chunks is in flight at
// once, one buffer each: what the pipeline holds stays bounded whatever the
// file's size. An opened chunk is passed on only once its tag has been
// checked and every chunk before it was passed on; after the first failure
// nothing more is. A chunk that authenticates under the other last-chunk
// flag (a last chunk followed by more data, or a stream cut short after a
// chunk) is passed on before the failure: its bytes are the writer's.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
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

  // `threads`: the workers to use at most, 0 for one a core. None are started
  // before a file turns out to have more than one chunk.
  ChunkPipeline(Direction direction, const primitives::Key& payloadKey, Sink sink, unsigned threads);
  // Stops the workers and wipes every buffer.
  ~ChunkPipeline();
  ChunkPipeline(const ChunkPipeline&) = delete;
  ChunkPipeline& operator=(const ChunkPipeline&) = delete;

  // Where the next chunk is to be put: room for a sealed chunk.
  [[nodiscard]] std::uint8_t* NextBuffer() noexcept;
  // Hands on the `size` bytes at NextBuffer() as the next chunk (plaintext to
  // seal, or a sealed chunk to open), and passes on what is done. The last
  // chunk's call also waits for every chunk before it.
  [[nodiscard]] std::optional<Failure> Submit(std::size_t size, bool last);

 private:
  struct Slot {
    std::vector<std::uint8_t> buffer;
    std::size_t size = 0;
    std::uint64_t counter = 0;
    bool last = false;
    bool done = false;
    std::optional<Failure> failure;
    bool authenticated = false;  // with a failure: the chunk is still passed on first
  };

  void StartWorkers();
  void WorkerLoop();
  void Process(primitives::Aead& aead, Slot& slot) const;
  // Passes on the oldest chunk once it is done (with `wait`, waiting for
  // it); false when it is not done yet. A failure is kept in failure_.
  [[nodiscard]] bool PassOn(bool wait);

  const Direction direction_;
  primitives::Key key_;
  Sink sink_;
  unsigned threads_;
  primitives::Aead callerAead_;  // for the chunks this thread does itself
  std::vector<Slot> slots_;
  std::uint64_t head_ = 0;  // the oldest chunk not yet passed on
  std::uint64_t tail_ = 0;  // the next chunk to come
  std::optional<Failure> failure_;

  std::mutex mutex_;
  std::condition_variable workReady_;
  std::condition_variable chunkDone_;
  std::deque<std::uint64_t> queue_;  // chunks for the workers, oldest first
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace cipherdesk::age
