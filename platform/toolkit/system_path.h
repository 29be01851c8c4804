#pragma once
// The program names files the way the system it was written for does. Which
// way depends on the process's file-name code page (kernel
// file_name_code_page.h):
//
// - Code page 950 (the window): paths are code page 950 text and become
//   their UTF-8 names. The window's fixed files "c:\NAME" (either case) live
//   in the folder $XDG_DATA_HOME/cipherdesk/drive_c, made private to the user
//   on first use and refused unless it is still a real folder of the user's
//   alone with mode 0700 and a data home that nobody else can change. Only
//   there does "\" separate folders; a component "." or "..", an empty one
//   or a "/" would leave drive C and is refused. Every other path is the
//   decoded name, "\" included.
// - UTF-8 (the command line): a path is the file system's own byte string,
//   passed on unchanged: "a\b" is one name, "c:\x" a relative one.

#include <optional>
#include <string>

#include "platform/toolkit/byte_string.h"

namespace cipherdesk::toolkit {

// The file system's name for `path`, or nothing when there is none: a path
// that does not decode as code page 950 (`error` EILSEQ), a drive C name that
// would leave drive C (EPERM), or a drive C folder that is refused (EPERM)
// or cannot be made (its errno). `error`, when given, receives the reason.
[[nodiscard]] std::optional<std::string> SystemPath(const ByteString& path, int* error = nullptr);

}  // namespace cipherdesk::toolkit
