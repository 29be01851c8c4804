#include "file_engine/write_behind.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/kernel/file_checks.h"
#include "file_engine/stream_faults_seam_state.h"
#include "file_engine/stream_io.h"

namespace cipherdesk::toolkit::detail {
namespace {

[[nodiscard]] int LastErrorOr(int fallback) noexcept { return errno != 0 ? errno : fallback; }

}  // namespace

WriteBehind::~WriteBehind() {
  if (thread_) static_cast<void>(Finish());
}

std::size_t WriteBehind::Write(const void* buffer, std::size_t count) noexcept {
  if (failure_ != 0) {
    errno = failure_;
    return 0;
  }
  if (count == 0) return 0;
  if (mode_ == Mode::kFirstBuffer && writtenFirst_ + count > kIoBufferBytes && !WriteFaultArmed() &&
      !Start()) {
    mode_ = Mode::kCallerOnly;
  }
  if (mode_ == Mode::kBehind && WriteFaultArmed() && !Finish()) {
    errno = failure_;
    return 0;
  }
  if (mode_ == Mode::kBehind) return Queue(static_cast<const char*>(buffer), count);
  return WriteHere(buffer, count);
}

bool WriteBehind::Flush(bool sync) noexcept {
  if (failure_ != 0) return false;
  if (mode_ == Mode::kBehind) {
    if (holdsBuffer_ && filled_ > 0) HandOver();
    bool threadFailed = false;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return queued_ == 0 || threadFailure_ != 0; });
      threadFailed = threadFailure_ != 0;
    }
    if (threadFailed) return Finish();  // false: it takes the thread's failure
  }
  if (sync && !SyncToDisk(fd_)) {
    failure_ = LastErrorOr(EIO);
    return false;
  }
  return true;
}

bool WriteBehind::Start() noexcept {
  if (!kernel::IsRegularFile(fd_)) return false;
  buffers_ = AllocateIoBuffers();
  if (!buffers_) return false;
  thread_ = StartIoThread([this] { WriteInBackground(); });
  if (!thread_) {
    buffers_.reset();
    return false;
  }
  mode_ = Mode::kBehind;
  return true;
}

bool WriteBehind::Finish() noexcept {
  if (holdsBuffer_ && filled_ > 0) HandOver();
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  thread_->join();
  thread_.reset();
  buffers_.reset();
  holdsBuffer_ = false;
  mode_ = Mode::kCallerOnly;
  // The thread has ended: what it left is this thread's to read.
  if (failure_ == 0) failure_ = threadFailure_;
  return failure_ == 0;
}

std::size_t WriteBehind::Queue(const char* bytes, std::size_t count) noexcept {
  std::size_t accepted = 0;
  while (accepted < count) {
    bool threadFailed = false;
    {
      std::unique_lock lock(mutex_);
      if (!holdsBuffer_) {
        changed_.wait(lock, [this] { return queued_ < kIoBuffers || threadFailure_ != 0; });
      }
      threadFailed = threadFailure_ != 0;
    }
    if (threadFailed) {
      static_cast<void>(Finish());
      errno = failure_;
      return accepted;
    }
    if (!holdsBuffer_) {
      // Buffer `filling_` is free: the thread takes only handed-over ones.
      holdsBuffer_ = true;
      filled_ = 0;
    }
    const std::size_t take = std::min(count - accepted, kIoBufferBytes - filled_);
    std::memcpy(Buffer(filling_) + filled_, bytes + accepted, take);
    filled_ += take;
    accepted += take;
    if (filled_ == kIoBufferBytes) HandOver();
  }
  return accepted;
}

void WriteBehind::HandOver() noexcept {
  {
    const std::lock_guard lock(mutex_);
    lengths_[filling_] = filled_;
    ++queued_;
  }
  changed_.notify_all();
  filling_ = (filling_ + 1) % kIoBuffers;
  filled_ = 0;
  holdsBuffer_ = false;
}

std::size_t WriteBehind::WriteHere(const void* buffer, std::size_t count) noexcept {
  const std::size_t done = WriteAll(fd_, buffer, count);
  if (mode_ == Mode::kFirstBuffer) writtenFirst_ += done;
  if (done < count) failure_ = LastErrorOr(EIO);
  return done;
}

// The thread: writes the handed-over buffers in ring order and ends when the
// caller closes and nothing is left, or at the first failure.
void WriteBehind::WriteInBackground() noexcept {
  for (std::size_t index = 0;; index = (index + 1) % kIoBuffers) {
    std::size_t length = 0;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return queued_ > 0 || closing_; });
      if (queued_ == 0) return;
      length = lengths_[index];
    }
    const std::size_t done = WriteAll(fd_, Buffer(index), length);
    const int failure = done < length ? LastErrorOr(EIO) : 0;
    {
      const std::lock_guard lock(mutex_);
      --queued_;
      threadFailure_ = failure;
    }
    changed_.notify_all();
    if (failure != 0) return;
  }
}

}  // namespace cipherdesk::toolkit::detail
