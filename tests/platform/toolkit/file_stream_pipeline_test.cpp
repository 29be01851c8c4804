// The file streams' second thread (read ahead, write behind): a failure
// reaches the procedure's loop at the offset where it happened and no later
// than the next write or the flush, small files never start the thread, and
// the thread ends with its stream on every way out. A writer that failed or
// was released uncommitted leaves its destination as it was and no
// temporary file. Also run under ThreadSanitizer (scripts/tsan.sh).

#include <signal.h>
#include <sys/resource.h>

#include <cerrno>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "file_engine/file_open.h"
#include "file_engine/io_thread.h"
#include "file_engine/read_ahead.h"
#include "platform/toolkit/errors.h"
#include "platform/toolkit/file_stream.h"
#include "platform/toolkit/stream_faults_seam.h"
#include "platform/toolkit/transfer_observer.h"
#include "tests/platform/toolkit/child_process.h"
#include "tests/support/temp_home.h"
#include "tests/support/thread_count.h"

using cipherdesk::testing::PendingOutput;
using cipherdesk::testing::ReadFile;
using cipherdesk::testing::RunInChild;
using cipherdesk::testing::TempHome;
using cipherdesk::testing::ThreadsOfThisProcess;
using cipherdesk::testing::ThreadsSettlingAt;
using cipherdesk::testing::WriteFile;
using cipherdesk::toolkit::detail::kIoBufferBytes;
using cipherdesk::toolkit::detail::kIoBuffers;
namespace faults = cipherdesk::toolkit;

namespace {

constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = 1024 * kKiB;
constexpr std::int64_t kFirstBuffer = static_cast<std::int64_t>(kIoBufferBytes);
// Well past the first buffer, which is moved without the thread, and past
// several turns of the ring of buffers.
constexpr std::int64_t kLarge = 3 * kMiB + 7;

std::string Content(std::int64_t size) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (char& c : bytes) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    c = static_cast<char>(state >> 56);
  }
  return bytes;
}

class FileStreamPipeline : public ::testing::Test {
 protected:
  void TearDown() override { faults::ClearStreamFaults(); }
  [[nodiscard]] ByteString PathOf(const std::string& name) const { return (home_.Root() / name).string(); }
  // What the temporary file written for the destination `name` holds so far
  // (read once the writer has nothing in flight: after a Flush).
  [[nodiscard]] std::string Pending(const std::string& name) const { return PendingOutput(home_.Root(), name); }
  // The names in the test's folder, its data home aside, sorted: what a run
  // left behind, temporary files included.
  [[nodiscard]] std::vector<std::string> FilesLeft() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home_.Root())) {
      if (entry.path() != home_.DataHome()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The procedures' loop: 1000-byte reads until one delivers nothing or the
  // position reaches the size. `after` runs after every read.
  static std::string ReadAsTheProceduresDo(
      TFileStream& stream, const std::function<void()>& after = [] {}) {
    std::string seen;
    char chunk[1000];
    do {
      const std::int32_t n = stream.Read(chunk, sizeof chunk);
      after();
      if (n == 0) break;
      seen.append(chunk, static_cast<std::size_t>(n));
    } while (stream.Position() < stream.Size());
    return seen;
  }

  // Writes `content` in 1000-byte chunks; the bytes accepted before the
  // first refused write (all of them when none was refused).
  static std::int64_t WriteAsTheProceduresDo(TFileStream& stream, const std::string& content) {
    std::int64_t done = 0;
    while (done < static_cast<std::int64_t>(content.size())) {
      const auto n =
          static_cast<std::int32_t>(std::min<std::int64_t>(1000, static_cast<std::int64_t>(content.size()) - done));
      if (stream.Write(content.data() + done, n) != n) break;
      done += n;
    }
    return done;
  }

  TempHome home_;
  const int threadsBefore_ = ThreadsOfThisProcess();
};

// --- A read that fails at a given offset -------------------------------

struct ReadFailureCase {
  const char* name;
  std::int64_t fileSize;
  std::int64_t failAt;  // the first byte that cannot be read
};

class ReadFailure : public FileStreamPipeline, public ::testing::WithParamInterface<ReadFailureCase> {};

TEST_P(ReadFailure, SurfacesAtTheFailingOffsetAfterEveryByteBeforeIt) {
  const ReadFailureCase& c = GetParam();
  const std::string content = Content(c.fileSize);
  const ByteString path = PathOf("in.bin");
  WriteFile(path, content);
  faults::FailFileReadsAfter(c.failAt);
  {
    TFileStream stream(path, fmOpenRead);
    const std::string seen = ReadAsTheProceduresDo(stream);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.failAt));
    EXPECT_TRUE(seen == content.substr(0, static_cast<std::size_t>(c.failAt)));
    // The loop ended on the failure, not at the end of the file.
    EXPECT_EQ(stream.Position(), c.failAt);
    EXPECT_LT(stream.Position(), stream.Size());
    char chunk[1000];
    EXPECT_EQ(stream.Read(chunk, sizeof chunk), 0);
  }
  EXPECT_EQ(ThreadsSettlingAt(threadsBefore_), threadsBefore_);
}

const ReadFailureCase kReadFailures[] = {
    {"SmallFileFirstByte", 2500, 0},
    {"SmallFileInsideAChunk", 2500, 1234},
    {"EndOfTheFirstBuffer", kLarge, kFirstBuffer},
    {"JustPastTheFirstBuffer", kLarge, kFirstBuffer + 1},
    {"DeepInTheReadAhead", kLarge, 2 * kMiB + 333},
    {"LastByte", kLarge, kLarge - 1},
};

INSTANTIATE_TEST_SUITE_P(Offsets, ReadFailure, ::testing::ValuesIn(kReadFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// Below the streams, which show both as 0: the end of the file and a
// failure apart, as read(2) tells them.
TEST_F(FileStreamPipeline, ReadAheadTellsTheFailureFromTheEndAsRead2Would) {
  using cipherdesk::toolkit::detail::FileKind;
  using cipherdesk::toolkit::detail::OpenForReading;
  using cipherdesk::toolkit::detail::ReadAhead;
  const ByteString path = PathOf("in.bin");
  const std::string content = Content(kLarge);
  WriteFile(path, content);
  // Every piece handed out, as many as it takes to get past the first
  // buffer; the bytes before the last call and that call's answer.
  const auto readToTheEnd = [&](ReadAhead& reader) {
    std::string seen;
    const char* bytes = nullptr;
    ssize_t got = 0;
    while ((got = reader.Next(&bytes)) > 0) seen.append(bytes, static_cast<std::size_t>(got));
    EXPECT_TRUE(seen == content.substr(0, seen.size()));
    return std::pair{static_cast<std::int64_t>(seen.size()), got};
  };
  {
    const auto file = OpenForReading(path);
    ReadAhead reader(file.fd.Get(), FileKind::kRegular);
    EXPECT_EQ(readToTheEnd(reader), (std::pair<std::int64_t, ssize_t>{kLarge, 0}));
  }
  const std::int64_t failAt = 2 * kMiB + 100 * kKiB + 5;
  faults::FailFileReadsAfter(failAt);
  const auto file = OpenForReading(path);
  ReadAhead reader(file.fd.Get(), FileKind::kRegular);
  errno = 0;
  EXPECT_EQ(readToTheEnd(reader), (std::pair<std::int64_t, ssize_t>{failAt, -1}));
  EXPECT_EQ(errno, EIO);
}

// --- A full disk through the seam ------------------------------------------

struct FullDiskCase {
  const char* name;
  std::int64_t flushedBefore;  // written and flushed before the disk fills
  std::int64_t room;           // bytes that still fit
};

class FullDisk : public FileStreamPipeline, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDisk, TheWriteThatCrossesFailsAndEveryLaterOne) {
  const FullDiskCase& c = GetParam();
  const std::string before = Content(c.flushedBefore);
  const std::string after(20000, 'a');
  const ByteString path = PathOf("full.bin");
  {
    TFileStream stream(path, fmCreate);
    ASSERT_EQ(WriteAsTheProceduresDo(stream, before), c.flushedBefore);
    ASSERT_TRUE(stream.Flush());
    faults::FailFileWritesAfter(c.room);
    // Whole chunks that fit are accepted; the one that crosses is refused.
    EXPECT_EQ(WriteAsTheProceduresDo(stream, after), c.room / 1000 * 1000);
    EXPECT_EQ(stream.Write("x", 1), 0);
    EXPECT_FALSE(stream.Flush());
    // What fitted reached the file, in order, and nothing else.
    EXPECT_TRUE(Pending("full.bin") == before + after.substr(0, static_cast<std::size_t>(c.room)));
    EXPECT_FALSE(stream.Commit());
  }
  EXPECT_EQ(FilesLeft(), std::vector<std::string>{});
  EXPECT_EQ(ThreadsSettlingAt(threadsBefore_), threadsBefore_);
}

const FullDiskCase kFullDisks[] = {
    {"InTheFirstBufferNothingFits", 0, 0},
    {"InTheFirstBufferPartOfAChunkFits", 0, 5500},
    {"BehindTheThreadNothingFits", kLarge, 0},
    {"BehindTheThreadPartOfAChunkFits", kLarge, 5500},
};

INSTANTIATE_TEST_SUITE_P(Places, FullDisk, ::testing::ValuesIn(kFullDisks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileStreamPipeline, BytesStillWaitingForTheThreadWhenTheDiskFillsFailTheNextWrite) {
  const std::string content = Content(kLarge);
  const ByteString path = PathOf("late.bin");
  {
    TFileStream stream(path, fmCreate);
    ASSERT_EQ(WriteAsTheProceduresDo(stream, content), kLarge);
    faults::FailFileWritesAfter(0);
    EXPECT_EQ(stream.Write("x", 1), 0);
    EXPECT_EQ(stream.Write("x", 1), 0);
    EXPECT_FALSE(stream.Flush());
    // Whatever had reached the file, in order and nothing else.
    const std::string written = Pending("late.bin");
    EXPECT_LT(written.size(), content.size());
    EXPECT_TRUE(written == content.substr(0, written.size()));
    EXPECT_FALSE(stream.Commit());
  }
  EXPECT_EQ(FilesLeft(), std::vector<std::string>{});
  EXPECT_EQ(ThreadsSettlingAt(threadsBefore_), threadsBefore_);
}

// --- The kernel's own refusal, met by the thread ---------------------------

struct FileSizeLimitCase {
  const char* name;
  std::int64_t limit;  // RLIMIT_FSIZE
  std::int64_t total;  // bytes the writer tries
};

class FileSizeLimit : public FileStreamPipeline, public ::testing::WithParamInterface<FileSizeLimitCase> {};

// Run in a child, so that neither the limit nor the ignored SIGXFSZ reaches
// the test process.
TEST_P(FileSizeLimit, FailureReachesTheWriterWithinTheBuffersAndSticks) {
  const FileSizeLimitCase& c = GetParam();
  const std::string content = Content(c.total);
  const ByteString path = PathOf("limited.bin");
  // The most a writer can have handed on and not yet seen written: the ring
  // of the thread, the buffer being filled included.
  const auto lag = static_cast<std::int64_t>(kIoBuffers * kIoBufferBytes);
  const int code = RunInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit fileSize{static_cast<rlim_t>(c.limit), static_cast<rlim_t>(c.limit)};
    if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) return 100;
    TFileStream stream(path, fmCreate);
    const std::int64_t accepted = WriteAsTheProceduresDo(stream, content);
    if (accepted > c.limit + lag) return 1;
    if (accepted < c.total && stream.Write("x", 1) != 0) return 2;
    if (stream.Flush()) return 3;
    if (stream.Write("x", 1) != 0) return 4;
    // Exactly what the limit let through reached the file, in order.
    if (Pending("limited.bin") != content.substr(0, static_cast<std::size_t>(c.limit))) return 5;
    if (stream.Commit()) return 6;
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(FilesLeft(), std::vector<std::string>{});
}

const FileSizeLimitCase kFileSizeLimits[] = {
    {"EarlyInALargeFile", kMiB + 5, 6 * kMiB},
    {"InTheLastBytes", kLarge - 10, kLarge},
};

INSTANTIATE_TEST_SUITE_P(Places, FileSizeLimit, ::testing::ValuesIn(kFileSizeLimits),
                         [](const auto& info) { return std::string(info.param.name); });

// --- A sync that fails -----------------------------------------------------

class SyncFailure : public FileStreamPipeline, public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(SyncFailure, FailsTheFlushAndEveryLaterWrite) {
  const std::string content = Content(GetParam());
  const ByteString path = PathOf("unsynced.bin");
  {
    TFileStream stream(path, fmCreate);
    ASSERT_EQ(WriteAsTheProceduresDo(stream, content), GetParam());
    faults::FailFileSyncs(true);
    EXPECT_FALSE(stream.Flush());
    faults::FailFileSyncs(false);
    EXPECT_EQ(stream.Write("x", 1), 0);
    EXPECT_FALSE(stream.Flush());
    // Everything was written; only the disk could not confirm it.
    EXPECT_TRUE(Pending("unsynced.bin") == content);
    EXPECT_FALSE(stream.Commit());
  }
  EXPECT_EQ(FilesLeft(), std::vector<std::string>{});
  EXPECT_EQ(ThreadsSettlingAt(threadsBefore_), threadsBefore_);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SyncFailure, ::testing::Values(2500, kLarge));

// --- The thread's life ------------------------------------------------------

TEST_F(FileStreamPipeline, FilesOfOneBufferNeverStartTheThread) {
  const std::string content = Content(kFirstBuffer);
  const ByteString path = PathOf("small.bin");
  {
    TFileStream writer(path, fmCreate);
    ASSERT_EQ(WriteAsTheProceduresDo(writer, content), kFirstBuffer);
    EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore_);
    ASSERT_TRUE(writer.Commit());
  }
  TFileStream reader(path, fmOpenRead);
  const std::string seen = ReadAsTheProceduresDo(reader, [&] { ASSERT_EQ(ThreadsOfThisProcess(), threadsBefore_); });
  EXPECT_TRUE(seen == content);
}

TEST_F(FileStreamPipeline, LargeFilesRunOneThreadPerStreamWhileTheyLast) {
  const std::string content = Content(kLarge);
  const ByteString path = PathOf("large.bin");
  {
    TFileStream writer(path, fmCreate);
    ASSERT_EQ(WriteAsTheProceduresDo(writer, content), kLarge);
    EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore_ + 1);
    ASSERT_TRUE(writer.Commit());
  }
  EXPECT_EQ(ThreadsSettlingAt(threadsBefore_), threadsBefore_);
  TFileStream reader(path, fmOpenRead);
  int mostThreads = 0;
  const std::string seen =
      ReadAsTheProceduresDo(reader, [&] { mostThreads = std::max(mostThreads, ThreadsOfThisProcess()); });
  EXPECT_TRUE(seen == content);
  EXPECT_EQ(mostThreads, threadsBefore_ + 1);
  // The end of the file ended the thread.
  EXPECT_EQ(ThreadsSettlingAt(threadsBefore_), threadsBefore_);
}

TEST_F(FileStreamPipeline, ReaderReleasedMidFileEndsItsThread) {
  const ByteString path = PathOf("in.bin");
  WriteFile(path, Content(3 * kLarge));
  {
    TFileStream stream(path, fmOpenRead);
    char chunk[1000];
    for (int i = 0; i < 500; ++i) ASSERT_EQ(stream.Read(chunk, sizeof chunk), 1000);
    ASSERT_EQ(ThreadsOfThisProcess(), threadsBefore_ + 1);
  }
  EXPECT_EQ(ThreadsSettlingAt(threadsBefore_), threadsBefore_);
}

TEST_F(FileStreamPipeline, WriterReleasedWithoutCommitEndsItsThreadAndLeavesTheDestinationAsItWas) {
  const std::string content = Content(kLarge);
  const std::string before(5000, 'o');
  const ByteString existing = PathOf("existing.bin");
  WriteFile(existing, before);
  for (const char* name : {"existing.bin", "new.bin"}) {
    SCOPED_TRACE(name);
    {
      TFileStream stream(PathOf(name), fmCreate);
      ASSERT_EQ(WriteAsTheProceduresDo(stream, content), kLarge);
      ASSERT_EQ(ThreadsOfThisProcess(), threadsBefore_ + 1);
    }
    EXPECT_EQ(ThreadsSettlingAt(threadsBefore_), threadsBefore_);
  }
  EXPECT_EQ(ReadFile(existing), before);
  EXPECT_EQ(FilesLeft(), std::vector<std::string>{"existing.bin"});
}

class AbortingObserver final : public faults::TransferObserver {
 public:
  explicit AbortingObserver(std::int64_t abortAt) : abortAt_(abortAt) {}
  void SourceOpened(const ByteString&, std::int64_t) override {}
  void BytesRead(std::int64_t position) override {
    if (position >= abortAt_) throw EAbort("");
  }

 private:
  std::int64_t abortAt_;
};

TEST_F(FileStreamPipeline, ObserverRaisingMidFileEndsTheReadAndBothThreads) {
  const std::string content = Content(kLarge);
  const ByteString source = PathOf("in.bin");
  const ByteString destination = PathOf("out.bin");
  WriteFile(source, content);
  AbortingObserver observer(2 * kMiB);
  const faults::ScopedTransferObserver scope(observer);
  // A procedure's loop, left by the raise with both streams in its hands.
  const auto copy = [&] {
    TFileStream in(source, fmOpenRead);
    TFileStream out(destination, fmCreate);
    char chunk[1000];
    for (;;) {
      const std::int32_t n = in.Read(chunk, sizeof chunk);
      if (n == 0 || out.Write(chunk, n) != n) return;
    }
  };
  EXPECT_THROW(copy(), EAbort);
  EXPECT_EQ(ThreadsSettlingAt(threadsBefore_), threadsBefore_);
  // The cancelled copy made no destination and left no temporary file.
  EXPECT_EQ(FilesLeft(), std::vector<std::string>{"in.bin"});
  EXPECT_EQ(ReadFile(source), content);
}

}  // namespace
