#pragma once
// The program names files the way the system it was written for does: code
// page 950 text, "\" between folders, fixed files in the root of drive C. The
// file system here names them in UTF-8 with "/". This is the one place where
// the one becomes the other: "c:\" (either case) is the folder
// $XDG_DATA_HOME/cipherdesk/drive_c (made, private to the user, on first use)
// and "\" separates folders; nothing else is mapped.

#include <optional>
#include <string>

#include "platform/toolkit/byte_string.h"

namespace cipherdesk::toolkit {

// The file system's name for `path`, or nothing when the path does not
// decode as code page 950 (or drive C's folder cannot be had).
[[nodiscard]] std::optional<std::string> SystemPath(const ByteString& path);

}  // namespace cipherdesk::toolkit
