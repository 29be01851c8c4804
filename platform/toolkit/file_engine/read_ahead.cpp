#include "file_engine/read_ahead.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "file_engine/stream_io.h"

namespace cipherdesk::toolkit::detail {

ReadAhead::~ReadAhead() {
  if (thread_) Stop();
}

ssize_t ReadAhead::ReadSome(void* buffer, std::size_t count) noexcept {
  if (mode_ == Mode::kFirstBuffer && readFirst_ >= kIoBufferBytes && count > 0) ChooseMode();
  if (mode_ == Mode::kAhead) return TakeFromBuffers(static_cast<char*>(buffer), count);
  const ssize_t got = detail::ReadSome(fd_, buffer, count);
  if (got > 0 && mode_ == Mode::kFirstBuffer) readFirst_ += static_cast<std::size_t>(got);
  return got;
}

void ReadAhead::ChooseMode() noexcept {
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    mode_ = Mode::kCallerOnly;
    return;
  }
  // The rest of a file under one buffer is read where it is asked for; a
  // file that grows gets its thread at a later call.
  const off_t offset = ::lseek(fd_, 0, SEEK_CUR);
  if (offset < 0) {
    mode_ = Mode::kCallerOnly;
  } else if (info.st_size - offset >= static_cast<off_t>(kIoBufferBytes) && !Start()) {
    mode_ = Mode::kCallerOnly;
  }
}

bool ReadAhead::Start() noexcept {
  buffers_ = AllocateIoBuffers();
  if (!buffers_) return false;
  thread_ = StartIoThread([this] { ReadInAdvance(); });
  if (!thread_) {
    buffers_.reset();
    return false;
  }
  mode_ = Mode::kAhead;
  return true;
}

void ReadAhead::Stop() noexcept {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_->join();
  thread_.reset();
  buffers_.reset();
}

// The thread: fills the free buffers in ring order, one read(2) each, and
// ends after the one that met the end of the file or failed.
void ReadAhead::ReadInAdvance() noexcept {
  for (std::size_t index = 0;; index = (index + 1) % kIoBuffers) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || filled_ < kIoBuffers; });
      if (stopping_) return;
    }
    // Buffer `index` is free: the caller takes only from filled ones.
    const ssize_t got = detail::ReadSome(fd_, Buffer(index), kIoBufferBytes);
    const Contents contents{got > 0 ? static_cast<std::size_t>(got) : 0, got < 0 ? errno : 0};
    {
      const std::lock_guard lock(mutex_);
      contents_[index] = contents;
      ++filled_;
    }
    changed_.notify_all();
    if (contents.length == 0) return;
  }
}

ssize_t ReadAhead::TakeFromBuffers(char* out, std::size_t count) noexcept {
  std::size_t copied = 0;
  while (copied < count) {
    Contents contents;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return filled_ > 0; });
      contents = contents_[taken_];
    }
    if (contents.length == 0) {
      // The end of the file or a failure: the bytes before it go out first,
      // and the next call reports it, as read(2) would.
      if (copied > 0) break;
      Stop();  // the thread has ended with this buffer
      mode_ = Mode::kCallerOnly;
      if (contents.error == 0) return 0;
      errno = contents.error;
      return -1;
    }
    const std::size_t take = std::min(count - copied, contents.length - takenAt_);
    std::memcpy(out + copied, Buffer(taken_) + takenAt_, take);
    copied += take;
    takenAt_ += take;
    if (takenAt_ == contents.length) {
      {
        const std::lock_guard lock(mutex_);
        --filled_;
      }
      changed_.notify_all();
      taken_ = (taken_ + 1) % kIoBuffers;
      takenAt_ = 0;
    }
  }
  return static_cast<ssize_t>(copied);
}

}  // namespace cipherdesk::toolkit::detail
