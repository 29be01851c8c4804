#pragma once
// Reads a file ahead of its reader on a second thread, so that the file's
// I/O runs while the reader works on what came before (on a machine with
// more than one core the procedures then go at the speed of the cipher).
// Internal to the toolkit layer.
//
// ReadSome behaves as read(2) on the descriptor would: the bytes come in
// the file's order, fewer than asked only at the end of the file or just
// before a failure, and a failing read(2) of the thread surfaces as -1 (with
// its errno) in the ReadSome that reaches the failing offset, not before.
//
// The first kIoBufferBytes are read on the caller's thread, as is
// everything once less than one buffer of the file is left, or when the
// descriptor is not a regular file (a pipe's read(2) could block the
// thread's end for ever): a small file never meets a second thread. Faults
// armed through stream_faults_seam.h act on every read(2), whichever thread makes
// it.

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "file_engine/io_thread.h"

namespace cipherdesk::toolkit::detail {

class ReadAhead {
 public:
  // `fd` stays the caller's and must outlive this object; from now on only
  // this object reads from it.
  explicit ReadAhead(int fd) noexcept : fd_(fd) {}
  // Stops the thread, after at most the read(2) it is in.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  [[nodiscard]] ssize_t ReadSome(void* buffer, std::size_t count) noexcept;

 private:
  // What one read(2) of the thread gave: `length` 0 marks the end of the
  // file (`error` 0) or a failed read (`error` its errno).
  struct Contents {
    std::size_t length = 0;
    int error = 0;
  };

  // Once the first buffer is read: a thread when at least one more buffer
  // of a regular file is left, the caller's thread for good when the file is
  // not regular.
  void ChooseMode() noexcept;
  [[nodiscard]] bool Start() noexcept;
  void Stop() noexcept;
  void ReadInAdvance() noexcept;
  [[nodiscard]] ssize_t TakeFromBuffers(char* out, std::size_t count) noexcept;
  [[nodiscard]] char* Buffer(std::size_t index) const noexcept {
    return buffers_.get() + index * kIoBufferBytes;
  }

  const int fd_;
  // kFirstBuffer: reading on the caller's thread until a thread is worth
  // its start; kAhead: taking from the thread; kCallerOnly: on the caller's
  // thread for good (the thread has ended, or none could be had).
  enum class Mode { kFirstBuffer, kAhead, kCallerOnly } mode_ = Mode::kFirstBuffer;
  std::size_t readFirst_ = 0;  // bytes read in kFirstBuffer

  std::unique_ptr<char[]> buffers_;
  std::optional<std::thread> thread_;

  // Shared with the thread, under mutex_. Buffers [taken_, taken_ + filled_)
  // (ring indices) hold the file's next bytes; the thread fills the others.
  std::mutex mutex_;
  std::condition_variable changed_;
  Contents contents_[kIoBuffers];
  std::size_t filled_ = 0;
  bool stopping_ = false;

  // The caller's side only.
  std::size_t taken_ = 0;     // ring index of the buffer being taken from
  std::size_t takenAt_ = 0;   // bytes of it already taken
};

}  // namespace cipherdesk::toolkit::detail
