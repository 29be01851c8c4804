#pragma once
// Watching the file streams' reads from above, for progress displays: the
// procedures keep their chunk loops, and whoever runs them (the window, the
// command line) installs an observer around the call. The observer belongs
// to the thread that installs it; only streams made on that thread report
// to it.

#include <cstdint>

#include "platform/toolkit/byte_string.h"

namespace cipherdesk::toolkit {

// A source of this many bytes or more takes long enough (about half a second
// and more) to be shown in progress: the window's progress box and the
// command line's progress line both start here.
inline constexpr std::int64_t kLongTransferBytes = std::int64_t{64} << 20;

class TransferObserver {
 public:
  virtual ~TransferObserver() = default;

  // A file was opened for reading: `path` as given to the stream, `size` its
  // length in bytes as reported when opened (-1 for standard input that is no
  // regular file; a source may turn out longer, see file_stream.h).
  virtual void SourceOpened(const ByteString& path, std::int64_t size) = 0;

  // `position` bytes of that file have been read. Called after every read,
  // so it must be cheap; it may raise (EAbort, say) to end the running
  // procedure, which then releases everything it holds.
  virtual void BytesRead(std::int64_t position) = 0;
};

// Installs `observer` for the current thread while the object lives, and
// restores the one before it afterwards.
class ScopedTransferObserver {
 public:
  explicit ScopedTransferObserver(TransferObserver& observer);
  ~ScopedTransferObserver();
  ScopedTransferObserver(const ScopedTransferObserver&) = delete;
  ScopedTransferObserver& operator=(const ScopedTransferObserver&) = delete;

 private:
  TransferObserver* previous_;
};

// The current thread's observer, or null.
[[nodiscard]] TransferObserver* CurrentTransferObserver() noexcept;

}  // namespace cipherdesk::toolkit
