// The file streams tell the thread's transfer observer what they read, and an
// observer that raises ends the read that reported to it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/toolkit/errors.h"
#include "platform/toolkit/file_stream.h"
#include "platform/toolkit/transfer_observer.h"
#include "tests/support/temp_home.h"

using cipherdesk::testing::TempHome;
using cipherdesk::testing::WriteFile;
using cipherdesk::toolkit::ScopedTransferObserver;
using cipherdesk::toolkit::TransferObserver;

namespace {

class RecordingObserver : public TransferObserver {
 public:
  void SourceOpened(const ByteString& path, std::int64_t size) override {
    opened.push_back(path);
    sizes.push_back(size);
  }
  void BytesRead(std::int64_t position) override {
    positions.push_back(position);
    if (abortAt >= 0 && position >= abortAt) throw EAbort("");
  }
  std::vector<ByteString> opened;
  std::vector<std::int64_t> sizes;
  std::vector<std::int64_t> positions;
  std::int64_t abortAt = -1;
};

class TransferObserverTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(source_, std::string(2500, 'x')); }
  TempHome home_;
  const ByteString source_ = (home_.Root() / "in.bin").string();
};

TEST_F(TransferObserverTest, ReaderReportsItsOpeningAndEveryRead) {
  RecordingObserver observer;
  {
    ScopedTransferObserver scope(observer);
    TFileStream stream(source_, fmOpenRead);
    char chunk[1000];
    while (stream.Read(chunk, sizeof chunk) > 0) {
    }
    // A writer reads nothing and reports nothing.
    TFileStream writer((home_.Root() / "out.bin").string(), fmCreate);
  }
  EXPECT_EQ(observer.opened, std::vector<ByteString>{source_});
  EXPECT_EQ(observer.sizes, std::vector<std::int64_t>{2500});
  EXPECT_EQ(observer.positions, (std::vector<std::int64_t>{1000, 2000, 2500, 2500}));

  // Gone with its scope.
  TFileStream after(source_, fmOpenRead);
  char chunk[1000];
  EXPECT_EQ(after.Read(chunk, sizeof chunk), 1000);
  EXPECT_EQ(observer.positions.size(), 4u);
}

TEST_F(TransferObserverTest, RaisingObserverEndsTheRead) {
  RecordingObserver observer;
  observer.abortAt = 2000;
  ScopedTransferObserver scope(observer);
  TFileStream stream(source_, fmOpenRead);
  char chunk[1000];
  EXPECT_EQ(stream.Read(chunk, sizeof chunk), 1000);
  EXPECT_THROW(static_cast<void>(stream.Read(chunk, sizeof chunk)), EAbort);
}

TEST_F(TransferObserverTest, OtherThreadsReportNothing) {
  RecordingObserver observer;
  ScopedTransferObserver scope(observer);
  std::thread([this] {
    TFileStream stream(source_, fmOpenRead);
    char chunk[1000];
    EXPECT_EQ(stream.Read(chunk, sizeof chunk), 1000);
  }).join();
  EXPECT_TRUE(observer.opened.empty());
  EXPECT_TRUE(observer.positions.empty());
}

}  // namespace
