// The command line's "-": standard input and output as the procedures'
// streams, switched on process-wide. Each case runs in a child, whose
// standard streams it may replace.

#include "platform/toolkit/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/toolkit/errors.h"
#include "platform/toolkit/file_stream.h"
#include "tests/platform/toolkit/child_process.h"
#include "tests/support/temp_home.h"

namespace {

using cipherdesk::testing::ReadFile;
using cipherdesk::testing::RunInChild;
using cipherdesk::testing::TempHome;
using cipherdesk::testing::WriteFile;
using cipherdesk::toolkit::SetDashNamesStandardStreams;

class StandardStreams : public ::testing::Test {
 protected:
  [[nodiscard]] std::string PathOf(const std::string& name) const { return (home_.Root() / name).string(); }
  TempHome home_;
  // More than one of the streams' buffers and not a multiple of a chunk.
  const std::string data_ = std::string(300 * 1024 + 17, 'p');
};

// A pipe reports no length; its reader reads to the end of file all the same.
TEST_F(StandardStreams, DashReadsAPipeOnStandardInputToItsEnd) {
  const int code = RunInChild([&] {
    int fds[2];
    if (::pipe(fds) != 0) return 1;
    std::thread feeder([&] {
      std::size_t done = 0;
      while (done < data_.size()) {
        const ssize_t put = ::write(fds[1], data_.data() + done, std::min<std::size_t>(4000, data_.size() - done));
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
      }
      ::close(fds[1]);
    });
    ::dup2(fds[0], STDIN_FILENO);
    ::close(fds[0]);
    SetDashNamesStandardStreams(true);
    std::string seen;
    {
      TFileStream in("-", fmOpenRead);
      char chunk[1000];
      do {
        const std::int32_t n = in.Read(chunk, sizeof chunk);
        if (n == 0) break;
        seen.append(chunk, static_cast<std::size_t>(n));
      } while (in.Position() < in.Size());
    }
    feeder.join();
    return seen == data_ ? 0 : 2;
  });
  EXPECT_EQ(code, 0);
}

// A source without a length that goes on past the largest one (an endless
// device here, a pipe of more than 2 GiB - 64 KiB in use) is refused as a
// file of that length is at its opening, by the read that reaches that many
// bytes: not ended as if the rest could not be read.
TEST_F(StandardStreams, DashRefusesStandardInputThatGoesOnPastTheLargestSource) {
  const int code = RunInChild([&] {
    const int zero = ::open("/dev/zero", O_RDONLY);
    if (zero < 0 || ::dup2(zero, STDIN_FILENO) < 0) return 1;
    ::close(zero);
    SetDashNamesStandardStreams(true);
    TFileStream in("-", fmOpenRead);
    std::vector<char> chunk(1 << 20);
    std::int64_t total = 0;
    try {
      for (;;) {
        const std::int32_t n = in.Read(chunk.data(), static_cast<std::int32_t>(chunk.size()));
        if (n == 0) return 2;
        total += n;
      }
    } catch (const EFOpenError& e) {
      const bool refused = e.Message() == "Cannot open file -: files of more than 2 GiB - 64 KiB are not supported" &&
                           e.SystemError() == EFBIG;
      // Every read before the one that reached the largest source gave
      // all it was asked for.
      constexpr std::int64_t kLargest = std::int64_t{INT32_MAX} - 64 * 1024;
      return refused && total == kLargest / std::int64_t{1 << 20} * (1 << 20) ? 0 : 3;
    }
  });
  EXPECT_EQ(code, 0);
}

TEST_F(StandardStreams, DashWritesStandardOutputStraightThrough) {
  const std::string out = PathOf("stdout.bin");
  const int code = RunInChild([&] {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
    SetDashNamesStandardStreams(true);
    TFileStream stream("-", fmCreate);
    if (stream.Write(data_.data(), static_cast<std::int32_t>(data_.size())) == 0) return 1;
    return stream.Commit() ? 0 : 2;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadFile(out), data_);
  EXPECT_FALSE(std::filesystem::exists(PathOf("-")));
}

// Standard output that is the file being read would destroy it: refused.
TEST_F(StandardStreams, StandardOutputOntoTheSourceIsRefused) {
  const std::string source = PathOf("source");
  WriteFile(source, "keep me");
  const int code = RunInChild([&] {
    SetDashNamesStandardStreams(true);
    TFileStream in(source, fmOpenRead);
    const int fd = ::open(source.c_str(), O_WRONLY);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
    try {
      TFileStream out("-", fmCreate);
    } catch (const EFCreateError& e) {
      return e.Message() == "Cannot create file -" && e.SystemError() == EBUSY ? 0 : 1;
    }
    return 2;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadFile(source), "keep me");
}

// Off (the window, and the default), "-" is a file's name like any other.
TEST_F(StandardStreams, WhileOffDashNamesAFile) {
  const int code = RunInChild([&] {
    if (::chdir(home_.Root().c_str()) != 0) return 1;
    {
      TFileStream out("-", fmCreate);
      if (out.Write("file", 4) != 4 || !out.Commit()) return 2;
    }
    TFileStream in("-", fmOpenRead);
    return in.Size() == 4 ? 0 : 3;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadFile(PathOf("-")), "file");
}

}  // namespace
