#pragma once
// Writes a file behind its writer on a second thread, so that the file's
// I/O runs while the writer works on what comes next. Internal to the
// toolkit layer.
//
// A failure is never lost: once a write(2) fails, on either thread, the
// Write that learns of it and every later one return fewer bytes than given
// (errno tells why), and Flush returns false. The thread's failure is
// learnt no later than the next Write or the Flush. Flush returns only when
// every accepted byte is in the file and the file is synced to the disk.
//
// The first kIoBufferBytes are written on the caller's thread, and so is
// everything to a descriptor that is not a regular file (a pipe's write(2)
// could block the thread's end for ever): a small file never meets a second
// thread. While a write fault is armed (stream_faults_seam.h) every write(2) is
// made on the caller's thread, so the fault shows in the Write that crosses
// its limit.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "file_engine/io_thread.h"

namespace cipherdesk::toolkit::detail {

class WriteBehind {
 public:
  // `fd` stays the caller's and must outlive this object; from now on only
  // this object writes to it.
  explicit WriteBehind(int fd) noexcept : fd_(fd) {}
  // Writes out what was accepted and stops the thread; a failure then can
  // only be dropped (call Flush first where it matters). Does not sync.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // The bytes accepted: `count`, or fewer when the file failed.
  [[nodiscard]] std::size_t Write(const void* buffer, std::size_t count) noexcept;
  // Everything accepted to the file, then (with `sync`: a pipe or a terminal
  // cannot be synced) the file to the disk.
  [[nodiscard]] bool Flush(bool sync = true) noexcept;

 private:
  [[nodiscard]] bool Start() noexcept;
  // Hands over the buffer being filled, lets the thread write out all it
  // holds, and ends it; false when it failed.
  [[nodiscard]] bool Finish() noexcept;
  [[nodiscard]] std::size_t Queue(const char* bytes, std::size_t count) noexcept;
  void HandOver() noexcept;
  [[nodiscard]] std::size_t WriteHere(const void* buffer, std::size_t count) noexcept;
  void WriteInBackground() noexcept;
  [[nodiscard]] char* Buffer(std::size_t index) const noexcept {
    return buffers_.get() + index * kIoBufferBytes;
  }

  const int fd_;
  // kFirstBuffer: writing on the caller's thread until a thread is worth
  // its start; kBehind: handing over to the thread; kCallerOnly: on the
  // caller's thread for good.
  enum class Mode { kFirstBuffer, kBehind, kCallerOnly } mode_ = Mode::kFirstBuffer;
  std::size_t writtenFirst_ = 0;  // bytes written in kFirstBuffer
  int failure_ = 0;               // errno of the first failure the caller learnt of; sticky

  std::unique_ptr<char[]> buffers_;
  std::optional<std::thread> thread_;

  // Shared with the thread, under mutex_. Buffers [written_, written_ +
  // queued_) (ring indices) wait for the thread; the caller fills another.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t lengths_[kIoBuffers] = {};
  std::size_t queued_ = 0;
  int threadFailure_ = 0;  // errno of the thread's failed write(2)
  bool closing_ = false;

  // The caller's side only.
  std::size_t filling_ = 0;         // ring index of the buffer being filled
  std::size_t filled_ = 0;          // its bytes so far
  bool holdsBuffer_ = false;        // whether buffer `filling_` is the caller's
};

}  // namespace cipherdesk::toolkit::detail
