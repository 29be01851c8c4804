#include "platform/toolkit/raised_error.h"

#include <exception>
#include <new>

#include "platform/toolkit/errors.h"

namespace cipherdesk::toolkit {
namespace {

// Holds no text, so it can be made without memory to spare.
RaisedError OutOfMemory() noexcept {
  RaisedError raised;
  raised.kind = RaisedError::Kind::kOutOfMemory;
  return raised;
}

RaisedError Describe() {
  RaisedError raised;
  try {
    throw;
  } catch (const EAbort&) {
    raised.kind = RaisedError::Kind::kSilent;
  } catch (const EOutOfMemory&) {
    return OutOfMemory();
  } catch (const EStreamError& error) {
    raised.kind = RaisedError::Kind::kToolkit;
    raised.message = error.Message();
    raised.streamError = true;
    raised.systemError = error.SystemError();
    if (dynamic_cast<const EFOpenError*>(&error) != nullptr) raised.stream = RaisedError::Stream::kOpen;
    if (dynamic_cast<const EFCreateError*>(&error) != nullptr) raised.stream = RaisedError::Stream::kCreate;
    if (dynamic_cast<const EWriteError*>(&error) != nullptr) raised.stream = RaisedError::Stream::kWrite;
  } catch (const Exception& error) {
    raised.kind = RaisedError::Kind::kToolkit;
    raised.message = error.Message();
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  } catch (const std::exception& error) {
    raised.kind = RaisedError::Kind::kInternal;
    raised.detail = error.what();
  } catch (...) {
    raised.kind = RaisedError::Kind::kUnknown;
  }
  return raised;
}

}  // namespace

RaisedError DescribeCurrentException() noexcept {
  try {
    return Describe();
  } catch (...) {
    // Only copying a text can fail here, for want of memory.
    return OutOfMemory();
  }
}

}  // namespace cipherdesk::toolkit
