#pragma once
// The toolkit's error classes. Their messages are byte strings (code page 950)
// so that a path in a message reads back exactly as the user gave it.

#include <exception>

#include "platform/toolkit/byte_string.h"

class Exception : public std::exception {
 public:
  explicit Exception(ByteString message) : message_(std::move(message)) {}
  [[nodiscard]] const ByteString& Message() const noexcept { return message_; }
  [[nodiscard]] const char* what() const noexcept override { return message_.c_str(); }

 private:
  ByteString message_;
};

// The silent error: dropped by the error display without a word.
class EAbort : public Exception {
 public:
  using Exception::Exception;
};

// Why a destination was refused when the reason is the program's own rule,
// not the system's: told apart from the message, which stays the system's
// text, so that a surface can say the reason in its own words.
enum class StreamRefusal {
  kNone,
  // Another user's link in a folder others may write, or their file in one
  // everyone may write (platform/kernel/destination_links.h).
  kForeignEntryInSharedFolder,
  // The destination (or source) checked before the run is no longer the one
  // there.
  kChangedSinceChecked,
  // The source changed (its size or time of modification) before it was
  // read to its end.
  kChangedWhileRead,
};

class EStreamError : public Exception {
 public:
  using Exception::Exception;
  EStreamError(ByteString message, int systemError, StreamRefusal refusal = StreamRefusal::kNone)
      : Exception(std::move(message)), systemError_(systemError), refusal_(refusal) {}

  // The system's error number (errno) behind the failure, for callers that can
  // name the reason; 0 when the refusal was the program's own.
  [[nodiscard]] int SystemError() const noexcept { return systemError_; }
  [[nodiscard]] StreamRefusal Refusal() const noexcept { return refusal_; }

 private:
  int systemError_ = 0;
  StreamRefusal refusal_ = StreamRefusal::kNone;
};

class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

class EWriteError : public EStreamError {
 public:
  EWriteError() : EStreamError("Stream write error") {}
};

class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception("Out of memory") {}
};
