// Files large enough for the streams' second thread (read ahead, write
// behind): a run through it gives what the openssl command gives; a failure
// it meets ends the procedure with the message of the failing step, never
// the completion message, and leaves the destination as it was (or absent)
// with no temporary file; a cancelled procedure leaves no thread behind.

#include <signal.h>
#include <sys/resource.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/errors.h"
#include "platform/toolkit/transfer_observer.h"
#include "tests/crypto/openssl_reference.h"
#include "tests/crypto/procedure_fixture.h"
#include "tests/platform/toolkit/child_process.h"
#include "tests/support/thread_count.h"

namespace cipherdesk::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kPassword = "pw";
constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kPlainLength = 3 * kMiB + 7;

using FileProcedure = bool (CipherProcedures::*)(const char*, const char*, const char*);

struct Direction {
  const char* name;
  FileProcedure procedure;
  bool encrypts;
  const char* readMessage;
};

const Direction kDirections[] = {
    {"FileEncrypt", &CipherProcedures::FileEncrypt, true, "無法開啟原始檔！!\n"},
    {"FileDecrypt", &CipherProcedures::FileDecrypt, false, "無法讀取原始檔！\n"},
};

// Password mode: the data is RC4 under the MD5 of the password from the first
// byte on, so what the openssl command computes is what each side must hold.
class LargeFileTest : public ProcedureTest, public ::testing::WithParamInterface<Direction> {
 protected:
  void SetUp() override {
    PlantKeyContainer();
    const std::string encrypted = openssl::Rc4(openssl::Md5Hex(kPassword), plain_);
    source_ = GetParam().encrypts ? plain_ : encrypted;
    expected_ = GetParam().encrypts ? encrypted : plain_;
    WriteFile(PathOf("source"), source_);
  }
  bool Run(const char* destination = "destination") {
    return (procedures_.*GetParam().procedure)(PathOf("source").c_str(), PathOf(destination).c_str(), kPassword);
  }

  const std::string plain_ = SampleText(kPlainLength);
  std::string source_;
  std::string expected_;
};

// The last position the source was read to.
class PositionRecorder final : public toolkit::TransferObserver {
 public:
  void SourceOpened(const ByteString&, std::int64_t) override {}
  void BytesRead(std::int64_t position) override { last = position; }
  std::int64_t last = -1;
};

TEST_P(LargeFileTest, RunThroughTheThreadsGivesWhatOpensslGives) {
  EXPECT_TRUE(Run());
  EXPECT_TRUE(ReadFile(PathOf("destination")) == expected_);
  EXPECT_THAT(FilesIn(home_.Root()), ElementsAre("data", "destination", "source"));
}

TEST_P(LargeFileTest, ReadFailingDeepInTheSourceShowsTheReadMessageAfterEveryChunkBeforeIt) {
  const std::size_t failAt = 2 * kMiB + 333;
  const std::string before(5000, 'o');
  WriteFile(PathOf("destination"), before);
  for (const char* destination : {"destination", "new"}) {
    SCOPED_TRACE(destination);
    ForgetMessages();
    PositionRecorder recorder;
    const toolkit::ScopedTransferObserver scope(recorder);
    Arm(FileReadsFailAfter(static_cast<std::int64_t>(failAt)));
    EXPECT_FALSE(Run(destination));
    DisarmAllSeams();
    EXPECT_THAT(box_.messages, ElementsAre(GetParam().readMessage));
    // The loop went on to the failing offset, not beyond and not short of it.
    EXPECT_EQ(recorder.last, static_cast<std::int64_t>(failAt));
  }
  EXPECT_EQ(ReadFile(PathOf("destination")), before);
  EXPECT_THAT(FilesIn(home_.Root()), ElementsAre("data", "destination", "source"));
}

TEST_P(LargeFileTest, DiskFillingBehindTheWriterShowsTheWriteMessageAndNeverTheCompletion) {
  const std::size_t limit = kMiB + 5;
  const std::string before(5000, 'o');
  WriteFile(PathOf("destination"), before);
  for (const char* destination : {"destination", "new"}) {
    SCOPED_TRACE(destination);
    // In a child: the file size limit and the ignored SIGXFSZ stay there.
    const int code = RunInChild([&] {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit fileSize{limit, limit};
      if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) return 100;
      if (Run(destination)) return 1;
      return box_.messages == std::vector<std::string>{"無法寫入目的檔！\n"} ? 0 : 2;
    });
    EXPECT_EQ(code, 0);
  }
  EXPECT_EQ(ReadFile(PathOf("destination")), before);
  EXPECT_THAT(FilesIn(home_.Root()), ElementsAre("data", "destination", "source"));
}

class CancellingObserver final : public toolkit::TransferObserver {
 public:
  void SourceOpened(const ByteString&, std::int64_t) override {}
  void BytesRead(std::int64_t position) override {
    if (position >= static_cast<std::int64_t>(kMiB)) throw EAbort("");
  }
};

TEST_P(LargeFileTest, CancellingMidFileLeavesNoThreadBehind) {
  const int threadsBefore = ThreadsOfThisProcess();
  CancellingObserver observer;
  {
    const toolkit::ScopedTransferObserver scope(observer);
    EXPECT_THROW(static_cast<void>(Run()), EAbort);
  }
  EXPECT_THAT(box_.messages, IsEmpty());
  EXPECT_EQ(ThreadsSettlingAt(threadsBefore), threadsBefore);
  EXPECT_EQ(ReadFile(PathOf("source")), source_);
  EXPECT_THAT(FilesIn(home_.Root()), ElementsAre("data", "source"));
}

INSTANTIATE_TEST_SUITE_P(Directions, LargeFileTest, ::testing::ValuesIn(kDirections),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cipherdesk::testing
