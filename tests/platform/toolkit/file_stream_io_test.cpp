// Moving bytes through file streams in the chunk sizes the procedures use,
// across the boundaries of the streams' internal buffers.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/toolkit/file_stream.h"
#include "tests/support/temp_home.h"

using cipherdesk::testing::ReadFile;
using cipherdesk::testing::TempHome;
using cipherdesk::testing::WriteFile;

namespace {

// Sizes around 1000-byte chunks, around half a buffer, and around the
// 256 KiB buffers of the streams' thread, which starts after the first of
// them (moved on the caller's thread) and goes round a ring of four.
constexpr std::int32_t kKiB = 1024;
const std::vector<std::int32_t> kFileSizes = {0,
                                              1,
                                              999,
                                              1000,
                                              1001,
                                              2000,
                                              128 * kKiB - 1,
                                              128 * kKiB,
                                              128 * kKiB + 1,
                                              256 * kKiB - 1,
                                              256 * kKiB,
                                              256 * kKiB + 1,
                                              3 * 128 * kKiB + 17,
                                              512 * kKiB,
                                              512 * kKiB + 1,
                                              5 * 256 * kKiB + 1,
                                              5 * 1000 * 1000};

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

class FileStreamIo : public ::testing::TestWithParam<std::int32_t> {
 protected:
  [[nodiscard]] ByteString PathOf(const std::string& name) const { return (home_.Root() / name).string(); }
  TempHome home_;
};

TEST_P(FileStreamIo, ChunkLoopReadsTheWholeFile) {
  const std::int32_t size = GetParam();
  const std::string content = RandomBytes(static_cast<std::size_t>(size), 1);
  const ByteString path = PathOf("in.bin");
  WriteFile(path, content);

  TFileStream stream(path, fmOpenRead);
  ASSERT_EQ(stream.Size(), size);
  std::string seen;
  char chunk[1000];
  // The procedures' loop: read, then test the position against the size.
  do {
    const std::int32_t n = stream.Read(chunk, sizeof chunk);
    if (n == 0) break;
    ASSERT_EQ(n, std::min<std::int32_t>(1000, size - static_cast<std::int32_t>(seen.size())));
    seen.append(chunk, static_cast<std::size_t>(n));
    ASSERT_EQ(stream.Position(), static_cast<std::int32_t>(seen.size()));
  } while (stream.Position() < stream.Size());
  EXPECT_EQ(seen, content);
  EXPECT_EQ(stream.Read(chunk, sizeof chunk), 0);  // at the end
  EXPECT_EQ(stream.Position(), size);
}

TEST_P(FileStreamIo, WritesOfMixedSizesLandInOrder) {
  const std::int32_t size = GetParam();
  const std::string content = RandomBytes(static_cast<std::size_t>(size), 2);
  const ByteString path = PathOf("out.bin");
  {
    TFileStream stream(path, fmCreate);
    // Small, chunk-sized and larger-than-buffer writes in turn.
    const std::int32_t pieces[] = {4, 1000, 300 * kKiB, 1, 1000, 129 * kKiB};
    std::int32_t done = 0;
    for (std::size_t i = 0; done < size; ++i) {
      const std::int32_t n = std::min(pieces[i % std::size(pieces)], size - done);
      ASSERT_EQ(stream.Write(content.data() + done, n), n);
      done += n;
      ASSERT_EQ(stream.Size(), done);  // buffered bytes count
      ASSERT_EQ(stream.Position(), done);
    }
    ASSERT_TRUE(stream.Commit());
  }
  EXPECT_EQ(ReadFile(path), content);
}

TEST_P(FileStreamIo, ReadsLargerThanTheBufferAreServedWhole) {
  const std::int32_t size = GetParam();
  const std::string content = RandomBytes(static_cast<std::size_t>(size), 3);
  const ByteString path = PathOf("big-reads.bin");
  WriteFile(path, content);
  TFileStream stream(path, fmOpenRead);
  std::vector<char> buffer(static_cast<std::size_t>(size) + 10);
  std::string seen;
  // A small read first, so that the large one starts inside the buffer.
  const std::int32_t first = stream.Read(buffer.data(), 3);
  seen.append(buffer.data(), static_cast<std::size_t>(first));
  const std::int32_t second = stream.Read(buffer.data(), static_cast<std::int32_t>(buffer.size()));
  seen.append(buffer.data(), static_cast<std::size_t>(second));
  EXPECT_EQ(seen, content);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FileStreamIo, ::testing::ValuesIn(kFileSizes));

class FileStreamUse : public ::testing::Test {
 protected:
  [[nodiscard]] ByteString PathOf(const std::string& name) const { return (home_.Root() / name).string(); }
  TempHome home_;
};

TEST_F(FileStreamUse, OnlyACommittedStreamReplacesTheDestination) {
  const ByteString path = PathOf("released.bin");
  WriteFile(path, "old content");
  {
    TFileStream stream(path, fmCreate);
    ASSERT_EQ(stream.Write("\x00\x01\x02", 3), 3);
    ASSERT_TRUE(stream.Flush());  // on disk, but not yet in the destination's place
    EXPECT_EQ(ReadFile(path), "old content");
  }
  EXPECT_EQ(ReadFile(path), "old content");
  {
    TFileStream stream(path, fmCreate);
    ASSERT_EQ(stream.Write("\x00\x01\x02", 3), 3);
    ASSERT_TRUE(stream.Commit());
    EXPECT_FALSE(stream.Commit()) << "a replacement takes the destination's place once";
  }
  EXPECT_EQ(ReadFile(path), std::string("\x00\x01\x02", 3));
  // Neither run left its temporary file behind.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home_.Root())) ++entries;
  EXPECT_EQ(entries, 2u);  // the data home and the destination
}

TEST_F(FileStreamUse, EachStreamMovesBytesOneWayOnly) {
  const ByteString path = PathOf("one-way.bin");
  char buffer[8] = {};
  {
    TFileStream writer(path, fmCreate);
    ASSERT_EQ(writer.Write("abcd", 4), 4);
    EXPECT_EQ(writer.Read(buffer, sizeof buffer), 0);
    ASSERT_TRUE(writer.Commit());
  }
  TFileStream reader(path, fmOpenRead);
  EXPECT_EQ(reader.Write("zz", 2), 0);
  EXPECT_TRUE(reader.Flush());  // nothing of it waits to be written
  EXPECT_EQ(reader.Read(buffer, sizeof buffer), 4);
  EXPECT_EQ(ReadFile(path), "abcd");
}

TEST_F(FileStreamUse, EmptyAndInvalidRequestsMoveNothing) {
  const ByteString in = PathOf("in.bin");
  WriteFile(in, "data");
  TFileStream reader(in, fmOpenRead);
  TFileStream writer(PathOf("out.bin"), fmCreate);
  char buffer[4];
  for (const std::int32_t count : {0, -1, -1000}) {
    SCOPED_TRACE(count);
    EXPECT_EQ(reader.Read(buffer, count), 0);
    EXPECT_EQ(writer.Write(buffer, count), 0);
  }
  EXPECT_EQ(reader.Read(nullptr, 4), 0);
  EXPECT_EQ(writer.Write(nullptr, 4), 0);
  EXPECT_EQ(reader.Position(), 0);
  EXPECT_EQ(writer.Size(), 0);
  // A stream that refused bad requests still works.
  EXPECT_EQ(reader.Read(buffer, 4), 4);
  EXPECT_EQ(writer.Write(buffer, 4), 4);
}

// Sources whose reported length is not what they hold. The procedures' loop
// must read them whole, to the end of file, never end early as if done.
struct LyingSource {
  const char* name;
  std::function<void(const std::string& path)> change;  // run after the open
  std::size_t expected;                                 // bytes the loop must read
};

void PrintTo(const LyingSource& c, std::ostream* os) { *os << c.name; }

constexpr std::size_t kReported = 2500;

const LyingSource kLyingSources[] = {
    {"GrowsWhileRead", [](const std::string& path) { WriteFile(path, std::string(kReported + 300 * 1024, 'g')); },
     kReported + 300 * 1024},
    {"GrowsByLessThanAChunk",
     [](const std::string& path) {
       const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
       EXPECT_EQ(::write(fd, "tail", 4), 4);
       ::close(fd);
     },
     kReported + 4},
    {"ShrinksWhileRead", [](const std::string& path) { EXPECT_EQ(::truncate(path.c_str(), 10), 0); }, 10},
};

class FileStreamLyingSize : public ::testing::TestWithParam<LyingSource> {
 protected:
  TempHome home_;
};

TEST_P(FileStreamLyingSize, TheChunkLoopReadsToTheEndOfFile) {
  const LyingSource& c = GetParam();
  const std::string path = (home_.Root() / "changing.bin").string();
  WriteFile(path, std::string(kReported, 'g'));
  TFileStream stream(path, fmOpenRead);
  c.change(path);
  std::size_t total = 0;
  char chunk[1000];
  do {
    const std::int32_t n = stream.Read(chunk, sizeof chunk);
    ASSERT_GT(n, 0) << "the loop went on past the end";
    total += static_cast<std::size_t>(n);
  } while (stream.Position() < stream.Size());
  EXPECT_EQ(total, c.expected);
  EXPECT_EQ(stream.Read(chunk, sizeof chunk), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileStreamLyingSize, ::testing::ValuesIn(kLyingSources),
                         [](const ::testing::TestParamInfo<LyingSource>& info) {
                           return std::string(info.param.name);
                         });

TEST(FileStreamProcFile, AFileThatReportsNoLengthIsReadWhole) {
  // /proc/self/maps reports 0 bytes and holds far more than one chunk.
  std::size_t total = 0;
  std::string seen;
  {
    TFileStream stream("/proc/self/maps", fmOpenRead);
    EXPECT_EQ(stream.Size() > stream.Position(), true);
    char chunk[1000];
    do {
      const std::int32_t n = stream.Read(chunk, sizeof chunk);
      ASSERT_GT(n, 0);
      seen.append(chunk, static_cast<std::size_t>(n));
      total += static_cast<std::size_t>(n);
    } while (stream.Position() < stream.Size());
  }
  EXPECT_GT(total, 1000u);
  EXPECT_TRUE(seen.ends_with("\n")) << "cut inside a line";
}

// A sysfs file that reports a page (4096 bytes) and holds a line, whose
// reported length fstat keeps giving after its end: read to its end, and the
// loop ends there instead of failing the next read.
TEST(FileStreamSysFile, AFileThatReportsMoreThanItHoldsIsReadToItsEnd) {
  std::string path;
  std::string content;
  std::error_code ignored;
  for (const char* candidate : {"/sys/kernel/mm/transparent_hugepage/enabled", "/sys/devices/system/cpu/online",
                                "/sys/kernel/uevent_seqnum", "/sys/power/state"}) {
    const std::uintmax_t reported = std::filesystem::file_size(candidate, ignored);
    if (ignored || ::access(candidate, R_OK) != 0) continue;
    content = cipherdesk::testing::ReadFile(candidate);
    if (reported > content.size() && !content.empty()) {
      path = candidate;
      break;
    }
  }
  if (path.empty()) GTEST_SKIP() << "no sysfs file here reports more than it holds";
  SCOPED_TRACE(path);
  TFileStream stream(path.c_str(), fmOpenRead);
  std::string seen;
  char chunk[1000];
  do {
    const std::int32_t n = stream.Read(chunk, sizeof chunk);
    ASSERT_GT(n, 0) << "the loop went on past the end";
    seen.append(chunk, static_cast<std::size_t>(n));
  } while (stream.Position() < stream.Size());
  EXPECT_EQ(seen, content);
  EXPECT_EQ(stream.Size(), static_cast<std::int32_t>(content.size()));
}

}  // namespace
