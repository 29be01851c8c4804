#pragma once
// A destination is never written in place. Its new content goes to a
// temporary file beside it, in the same folder: ".NAME.cipherdesk-XXXXXX",
// 0600 (for an existing destination, then given its mode and owner). Only
// Commit() puts it in the destination's place, by rename(2), after which the
// folder is synced; until then the destination stays byte for byte as it was,
// and a replacement released uncommitted (a failed run, an exception, a
// cancellation) removes its temporary file. A crash or a kill leaves at most
// that recognisably named temporary file.
//
// A destination that is a symbolic link keeps the link: the file it leads to
// is what gets replaced. An existing destination must be a regular file that
// we may write; it is locked (flock, exclusively) for as long as the
// replacement lives, so a destination that another opener holds, the source
// of the running procedure included, is refused before anything is made, and
// so is one that this process reads (same device and inode). Internal to the
// toolkit layer.

#include <sys/types.h>

#include <string>

#include "platform/toolkit/byte_string.h"
#include "platform/toolkit/stream_io.h"

namespace cipherdesk::toolkit::detail {

class ReplacementFile {
 public:
  // Makes the temporary file for the destination `systemPath`. Raises
  // EFCreateError(failure, errno) when it cannot be had.
  ReplacementFile(const std::string& systemPath, const ByteString& failure);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // The temporary file's descriptor, for its writer (once).
  [[nodiscard]] UniqueFd TakeDescriptor() noexcept;

  // Puts the temporary file in the destination's place and syncs the folder.
  // The writer must have written out and synced the file first. False when
  // the rename or the sync fails (errno tells why).
  [[nodiscard]] bool Commit() noexcept;

 private:
  UniqueFd folder_;
  UniqueFd temporary_;
  UniqueFd heldDestination_;  // the existing destination, locked
  std::string name_;
  std::string temporaryName_;
  bool committed_ = false;
};

}  // namespace cipherdesk::toolkit::detail
