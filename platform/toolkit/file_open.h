#pragma once
// Opening files for the file stream: exclusively (a flock(2) lock on the open
// file, so a second opener fails whether it comes from this process or
// another, and whatever hard or symbolic link it names the file by), and only
// regular files. Internal to the toolkit layer.

#include <cstdint>

#include "platform/toolkit/byte_string.h"
#include "platform/toolkit/fd_io.h"

namespace cipherdesk::toolkit::detail {

struct FileForReading {
  UniqueFd fd;
  std::int32_t size = 0;
};

// An existing regular file of less than 2 GiB, locked, at offset 0. Raises
// EFOpenError("Cannot open file PATH"); for a file of 2 GiB or more the text
// goes on with the reason.
[[nodiscard]] FileForReading OpenForReading(const ByteString& path);

// A regular file, created if missing, locked and then cut to length 0.
// Raises EFCreateError("Cannot create file PATH"). A file that another
// opener holds is refused before anything of it is changed.
[[nodiscard]] UniqueFd CreateForWriting(const ByteString& path);

}  // namespace cipherdesk::toolkit::detail
