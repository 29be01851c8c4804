#pragma once
// Reads a file ahead of its reader on a second thread, so that the file's
// I/O runs while the reader works on what came before (on a machine with
// more than one core the procedures then go at the speed of the cipher).
// The reader takes the bytes where the thread put them: a file's bytes are
// copied once, from these buffers into the caller's. Internal to the toolkit
// layer.
//
// Next behaves as read(2) on the descriptor would, but hands out the bytes
// in place: they come in the file's order, and a failing read(2) of the
// thread surfaces as -1 (with its errno) in the Next that reaches the
// failing offset, not before.
//
// The first kIoBufferBytes are read on the caller's thread, as is
// everything once less than one buffer of the file is left, or when the
// descriptor is not a regular file (a pipe's read(2) could block the
// thread's end for ever): a small file never meets a second thread. Faults
// armed through stream_faults_seam.h act on every read(2), whichever thread
// makes it (stream_io.h).
//
// The two threads wake each other only at whole buffers: the thread sleeps
// until all but one of the ring's buffers are free again, the caller only
// when it has taken every filled buffer.

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "file_engine/file_kind.h"
#include "file_engine/io_thread.h"

namespace cipherdesk::toolkit::detail {

class ReadAhead {
 public:
  // `fd` stays the caller's and must outlive this object; from now on only
  // this object reads from it. Raises std::bad_alloc when not even one
  // buffer can be had.
  ReadAhead(int fd, FileKind kind);
  // Stops the thread, after at most the read(2) it is in.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The file's next bytes, where they lie: points `*bytes` at them and
  // returns how many there are (at most kIoBufferBytes); 0 at the end of the
  // file, -1 on failure (errno). They stay valid until the next call, which
  // hands out the bytes after them.
  [[nodiscard]] ssize_t Next(const char** bytes) noexcept;

  // The file's length as fstat(2) gave it right after the bytes of the last
  // Next were read (on whichever thread read them, so that the reader's own
  // thread makes no system call for it); -1 when unknown: the file is not
  // regular, or nothing was read yet.
  [[nodiscard]] off_t ReportedSize() const noexcept { return reportedSize_; }

 private:
  // What one read(2) of the thread gave: `length` 0 marks the end of the
  // file (`error` 0) or a failed read (`error` its errno).
  struct Contents {
    std::size_t length = 0;
    int error = 0;
    off_t size = -1;  // the file's length just after the read
  };

  // Once the first buffer is read: a thread when at least one more buffer
  // of a regular file is left, the caller's thread for good when the file is
  // not regular.
  void ChooseMode() noexcept;
  [[nodiscard]] bool Start() noexcept;
  void Stop() noexcept;
  [[nodiscard]] ssize_t ReadHere(const char** bytes) noexcept;
  [[nodiscard]] off_t SizeNow() const noexcept;
  [[nodiscard]] ssize_t TakeFromThread(const char** bytes) noexcept;
  void ReadInAdvance() noexcept;
  [[nodiscard]] char* Buffer(std::size_t index) const noexcept { return buffers_.get() + index * kIoBufferBytes; }

  const int fd_;
  const FileKind kind_;
  // kFirstBuffer: reading on the caller's thread until a thread is worth
  // its start; kAhead: taking from the thread; kCallerOnly: on the caller's
  // thread for good (the thread has ended, or none could be had).
  enum class Mode { kFirstBuffer, kAhead, kCallerOnly } mode_ = Mode::kFirstBuffer;
  std::size_t readFirst_ = 0;  // bytes read in kFirstBuffer
  off_t reportedSize_ = -1;

  // The ring of kIoBuffers buffers for a regular file, one buffer otherwise
  // (or when memory is short). The caller's thread reads into buffer 0.
  std::unique_ptr<char[]> buffers_;
  bool ring_ = false;
  std::optional<std::thread> thread_;

  // Shared with the thread, under mutex_. Buffers [taken_, taken_ + filled_)
  // (ring indices) hold the file's next bytes, the one the caller is taking
  // from first; the thread fills the others.
  std::mutex mutex_;
  std::condition_variable threadWakes_;
  std::condition_variable callerWakes_;
  Contents contents_[kIoBuffers];
  std::size_t filled_ = 0;
  bool stopping_ = false;
  bool threadWaits_ = false;
  bool callerWaits_ = false;

  // The caller's side only.
  std::size_t taken_ = 0;  // ring index of the buffer handed out last
  bool holding_ = false;   // whether that buffer is still the caller's
};

}  // namespace cipherdesk::toolkit::detail
