// The kernel's file-descriptor loops: transfers that a pipe delivers or
// takes in pieces come out whole, a failure is never reported as success and
// says how much got through, and flock's kinds combine as the kernel says.

#include "platform/kernel/fd_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/file_checks.h"
#include "platform/kernel/unique_fd.h"
#include "tests/support/temp_home.h"

namespace {

namespace kernel = cipherdesk::kernel;
using kernel::LockKind;
using kernel::LockWait;
using kernel::UniqueFd;

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

Pipe MakePipe(int flags = 0) {
  int ends[2] = {-1, -1};
  EXPECT_EQ(::pipe2(ends, O_CLOEXEC | flags), 0);
  return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// Far more than a pipe holds (64 KiB by default), so that the other end sees
// it in several pieces whatever the scheduling.
std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

constexpr std::size_t kManyPipefuls = 1 << 20;

TEST(KernelFdIo, ReadFullGathersWhatAPipeGivesInPiecesUpToTheCount) {
  const std::vector<std::uint8_t> sent = Pattern(kManyPipefuls + 100);
  Pipe pipe = MakePipe();
  std::thread writer([&] {
    EXPECT_EQ(kernel::WriteAll(pipe.write.Get(), sent.data(), sent.size()), sent.size());
    pipe.write = UniqueFd();
  });
  std::vector<std::uint8_t> got(kManyPipefuls);
  EXPECT_EQ(kernel::ReadFull(pipe.read.Get(), got.data(), got.size()), static_cast<ssize_t>(got.size()));
  EXPECT_TRUE(std::equal(got.begin(), got.end(), sent.begin()));
  // The rest is left for the next read, and the end shows as a short count.
  std::vector<std::uint8_t> rest(1000);
  EXPECT_EQ(kernel::ReadFull(pipe.read.Get(), rest.data(), rest.size()), 100);
  EXPECT_TRUE(std::equal(rest.begin(), rest.begin() + 100, sent.begin() + kManyPipefuls));
  writer.join();
  EXPECT_EQ(kernel::ReadFull(pipe.read.Get(), rest.data(), rest.size()), 0);
  EXPECT_EQ(kernel::ReadSome(pipe.read.Get(), rest.data(), rest.size()), 0);
}

TEST(KernelFdIo, ReadFailuresAreMinusOneWithTheReason) {
  char byte = 0;
  Pipe pipe = MakePipe(O_NONBLOCK);
  errno = 0;
  EXPECT_EQ(kernel::ReadFull(pipe.read.Get(), &byte, 1), -1);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(kernel::ReadSome(-1, &byte, 1), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST(KernelFdIo, WriteAllTakesAPipeThatIsDrainedInPieces) {
  const std::vector<std::uint8_t> sent = Pattern(kManyPipefuls);
  Pipe pipe = MakePipe();
  std::vector<std::uint8_t> got;
  std::thread reader([&] {
    std::vector<std::uint8_t> buffer(4096);
    for (;;) {
      const ssize_t n = kernel::ReadSome(pipe.read.Get(), buffer.data(), buffer.size());
      if (n <= 0) return;
      got.insert(got.end(), buffer.begin(), buffer.begin() + n);
    }
  });
  EXPECT_EQ(kernel::WriteAll(pipe.write.Get(), sent.data(), sent.size()), sent.size());
  pipe.write = UniqueFd();
  reader.join();
  EXPECT_EQ(got, sent);
}

// A write that stops part of the way tells how far it got, and why.
TEST(KernelFdIo, WriteAllReportsTheBytesThatGotThroughBeforeAFailure) {
  const std::vector<std::uint8_t> sent = Pattern(kManyPipefuls);
  Pipe pipe = MakePipe(O_NONBLOCK);
  const int capacity = ::fcntl(pipe.write.Get(), F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  errno = 0;
  EXPECT_EQ(kernel::WriteAll(pipe.write.Get(), sent.data(), sent.size()), static_cast<std::size_t>(capacity));
  EXPECT_EQ(errno, EAGAIN);

  const UniqueFd full = kernel::OpenFile("/dev/full", O_WRONLY);
  ASSERT_TRUE(full.Valid());
  EXPECT_EQ(kernel::WriteAll(full.Get(), sent.data(), 10), 0u);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(kernel::WriteAll(full.Get(), sent.data(), 0), 0u);  // nothing to write is no failure
}

TEST(KernelFdIo, SyncToDiskTakesFilesAndFoldersAndRefusesAPipe) {
  const cipherdesk::testing::TempHome home;
  const UniqueFd folder = kernel::OpenFile(home.Root().c_str(), O_RDONLY | O_DIRECTORY);
  const UniqueFd file = kernel::OpenFile((home.Root() / "f").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_TRUE(folder.Valid() && file.Valid());
  EXPECT_TRUE(kernel::SyncToDisk(file.Get()));
  EXPECT_TRUE(kernel::SyncToDisk(folder.Get()));
  Pipe pipe = MakePipe();
  EXPECT_FALSE(kernel::SyncToDisk(pipe.write.Get()));
  EXPECT_EQ(errno, EINVAL);
}

struct LockCase {
  const char* name;
  LockKind held;
  LockKind wanted;
  bool granted;
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class KernelLock : public ::testing::TestWithParam<LockCase> {};

// Two opens of one file are two holders to flock(2), even in one process.
TEST_P(KernelLock, ASecondHolderGetsWhatTheFirstLeaves) {
  const LockCase& c = GetParam();
  const cipherdesk::testing::TempHome home;
  const std::string path = (home.Root() / "locked").string();
  const UniqueFd first = kernel::OpenFile(path.c_str(), O_RDWR | O_CREAT, 0600);
  const UniqueFd second = kernel::OpenFile(path.c_str(), O_RDWR);
  ASSERT_TRUE(first.Valid() && second.Valid());
  ASSERT_TRUE(kernel::Lock(first.Get(), c.held, LockWait::kBlock));
  errno = 0;
  EXPECT_EQ(kernel::Lock(second.Get(), c.wanted, LockWait::kDontBlock), c.granted);
  if (!c.granted) {
    EXPECT_EQ(errno, EWOULDBLOCK);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, KernelLock,
    ::testing::Values(LockCase{"SharedBesideShared", LockKind::kShared, LockKind::kShared, true},
                      LockCase{"ExclusiveBesideShared", LockKind::kShared, LockKind::kExclusive, false},
                      LockCase{"SharedBesideExclusive", LockKind::kExclusive, LockKind::kShared, false},
                      LockCase{"ExclusiveBesideExclusive", LockKind::kExclusive, LockKind::kExclusive, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KernelLock, ABlockingLockWaitsForTheHolderToLetGo) {
  const cipherdesk::testing::TempHome home;
  const std::string path = (home.Root() / "locked").string();
  UniqueFd first = kernel::OpenFile(path.c_str(), O_RDWR | O_CREAT, 0600);
  const UniqueFd second = kernel::OpenFile(path.c_str(), O_RDWR);
  ASSERT_TRUE(kernel::Lock(first.Get(), LockKind::kExclusive, LockWait::kBlock));
  std::thread waiter([&] { EXPECT_TRUE(kernel::Lock(second.Get(), LockKind::kExclusive, LockWait::kBlock)); });
  first = UniqueFd();  // closing lets the lock go
  waiter.join();
  EXPECT_FALSE(kernel::Lock(kernel::OpenFile(path.c_str(), O_RDWR).Get(), LockKind::kShared, LockWait::kDontBlock));
}

TEST(KernelFdIo, ClearNonBlockingTakesTheFlagOffAndKeepsTheOthers) {
  Pipe pipe = MakePipe(O_NONBLOCK);
  ASSERT_TRUE(kernel::ClearNonBlocking(pipe.read.Get()));
  const int flags = ::fcntl(pipe.read.Get(), F_GETFL);
  EXPECT_EQ(flags & O_NONBLOCK, 0);
  EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
  EXPECT_FALSE(kernel::ClearNonBlocking(-1));
}

}  // namespace
