#pragma once
// How the file streams read their sources, and a source opened before the
// run that reads it.
//
// The window's procedures open a source for themselves alone: an exclusive
// flock(2), so that no other opener of the file (in this process or another)
// gets it meanwhile. The command line and the desktop runs read under a
// shared lock instead, when one can be had, so that two runs of one source,
// a backup tool or an editor that holds a shared lock may read the file at
// the same time; what they need is that nothing changes the file while it is
// read, and a source whose size or time of modification changes before its
// end is read is refused (the run writes nothing).
//
// The command line looks at its source (its first bytes, its size) before
// the run, and may ask for a password in between. A SourceCheck opens the
// source once, as the stream would: while it lives, the file stream that
// opens this path for reading reads this very file, the one looked at,
// whatever the name leads to by then. Given the identity of the file a
// folder walk found there, a file that is another one now is refused.

#include <cstdint>
#include <optional>

#include "platform/kernel/atomic_file.h"
#include "platform/toolkit/byte_string.h"

namespace cipherdesk::toolkit {

enum class SourceSharing { kExclusive, kShared };

// For the whole process; kExclusive until set.
void SetSourceSharing(SourceSharing sharing) noexcept;
[[nodiscard]] SourceSharing CurrentSourceSharing() noexcept;

class SourceCheck {
 public:
  explicit SourceCheck(const ByteString& path, std::optional<kernel::FileIdentity> expected = std::nullopt);
  ~SourceCheck();
  SourceCheck(const SourceCheck&) = delete;
  SourceCheck& operator=(const SourceCheck&) = delete;

  // The file opened, for looking at it without moving its offset (pread);
  // -1 when it could not be opened (the stream then raises why).
  [[nodiscard]] int Descriptor() const noexcept { return fd_; }
  // Its length, for a regular file; 0 for anything else.
  [[nodiscard]] std::int64_t Size() const noexcept { return size_; }

 private:
  int id_ = 0;  // its entry among the live checks; 0: none
  int fd_ = -1;
  std::int64_t size_ = 0;
};

}  // namespace cipherdesk::toolkit
