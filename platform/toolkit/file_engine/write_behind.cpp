#include "file_engine/write_behind.h"

#include <cerrno>

#include "file_engine/stream_io.h"
#include "platform/kernel/worker_thread.h"

namespace cipherdesk::toolkit::detail {
namespace {

// The thread, finding nothing queued, sleeps until this many buffers are:
// it then writes them while the caller fills the last one.
constexpr std::size_t kWriteBatch = kIoBuffers - 1;

[[nodiscard]] int LastErrorOr(int fallback) noexcept { return errno != 0 ? errno : fallback; }

}  // namespace

WriteBehind::WriteBehind(int fd, FileKind kind) : fd_(fd), kind_(kind) {
  if (kind_ == FileKind::kRegular) buffers_ = AllocateIoBuffers();
  ring_ = buffers_ != nullptr;
  // Without a ring, the file is written on the caller's thread alone.
  if (!ring_) buffers_ = std::make_unique<char[]>(kIoBufferBytes);
}

WriteBehind::~WriteBehind() {
  if (!thread_) return;
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  threadWakes_.notify_all();
  thread_->join();
}

char* WriteBehind::NextRoom(std::size_t* length) noexcept {
  if (failure_ != 0) {
    errno = failure_;
    return nullptr;
  }
  // The buffer being filled is full.
  if (mode_ == Mode::kBehind) {
    if (!HandOver()) {
      static_cast<void>(Finish());  // takes the thread's failure
      errno = failure_;
      return nullptr;
    }
  } else {
    if (!WriteHere()) return nullptr;
    // More is coming after a whole buffer: a thread is worth its start.
    if (mode_ == Mode::kFirstBuffer)
      mode_ = kind_ == FileKind::kRegular && ring_ && Start() ? Mode::kBehind : Mode::kCallerOnly;
  }
  *length = kIoBufferBytes - filled_;
  return Buffer(filling_) + filled_;
}

bool WriteBehind::WriteOut() noexcept {
  if (failure_ != 0) return false;
  if (mode_ != Mode::kBehind) return WriteHere();
  bool threadFailed = false;
  {
    const std::lock_guard lock(mutex_);
    threadFailed = threadFailure_ != 0;
  }
  return !threadFailed || Finish();  // false: it takes the thread's failure
}

bool WriteBehind::WriteThrough() noexcept {
  if (failure_ != 0) return false;
  if (mode_ == Mode::kBehind) return Finish();
  return WriteHere();
}

bool WriteBehind::Flush() noexcept {
  if (failure_ != 0) return false;
  if (mode_ == Mode::kBehind) {
    if (filled_ > 0 && !HandOver()) return Finish();
    bool threadFailed = false;
    {
      std::unique_lock lock(mutex_);
      if (queued_ > 0 && threadFailure_ == 0) {
        draining_ = true;
        if (threadWaits_) threadWakes_.notify_one();
        callerWaits_ = true;
        callerWakes_.wait(lock, [this] { return queued_ == 0 || threadFailure_ != 0; });
        callerWaits_ = false;
        draining_ = false;
      }
      threadFailed = threadFailure_ != 0;
    }
    if (threadFailed) return Finish();  // false: it takes the thread's failure
  } else if (!WriteHere()) {
    return false;
  }
  if (kind_ == FileKind::kRegular && !SyncToDisk(fd_)) {
    failure_ = LastErrorOr(EIO);
    return false;
  }
  return true;
}

bool WriteBehind::Start() noexcept {
  // Buffer 0 was just written: the thread starts the ring there.
  filling_ = 0;
  queued_ = 0;
  thread_ = kernel::StartWorkerThread([this] { WriteInBackground(); });
  return thread_.has_value();
}

bool WriteBehind::Finish() noexcept {
  {
    std::unique_lock lock(mutex_);
    if (filled_ > 0 && threadFailure_ == 0) {
      lengths_[filling_] = filled_;
      ++queued_;
    }
    closing_ = true;
  }
  threadWakes_.notify_all();
  thread_->join();
  thread_.reset();
  mode_ = Mode::kCallerOnly;
  filling_ = 0;
  filled_ = 0;
  // The thread has ended: what it left is this thread's to read.
  if (failure_ == 0) failure_ = threadFailure_;
  return failure_ == 0;
}

bool WriteBehind::HandOver() noexcept {
  bool wake = false;
  {
    std::unique_lock lock(mutex_);
    if (threadFailure_ != 0) return false;
    lengths_[filling_] = filled_;
    ++queued_;
    wake = threadWaits_ && queued_ >= kWriteBatch;
    if (queued_ == kIoBuffers) {
      // The thread must be on its way before this one sleeps.
      if (wake) threadWakes_.notify_one();
      wake = false;
      callerWaits_ = true;
      callerWakes_.wait(lock, [this] { return queued_ < kIoBuffers || threadFailure_ != 0; });
      callerWaits_ = false;
      if (threadFailure_ != 0) return false;
    }
  }
  // Woken outside the lock, so that the thread does not wake only to wait
  // for it.
  if (wake) threadWakes_.notify_one();
  // The buffer after the queued ones is free: the thread has written it.
  filling_ = (filling_ + 1) % kIoBuffers;
  filled_ = 0;
  return true;
}

bool WriteBehind::WriteHere() noexcept {
  const std::size_t pending = filled_;
  filled_ = 0;
  if (pending == 0) return true;
  const std::size_t done = WriteAll(fd_, Buffer(0), pending);
  if (done == pending) return true;
  // What did not fit is lost: the file now ends short of what was filled,
  // so nothing later may pretend to follow on from it.
  lost_ += static_cast<std::int64_t>(pending - done);
  failure_ = LastErrorOr(EIO);
  return false;
}

// The thread: writes the handed-over buffers in ring order and ends when the
// caller closes and nothing is left, or at the first failure.
void WriteBehind::WriteInBackground() noexcept {
  for (std::size_t index = 0;; index = (index + 1) % kIoBuffers) {
    std::size_t length = 0;
    {
      std::unique_lock lock(mutex_);
      if (queued_ == 0) {
        threadWaits_ = true;
        threadWakes_.wait(lock, [this] { return queued_ >= kWriteBatch || (queued_ > 0 && draining_) || closing_; });
        threadWaits_ = false;
        if (queued_ == 0) return;  // closing, with everything written
      }
      length = lengths_[index];
    }
    const std::size_t done = WriteAll(fd_, Buffer(index), length);
    const int failure = done < length ? LastErrorOr(EIO) : 0;
    if (failure == 0) StartWriteBack(fd_);
    bool wake = false;
    {
      const std::lock_guard lock(mutex_);
      --queued_;
      threadFailure_ = failure;
      wake = callerWaits_;
    }
    if (wake) callerWakes_.notify_one();
    if (failure != 0) return;
  }
}

}  // namespace cipherdesk::toolkit::detail
