/*
 * Passes bytes from one thread to another through a fixed ring buffer. The Writer and Reader
 * streams are thin ends over Put, Take and Ready, which share the ring, its counters and the three
 * end flags under one mutex. One condition variable serves both directions, so every change of
 * state wakes all waiters and each rechecks its own condition. Complete has to be called before
 * the writer end is destroyed, or a reader that drains the ring could see a failure instead of an
 * end.
 */
#include "cli/support/plaintext_pipe.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/kernel/wipe.h"

namespace cipherdesk::cli {

class PlaintextPipe::Writer final : public TStream {
 public:
  explicit Writer(PlaintextPipe& pipe) : pipe_(pipe) {}
  ~Writer() override { pipe_.WriterGone(); }

  std::int32_t Read(void* /*buffer*/, std::int32_t /*count*/) override { return 0; }
  std::int32_t Write(const void* buffer, std::int32_t count) override {
    // Put may have stored part of the data before the reader went; the whole write still counts as
    // failed and `written_` stays as it was.
    if (buffer == nullptr || count <= 0 || !pipe_.Put(static_cast<const std::uint8_t*>(buffer), std::size_t(count))) {
      return 0;
    }
    written_ += count;
    return count;
  }
  std::int32_t Position() const override { return written_; }
  std::int32_t Size() const override { return written_; }

 private:
  PlaintextPipe& pipe_;
  std::int32_t written_ = 0;
};

class PlaintextPipe::Reader final : public TStream {
 public:
  explicit Reader(PlaintextPipe& pipe) : pipe_(pipe) {}
  ~Reader() override { pipe_.ReaderGone(); }

  std::int32_t Read(void* buffer, std::int32_t count) override {
    if (buffer == nullptr || count <= 0) return 0;
    const std::size_t got = pipe_.Take(static_cast<std::uint8_t*>(buffer), std::size_t(count));
    read_ += static_cast<std::int32_t>(got);
    return static_cast<std::int32_t>(got);
  }
  std::int32_t Write(const void* /*buffer*/, std::int32_t /*count*/) override { return 0; }
  std::int32_t Position() const override { return read_; }
  // As the file readers have it: the position exactly at the data's end,
  // beyond it while more may come, and one beyond it after a failure, so
  // that the next Read reports it.
  std::int32_t Size() const override {
    // This call can block, although it only asks for a size: Ready waits until there is data, an
    // end or a failure.
    const std::int64_t ready = pipe_.Ready();
    // With 100 bytes read, 50 ready bytes give 150, a completed pipe gives 100, and a writer gone
    // early gives 101.
    const std::int64_t size = read_ + (ready < 0 ? 1 : ready);
    return static_cast<std::int32_t>(std::min<std::int64_t>(size, std::numeric_limits<std::int32_t>::max()));
  }

 private:
  PlaintextPipe& pipe_;
  std::int32_t read_ = 0;
};

PlaintextPipe::PlaintextPipe() : ring_(kCapacity) {
  // Not paged out to swap where the limit of locked memory allows.
  locked_ = ::mlock(ring_.data(), ring_.size()) == 0;
}

PlaintextPipe::~PlaintextPipe() {
  // Wiped before the unlock, so the pages cannot be swapped out while they still hold plaintext.
  kernel::WipeMemory(ring_.data(), ring_.size());
  if (locked_) ::munlock(ring_.data(), ring_.size());
}

std::unique_ptr<TStream> PlaintextPipe::WriterEnd() { return std::make_unique<Writer>(*this); }

std::unique_ptr<TStream> PlaintextPipe::ReaderEnd() { return std::make_unique<Reader>(*this); }

void PlaintextPipe::Complete() {
  const std::lock_guard lock(mutex_);
  complete_ = true;
  changed_.notify_all();
}

bool PlaintextPipe::Put(const std::uint8_t* bytes, std::size_t count) {
  std::unique_lock lock(mutex_);
  while (count > 0) {
    // Waits again on each round, so a write larger than the ring goes through in pieces as the
    // reader makes room.
    changed_.wait(lock, [&] { return readerGone_ || held_ < ring_.size(); });
    if (readerGone_) return false;
    const std::size_t tail = (head_ + held_) % ring_.size();
    // A copy stops at the ring's physical end. With a capacity of 262144, `head_` at 262000 and
    // 100 bytes held, `tail` is 262100: a write of 100 copies 44 bytes there and the other 56 from
    // index 0.
    const std::size_t take = std::min({count, ring_.size() - held_, ring_.size() - tail});
    std::memcpy(ring_.data() + tail, bytes, take);
    held_ += take;
    bytes += take;
    count -= take;
    changed_.notify_all();
  }
  return true;
}

std::size_t PlaintextPipe::Take(std::uint8_t* bytes, std::size_t count) {
  std::unique_lock lock(mutex_);
  std::size_t taken = 0;
  while (taken < count) {
    changed_.wait(lock, [&] { return held_ > 0 || complete_ || writerGone_; });
    // Bytes still held are delivered before an end or a failure is acted on.
    if (held_ == 0) break;  // the end, or the writer failed
    const std::size_t take = std::min({count - taken, held_, ring_.size() - head_});
    std::memcpy(bytes + taken, ring_.data() + head_, take);
    // Taken bytes are wiped at once, under the lock and before the space is given back, so the
    // wipe cannot hit newly written data.
    kernel::WipeMemory(ring_.data() + head_, take);
    head_ = (head_ + take) % ring_.size();
    held_ -= take;
    taken += take;
    changed_.notify_all();
  }
  return taken;
}

std::int64_t PlaintextPipe::Ready() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return held_ > 0 || complete_ || writerGone_; });
  if (held_ > 0) return static_cast<std::int64_t>(held_);
  // `complete_` decides, not `writerGone_`: after a normal finish both are set, and that must
  // still read as an end.
  return complete_ ? 0 : -1;
}

void PlaintextPipe::WriterGone() {
  const std::lock_guard lock(mutex_);
  writerGone_ = true;
  changed_.notify_all();
}

void PlaintextPipe::ReaderGone() {
  const std::lock_guard lock(mutex_);
  readerGone_ = true;
  changed_.notify_all();
}

}  // namespace cipherdesk::cli
