#pragma once
// Writes a file behind its writer on a second thread, so that the file's
// I/O runs while the writer works on what comes next. The writer puts the
// bytes straight into the buffers the thread writes from: a file's bytes are
// copied once, from the caller into these buffers. Internal to the toolkit
// layer.
//
// The writer asks for Room, copies bytes there and tells how many with
// Filled. A full buffer goes to the file when more room is asked for (handed
// to the thread, or written on the caller's thread), the rest at WriteOut,
// Flush or Finish.
//
// A failure is never lost: once a write(2) fails, on either thread, Room
// gives nothing from the call that learns of it on (errno tells why), and
// WriteOut and Flush return false. The thread's failure is learnt no later
// than the next buffer's Room, WriteOut or Flush. Flush returns only when
// every byte filled is in the file and, for a regular file, the file is
// synced to the disk.
//
// The first kIoBufferBytes are written on the caller's thread, and so is
// everything to a descriptor that is not a regular file (a pipe's write(2)
// could block the thread's end for ever): a small file never meets a second
// thread. While the thread runs, the file's pages already written are sent
// to the disk as it goes, so that the final sync has little left to wait
// for. The two threads wake each other only at whole buffers: the thread
// sleeps until all but one of the ring's buffers are queued (or a flush asks
// for everything), the caller only when every buffer is queued.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "file_engine/file_kind.h"
#include "file_engine/io_thread.h"

namespace cipherdesk::toolkit::detail {

class WriteBehind {
 public:
  // `fd` stays the caller's and must outlive this object; from now on only
  // this object writes to it. Raises std::bad_alloc when not even one buffer
  // can be had.
  WriteBehind(int fd, FileKind kind);
  // Drops what was filled and not yet passed on, lets the thread write what
  // it was handed and stops it; a failure then can only be dropped. Does not
  // sync.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Where the file's next bytes go: at least one byte of room (its length
  // in `*length`), or null once the file has failed (errno).
  [[nodiscard]] char* Room(std::size_t* length) noexcept {
    if (failure_ == 0 && filled_ < kIoBufferBytes) {
      *length = kIoBufferBytes - filled_;
      return Buffer(filling_) + filled_;
    }
    return NextRoom(length);
  }
  // The first `count` bytes of the last Room now hold the file's next bytes.
  void Filled(std::size_t count) noexcept {
    filled_ += count;
    given_ += static_cast<std::int64_t>(count);
  }
  // Bytes filled so far, less those that a failed write(2) left out.
  [[nodiscard]] std::int64_t Size() const noexcept { return given_ - lost_; }

  // What is filled goes to the file now where the caller's thread writes it
  // (while the thread runs, it keeps its buffers: their failure shows at the
  // next buffer or the flush). False when any byte so far failed.
  [[nodiscard]] bool WriteOut() noexcept;
  // Everything filled to the file before returning, on the caller's thread
  // from now on: the thread, if any, writes what it holds and ends.
  [[nodiscard]] bool WriteThrough() noexcept;
  // Everything filled to the file, then a regular file to the disk.
  [[nodiscard]] bool Flush() noexcept;
  // The errno of the first failure the caller learnt of; 0 while none.
  [[nodiscard]] int Failure() const noexcept { return failure_; }

 private:
  [[nodiscard]] char* NextRoom(std::size_t* length) noexcept;
  [[nodiscard]] bool Start() noexcept;
  // Hands over the buffer being filled, lets the thread write out all it
  // holds, and ends it; false when it failed.
  [[nodiscard]] bool Finish() noexcept;
  // Hands the buffer being filled to the thread and waits for a free one;
  // false when the thread has failed.
  [[nodiscard]] bool HandOver() noexcept;
  [[nodiscard]] bool WriteHere() noexcept;
  void WriteInBackground() noexcept;
  [[nodiscard]] char* Buffer(std::size_t index) const noexcept { return buffers_.get() + index * kIoBufferBytes; }

  const int fd_;
  const FileKind kind_;
  // kFirstBuffer: writing on the caller's thread until a thread is worth
  // its start; kBehind: handing over to the thread; kCallerOnly: on the
  // caller's thread for good.
  enum class Mode { kFirstBuffer, kBehind, kCallerOnly } mode_ = Mode::kFirstBuffer;
  int failure_ = 0;  // errno of the first failure the caller learnt of; sticky

  // The ring of kIoBuffers buffers for a regular file, one buffer otherwise
  // (or when memory is short). The caller's thread writes from buffer 0.
  std::unique_ptr<char[]> buffers_;
  bool ring_ = false;
  std::optional<std::thread> thread_;

  // Shared with the thread, under mutex_. Buffers [filling_ - queued_,
  // filling_) (ring indices) wait for the thread; the caller fills another.
  std::mutex mutex_;
  std::condition_variable threadWakes_;
  std::condition_variable callerWakes_;
  std::size_t lengths_[kIoBuffers] = {};
  std::size_t queued_ = 0;
  int threadFailure_ = 0;  // errno of the thread's failed write(2)
  bool draining_ = false;  // a flush waits for every queued buffer
  bool closing_ = false;
  bool threadWaits_ = false;
  bool callerWaits_ = false;

  // The caller's side only.
  std::size_t filling_ = 0;  // ring index of the buffer being filled
  std::size_t filled_ = 0;   // its bytes so far
  std::int64_t given_ = 0;   // bytes filled, over the whole file
  std::int64_t lost_ = 0;    // of them, bytes a failed write(2) left out
};

}  // namespace cipherdesk::toolkit::detail
