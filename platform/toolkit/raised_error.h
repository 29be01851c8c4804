#pragma once
// The one policy for an exception that reaches an error guard: what it tells
// the user. The window and the command line each render the description in
// their own words; which exception means what is decided only here.

#include <string>

#include "platform/toolkit/byte_string.h"

namespace cipherdesk::toolkit {

struct RaisedError {
  enum class Kind {
    kSilent,       // EAbort: the command was cancelled, nothing to say
    kToolkit,      // a toolkit Exception: its message
    kOutOfMemory,  // std::bad_alloc or EOutOfMemory
    kInternal,     // any other std::exception: an unexpected internal error
    kUnknown,      // anything else: an internal error of unknown kind
  };

  Kind kind = Kind::kUnknown;
  // kToolkit: the exception's message, code page 950; a stream error's path
  // in it is the file system's own bytes.
  ByteString message;
  // kToolkit: the message is a stream error's (ASCII around a path).
  bool streamError = false;
  // kToolkit: the system's error number behind a stream error, 0 when none.
  int systemError = 0;
  // kToolkit: which step of a file stream failed, told by the error's class,
  // so that a surface can say it in its own words about the file it knows.
  enum class Stream { kNone, kOpen, kCreate, kWrite };
  Stream stream = Stream::kNone;
  // kInternal: the library's own text (what()), meaningful to developers only.
  std::string detail;
};

// Describes the exception being handled. Call from a catch block only (it
// rethrows the current exception to look at it). Running out of memory while
// copying a message gives kOutOfMemory, so it never throws.
[[nodiscard]] RaisedError DescribeCurrentException() noexcept;

}  // namespace cipherdesk::toolkit
