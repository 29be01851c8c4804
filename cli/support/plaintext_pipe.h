#pragma once
// A bounded pipe in memory between two procedures on two threads: the
// decryption writes the plaintext in at one end and the encryption reads it
// out at the other, so that the plaintext of a recrypt never rests on a
// disk. It holds at most kCapacity bytes (locked in memory where the system
// allows, and wiped when the pipe goes): a writer waits while it is full, a
// reader while it holds fewer bytes than it asks for.
//
// Each end is the stream of one procedure and tells the other when it goes:
// the reader's data ends where the writer's procedure completed (Complete(),
// from its completion step), and fails where the writer went without
// completing, so that the encryption never takes a cut plaintext for a whole
// one; a writer whose reader went fails its next Write.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/toolkit/stream.h"

namespace cipherdesk::cli {

class PlaintextPipe {
 public:
  static constexpr std::size_t kCapacity = 256 * 1024;

  PlaintextPipe();
  ~PlaintextPipe();
  PlaintextPipe(const PlaintextPipe&) = delete;
  PlaintextPipe& operator=(const PlaintextPipe&) = delete;

  // The two ends, once each; the pipe must outlive them.
  [[nodiscard]] std::unique_ptr<TStream> WriterEnd();
  [[nodiscard]] std::unique_ptr<TStream> ReaderEnd();

  // The writer's data is whole: its reader reads to its end.
  void Complete();

 private:
  class Writer;
  class Reader;

  // Up to `count` bytes in, waiting for room; false once the reader went.
  [[nodiscard]] bool Put(const std::uint8_t* bytes, std::size_t count);
  // Up to `count` bytes out, fewer only at the data's end or failure.
  [[nodiscard]] std::size_t Take(std::uint8_t* bytes, std::size_t count);
  // How many bytes the reader can have now: waits for at least one, or the
  // end (0), or a failure (-1).
  [[nodiscard]] std::int64_t Ready();
  void WriterGone();
  void ReaderGone();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::uint8_t> ring_;
  bool locked_ = false;   // ring_ is locked in memory
  std::size_t head_ = 0;  // where the next byte is taken
  std::size_t held_ = 0;
  bool complete_ = false;
  bool writerGone_ = false;
  bool readerGone_ = false;
};

}  // namespace cipherdesk::cli
