// What each kind of exception tells the user, the one policy behind the
// window's error display and the command line's.

#include "platform/toolkit/raised_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/toolkit/errors.h"

namespace cipherdesk::testing {
namespace {

using toolkit::RaisedError;
using Kind = RaisedError::Kind;

template <typename Raise>
RaisedError DescribeRaised(Raise raise) {
  try {
    raise();
  } catch (...) {
    return toolkit::DescribeCurrentException();
  }
  ADD_FAILURE() << "nothing was raised";
  return {};
}

struct Case {
  const char* name;
  RaisedError (*describe)();
  Kind kind;
  std::string message;
  bool streamError;
  int systemError;
  std::string detail;
};

const Case kCases[] = {
    {"Abort", [] { return DescribeRaised([] { throw EAbort("Operation aborted"); }); }, Kind::kSilent, "", false, 0,
     ""},
    {"ToolkitError", [] { return DescribeRaised([] { throw EConvertError("'zz' is not a valid integer value"); }); },
     Kind::kToolkit, "'zz' is not a valid integer value", false, 0, ""},
    {"StreamErrorWithReason", [] { return DescribeRaised([] { throw EFOpenError("Cannot open file /x", ENOENT); }); },
     Kind::kToolkit, "Cannot open file /x", true, ENOENT, ""},
    {"WriteError", [] { return DescribeRaised([] { throw EWriteError(); }); }, Kind::kToolkit, "Stream write error",
     true, 0, ""},
    {"BadAlloc", [] { return DescribeRaised([] { throw std::bad_alloc(); }); }, Kind::kOutOfMemory, "", false, 0, ""},
    {"OutOfMemory", [] { return DescribeRaised([] { throw EOutOfMemory(); }); }, Kind::kOutOfMemory, "", false, 0, ""},
    {"LibraryError", [] { return DescribeRaised([] { throw std::length_error("basic_string::_M_create"); }); },
     Kind::kInternal, "", false, 0, "basic_string::_M_create"},
    {"NotAnException", [] { return DescribeRaised([] { throw 42; }); }, Kind::kUnknown, "", false, 0, ""},
};

TEST(RaisedErrorTest, EachKindOfExceptionIsDescribedAsItsKind) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const RaisedError raised = c.describe();
    EXPECT_EQ(raised.kind, c.kind);
    EXPECT_EQ(raised.message, c.message);
    EXPECT_EQ(raised.streamError, c.streamError);
    EXPECT_EQ(raised.systemError, c.systemError);
    EXPECT_EQ(raised.detail, c.detail);
  }
}

// Which step of a file stream failed is told by the error's class, so that
// a surface can word it about the file it knows.
TEST(RaisedErrorTest, AFileStreamsFailureTellsItsStep) {
  using Stream = RaisedError::Stream;
  EXPECT_EQ(DescribeRaised([] { throw EFOpenError("Cannot open file /x", ENOENT); }).stream, Stream::kOpen);
  EXPECT_EQ(DescribeRaised([] { throw EFCreateError("Cannot create file /x", EACCES); }).stream, Stream::kCreate);
  EXPECT_EQ(DescribeRaised([] { throw EWriteError(); }).stream, Stream::kWrite);
  EXPECT_EQ(DescribeRaised([] { throw EConvertError("'zz' is not a valid integer value"); }).stream, Stream::kNone);
}

}  // namespace
}  // namespace cipherdesk::testing
