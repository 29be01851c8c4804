#pragma once
// A destination is never written in place. Its new content goes to a file
// of the kernel's atomic writer (platform/kernel/atomic_file.h): unnamed
// where the file system allows, else ".NAME.cipherdesk-XXXXXX" beside the
// destination; 0600, for an existing destination then given its mode and
// owner. Only Commit() puts it in the destination's place, after which the
// folder is synced; until then the destination stays byte for byte as it
// was, and a replacement released uncommitted (a failed run, an exception, a
// cancellation, an interrupt) leaves nothing behind. A kill leaves nothing
// either, or, where only a named temporary file can be had, that file.
//
// What is replaced is what was checked: the state a live DestinationCheck
// recorded for this path (destination_check.h), or else what the
// constructor finds. A destination that was free is made new and never
// takes the place of a file or link that appeared meanwhile; an existing one
// is replaced only while its name still holds the same file.
//
// A destination that is a symbolic link keeps the link: the file it leads to
// is what gets replaced, where the links may be followed (see
// platform/kernel/destination_links.h). An existing destination must be a
// regular file that we may write; it is locked (flock, exclusively) for as
// long as the replacement lives, so a destination that another opener
// holds, the source of the running procedure included, is refused before
// anything is made, and so is one that this process reads (same device and
// inode). Internal to the toolkit layer.

#include <cerrno>
#include <string>

#include "file_engine/stream_io.h"
#include "platform/kernel/atomic_file.h"
#include "platform/toolkit/byte_string.h"

namespace cipherdesk::toolkit::detail {

class ReplacementFile {
 public:
  // Makes the content file for the destination `systemPath`. Raises
  // EFCreateError(failure, errno) when it cannot be had: EEXIST for a
  // checked-free destination that is taken now; with a reason after
  // `failure` for a link or file that may not be followed or replaced, and
  // for a checked file that another took the place of.
  ReplacementFile(const std::string& systemPath, const ByteString& failure);
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // A descriptor of the content file, for its writer (once).
  [[nodiscard]] UniqueFd TakeDescriptor() noexcept;

  // Puts the content file in the destination's place and syncs the folder.
  // The writer must have written out and synced the file first. True only
  // when all of that was done; the outcome goes to the path's live check.
  [[nodiscard]] bool Commit() noexcept;
  // The errno behind a commit that failed (EEXIST for a name taken).
  [[nodiscard]] int Error() const noexcept { return file_.Error() != 0 ? file_.Error() : EEXIST; }

 private:
  std::string systemPath_;
  kernel::AtomicFile file_;
  // The writer's own descriptor of the content file: the atomic writer
  // keeps its own, through which an unnamed file gets its name.
  UniqueFd writerDescriptor_;
  UniqueFd heldDestination_;  // the existing destination, locked
};

}  // namespace cipherdesk::toolkit::detail
