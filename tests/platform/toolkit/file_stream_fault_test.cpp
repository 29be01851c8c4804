// Failures of file transfers must surface as a 0 from Write or Read, or as
// false from Flush and Commit, never be swallowed by the streams' buffering:
// both through the test seam and through a real refusal of the kernel. What
// reached the file is read from the destination's temporary file while the
// stream lives; once released uncommitted, neither it nor the destination
// remains.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "file_engine/buffered_file_writer.h"
#include "file_engine/file_open.h"
#include "file_engine/io_thread.h"
#include "platform/toolkit/file_stream.h"
#include "platform/toolkit/stream_faults_seam.h"
#include "platform/toolkit/string_stream.h"
#include "tests/platform/toolkit/child_process.h"
#include "tests/support/temp_home.h"

using cipherdesk::testing::PendingOutput;
using cipherdesk::testing::ReadFile;
using cipherdesk::testing::RunInChild;
using cipherdesk::testing::TempHome;
using cipherdesk::testing::WriteFile;
namespace faults = cipherdesk::toolkit;

namespace {

class FileStreamFaults : public ::testing::Test {
 protected:
  void TearDown() override { faults::ClearStreamFaults(); }
  [[nodiscard]] ByteString PathOf(const std::string& name) const { return (home_.Root() / name).string(); }
  // What the file written for the destination `name` holds so far.
  [[nodiscard]] std::string Pending(const std::string& name) const { return PendingOutput(home_.Root(), name); }
  // Nothing but the data home is left in the test's folder.
  [[nodiscard]] bool NothingLeft() const {
    for (const auto& entry : std::filesystem::directory_iterator(home_.Root())) {
      if (entry.path() != home_.DataHome()) return false;
    }
    return true;
  }

  TempHome home_;
  const std::string chunk_ = std::string(1000, 'c');
};

TEST_F(FileStreamFaults, WriteCrossingTheLimitStoresWhatFitsAndFails) {
  const ByteString path = PathOf("full.bin");
  {
    TFileStream stream(path, fmCreate);
    faults::FailFileWritesAfter(10);
    EXPECT_EQ(stream.Write("head", 4), 4);
    EXPECT_EQ(stream.Write(chunk_.data(), 1000), 0);
    // Sticky: the file ends short, so nothing may follow on.
    EXPECT_EQ(stream.Write("x", 1), 0);
    EXPECT_FALSE(stream.Flush());
    EXPECT_EQ(stream.Size(), 10);
    EXPECT_EQ(Pending("full.bin"), "head" + chunk_.substr(0, 6));
    EXPECT_FALSE(stream.Commit());
  }
  EXPECT_TRUE(NothingLeft());
}

TEST_F(FileStreamFaults, ZeroAllowanceFailsTheFirstWrite) {
  const ByteString path = PathOf("nothing.bin");
  faults::FailFileWritesAfter(0);
  {
    TFileStream stream(path, fmCreate);
    EXPECT_EQ(stream.Write("abcd", 4), 0);
    EXPECT_EQ(Pending("nothing.bin"), "");
  }
  EXPECT_TRUE(NothingLeft());
}

TEST_F(FileStreamFaults, AllowanceIsSharedByAllFileStreams) {
  faults::FailFileWritesAfter(1500);
  TFileStream first(PathOf("a.bin"), fmCreate);
  TFileStream second(PathOf("b.bin"), fmCreate);
  EXPECT_EQ(first.Write(chunk_.data(), 1000), 1000);
  EXPECT_EQ(second.Write(chunk_.data(), 1000), 0);
  // String streams are not files: untouched by the fault.
  TStringStream memory;
  EXPECT_EQ(memory.Write(chunk_.data(), 1000), 1000);
}

TEST_F(FileStreamFaults, BytesBufferedBeforeTheFaultFailWithTheNextWrite) {
  const ByteString path = PathOf("late.bin");
  TFileStream stream(path, fmCreate);
  ASSERT_EQ(stream.Write(chunk_.data(), 1000), 1000);  // still in the buffer
  faults::FailFileWritesAfter(0);
  EXPECT_EQ(stream.Write("x", 1), 0);
  EXPECT_FALSE(stream.Flush());
}

TEST_F(FileStreamFaults, ClearingTheFaultLetsNewStreamsWrite) {
  faults::FailFileWritesAfter(0);
  faults::ClearStreamFaults();
  const ByteString path = PathOf("ok.bin");
  {
    TFileStream stream(path, fmCreate);
    EXPECT_EQ(stream.Write("fine", 4), 4);
    EXPECT_TRUE(stream.Commit());
  }
  EXPECT_EQ(ReadFile(path), "fine");
}

TEST_F(FileStreamFaults, ReadsFailWhileTheFaultIsSet) {
  const ByteString path = PathOf("in.bin");
  WriteFile(path, chunk_ + chunk_);
  TFileStream stream(path, fmOpenRead);
  char buffer[1000];
  ASSERT_EQ(stream.Read(buffer, 1000), 1000);
  faults::FailFileReads(true);
  EXPECT_EQ(stream.Read(buffer, 1000), 0);  // even with bytes already read ahead
  EXPECT_EQ(stream.Position(), 1000);
  TStringStream memory("abc");
  EXPECT_EQ(memory.Read(buffer, 3), 3);
  faults::FailFileReads(false);
  EXPECT_EQ(stream.Read(buffer, 1000), 1000);
}

// The kernel's own refusal: a file size limit makes write(2) store a part and
// then fail with EFBIG, as a full disk would. Run in a child so that neither
// the limit nor the ignored SIGXFSZ reaches the test process.
int WithFileSizeLimit(rlim_t limit, const std::function<int()>& body) {
  return RunInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit fileSize{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) return 100;
    return body();
  });
}

TEST_F(FileStreamFaults, RealFailureInsideABufferFlushFailsThatWriteAndAllLater) {
  const ByteString path = PathOf("limited.bin");
  const int code = WithFileSizeLimit(50000, [&] {
    TFileStream stream(path, fmCreate);
    int accepted = 0;
    for (int i = 0; i < 400; ++i) {
      if (stream.Write(chunk_.data(), 1000) == 0) break;
      ++accepted;
    }
    // The buffer is written out when it is full: the write that ran into
    // the limit is the first one past a buffer.
    if (accepted != static_cast<int>(cipherdesk::toolkit::detail::kIoBufferBytes / 1000)) return 1;
    if (stream.Write("x", 1) != 0) return 2;
    if (stream.Flush()) return 3;
    if (Pending("limited.bin") != std::string(50000, 'c')) return 4;
    if (stream.Commit()) return 5;
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(NothingLeft());
}

TEST_F(FileStreamFaults, RealFailureOfTheLastBytesShowsInFlush) {
  const ByteString path = PathOf("tail.bin");
  const int code = WithFileSizeLimit(1500, [&] {
    TFileStream stream(path, fmCreate);
    if (stream.Write(chunk_.data(), 1000) != 1000) return 1;
    if (stream.Write(chunk_.data(), 1000) != 1000) return 2;  // buffered: not yet known
    if (stream.Flush()) return 3;
    if (stream.Write("x", 1) != 0) return 4;
    if (Pending("tail.bin").size() != 1500u) return 5;
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(NothingLeft());
}

TEST_F(FileStreamFaults, ReleasingAStreamWhoseFileIsFullDoesNotThrowAndLeavesNothing) {
  const ByteString path = PathOf("dropped.bin");
  const int code = WithFileSizeLimit(10, [&] {
    {
      TFileStream stream(path, fmCreate);
      if (stream.Write(chunk_.data(), 1000) != 1000) return 1;
    }
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(NothingLeft());
}

TEST_F(FileStreamFaults, WritesPastTheLargestSizeAreRefused) {
  // The limit is INT32_MAX in use; a small one shows the rule without
  // writing 2 GiB.
  using cipherdesk::toolkit::detail::BufferedFileWriter;
  const ByteString path = PathOf("capped.bin");
  {
    cipherdesk::toolkit::detail::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    BufferedFileWriter writer(std::move(fd), cipherdesk::toolkit::detail::FileKind::kRegular, 2500);
    EXPECT_EQ(writer.Write(chunk_.data(), 1000), 1000);
    EXPECT_EQ(writer.Write(chunk_.data(), 1000), 1000);
    EXPECT_EQ(writer.Write(chunk_.data(), 1000), 0);
    EXPECT_EQ(writer.Write(chunk_.data(), 500), 500);  // not sticky: nothing was lost
    EXPECT_EQ(writer.Write("x", 1), 0);
    EXPECT_EQ(writer.Size(), 2500);
    EXPECT_TRUE(writer.Flush());
  }
  EXPECT_EQ(ReadFile(path).size(), 2500u);
}

}  // namespace
