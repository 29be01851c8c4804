#include "file_engine/read_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_engine/stream_io.h"
#include "platform/kernel/worker_thread.h"

namespace cipherdesk::toolkit::detail {
namespace {

// The thread, finding the ring full, sleeps until this many buffers are
// free: it then reads them while the caller takes the last one.
constexpr std::size_t kRefillBatch = kIoBuffers - 1;

}  // namespace

ReadAhead::ReadAhead(int fd, FileKind kind) : fd_(fd), kind_(kind) {
  if (kind_ == FileKind::kRegular) buffers_ = AllocateIoBuffers();
  ring_ = buffers_ != nullptr;
  // Without a ring, the file is read on the caller's thread alone.
  if (!ring_) buffers_ = std::make_unique<char[]>(kIoBufferBytes);
}

ReadAhead::~ReadAhead() {
  if (thread_) Stop();
}

ssize_t ReadAhead::Next(const char** bytes) noexcept {
  if (mode_ == Mode::kFirstBuffer && readFirst_ >= kIoBufferBytes) ChooseMode();
  if (mode_ == Mode::kAhead) return TakeFromThread(bytes);
  return ReadHere(bytes);
}

ssize_t ReadAhead::ReadHere(const char** bytes) noexcept {
  const ssize_t got = detail::ReadSome(fd_, Buffer(0), kIoBufferBytes);
  if (got <= 0) return got;
  if (mode_ == Mode::kFirstBuffer) readFirst_ += static_cast<std::size_t>(got);
  reportedSize_ = SizeNow();
  *bytes = Buffer(0);
  return got;
}

off_t ReadAhead::SizeNow() const noexcept {
  struct stat info {};
  if (kind_ != FileKind::kRegular || ::fstat(fd_, &info) != 0) return -1;
  return info.st_size;
}

void ReadAhead::ChooseMode() noexcept {
  if (kind_ != FileKind::kRegular || !ring_) {
    mode_ = Mode::kCallerOnly;
    return;
  }
  struct stat info {};
  const off_t offset = ::lseek(fd_, 0, SEEK_CUR);
  if (offset < 0 || ::fstat(fd_, &info) != 0) {
    mode_ = Mode::kCallerOnly;
  } else if (info.st_size - offset >= static_cast<off_t>(kIoBufferBytes) && !Start()) {
    // The rest of a file under one buffer is read where it is asked for; a
    // file that grows gets its thread at a later call.
    mode_ = Mode::kCallerOnly;
  }
}

bool ReadAhead::Start() noexcept {
  // The caller has taken all of buffer 0: the thread starts the ring there.
  taken_ = 0;
  filled_ = 0;
  holding_ = false;
  stopping_ = false;
  // A hint that the file is read to its end: a larger read-ahead on disks.
  static_cast<void>(::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL));
  thread_ = kernel::StartWorkerThread([this] { ReadInAdvance(); });
  if (!thread_) return false;
  mode_ = Mode::kAhead;
  return true;
}

void ReadAhead::Stop() noexcept {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  threadWakes_.notify_all();
  thread_->join();
  thread_.reset();
}

// The thread: fills the free buffers in ring order, one read(2) each, and
// ends after the one that met the end of the file or failed.
void ReadAhead::ReadInAdvance() noexcept {
  for (std::size_t index = 0;; index = (index + 1) % kIoBuffers) {
    {
      std::unique_lock lock(mutex_);
      if (filled_ == kIoBuffers) {
        threadWaits_ = true;
        threadWakes_.wait(lock, [this] { return stopping_ || filled_ <= kIoBuffers - kRefillBatch; });
        threadWaits_ = false;
      }
      if (stopping_) return;
    }
    // Buffer `index` is free: the caller takes only from filled ones.
    const ssize_t got = detail::ReadSome(fd_, Buffer(index), kIoBufferBytes);
    const Contents contents{got > 0 ? static_cast<std::size_t>(got) : 0, got < 0 ? errno : 0, got > 0 ? SizeNow() : -1};
    bool wake = false;
    {
      const std::lock_guard lock(mutex_);
      contents_[index] = contents;
      ++filled_;
      wake = callerWaits_;
    }
    if (wake) callerWakes_.notify_one();
    if (contents.length == 0) return;
  }
}

ssize_t ReadAhead::TakeFromThread(const char** bytes) noexcept {
  Contents contents;
  bool wake = false;
  {
    std::unique_lock lock(mutex_);
    // The buffer handed out last goes back to the thread.
    if (holding_) {
      --filled_;
      holding_ = false;
      taken_ = (taken_ + 1) % kIoBuffers;
      wake = threadWaits_ && filled_ <= kIoBuffers - kRefillBatch;
    }
    if (filled_ == 0) {
      // The thread must be on its way before this one sleeps.
      if (wake) threadWakes_.notify_one();
      wake = false;
      callerWaits_ = true;
      callerWakes_.wait(lock, [this] { return filled_ > 0; });
      callerWaits_ = false;
    }
    contents = contents_[taken_];
  }
  // Woken outside the lock, so that the thread does not wake only to wait
  // for it.
  if (wake) threadWakes_.notify_one();
  if (contents.length == 0) {
    // The end of the file or a failure, after every byte before it, as
    // read(2) would tell them; the thread has ended with this buffer.
    Stop();
    mode_ = Mode::kCallerOnly;
    if (contents.error == 0) return 0;
    errno = contents.error;
    return -1;
  }
  holding_ = true;
  reportedSize_ = contents.size;
  *bytes = Buffer(taken_);
  return static_cast<ssize_t>(contents.length);
}

}  // namespace cipherdesk::toolkit::detail
