// Files that cannot be opened or created: the toolkit's error leaves the
// procedure before the key container setup, and nothing on disk changes.

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/toolkit/errors.h"
#include "platform/toolkit/file_stream.h"
#include "platform/toolkit/transfer_observer.h"
#include "tests/crypto/procedure_fixture.h"

namespace cipherdesk::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using FileProcedure = bool (CipherProcedures::*)(const char*, const char*, const char*);

struct ProcedureChoice {
  const char* name;
  FileProcedure procedure;
  const char* password;
};

const ProcedureChoice kProcedures[] = {
    {"FileEncrypt", &CipherProcedures::FileEncrypt, nullptr},
    {"FileEncryptPassword", &CipherProcedures::FileEncrypt, "pw"},
    {"FileDecrypt", &CipherProcedures::FileDecrypt, nullptr},
    {"FileDecryptPassword", &CipherProcedures::FileDecrypt, "pw"},
};

// How the destination is named.
enum class Destination { kInMissingFolder, kTheSource, kHardLinkToSource, kSymbolicLinkToSource };

class FileErrorsTest : public ProcedureTest, public ::testing::WithParamInterface<ProcedureChoice> {
 protected:
  bool Run(const std::filesystem::path& source, const std::filesystem::path& destination) {
    return (procedures_.*GetParam().procedure)(source.c_str(), destination.c_str(), GetParam().password);
  }

  const std::string content_ = SampleText(3000);
};

TEST_P(FileErrorsTest, MissingSourceRaisesOpenErrorBeforeAnythingElse) {
  const std::filesystem::path source = PathOf("missing");
  try {
    (void)Run(source, PathOf("out"));
    ADD_FAILURE() << "no EFOpenError";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file " + source.string());
  }
  EXPECT_FALSE(std::filesystem::exists(PathOf("out")));
  EXPECT_FALSE(StoreTouched());
  EXPECT_THAT(box_.messages, IsEmpty());
}

TEST_P(FileErrorsTest, DestinationThatCannotBeCreatedRaisesCreateErrorAndSparesTheSource) {
  for (Destination kind : {Destination::kInMissingFolder, Destination::kTheSource, Destination::kHardLinkToSource,
                           Destination::kSymbolicLinkToSource}) {
    const std::filesystem::path source = PathOf("source");
    WriteFile(source, content_);
    std::filesystem::path destination;
    switch (kind) {
      case Destination::kInMissingFolder:
        destination = PathOf("no-such-folder") / "out";
        break;
      case Destination::kTheSource:
        destination = source;
        break;
      case Destination::kHardLinkToSource:
        destination = PathOf("hard-link");
        std::filesystem::create_hard_link(source, destination);
        break;
      case Destination::kSymbolicLinkToSource:
        destination = PathOf("symbolic-link");
        std::filesystem::create_symlink(source, destination);
        break;
    }
    SCOPED_TRACE(destination.string());

    try {
      (void)Run(source, destination);
      ADD_FAILURE() << "no EFCreateError";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(e.Message(), "Cannot create file " + destination.string());
    }
    EXPECT_EQ(ReadFile(source), content_);
    // The source was let go again: it opens, exclusively, at once.
    EXPECT_NO_THROW(TFileStream(source.string(), fmOpenRead));
  }
  EXPECT_FALSE(std::filesystem::exists(PathOf("no-such-folder")));
  EXPECT_FALSE(StoreTouched());
  EXPECT_THAT(box_.messages, IsEmpty());
}

// A source whose encryption could reach 2 GiB is refused at its open, before
// any destination exists (a sparse file: its length is what counts).
TEST_P(FileErrorsTest, ASourceJustUnderTwoGibibytesIsRefusedBeforeAnythingIsWritten) {
  const std::filesystem::path source = PathOf("huge");
  {
    const int fd = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, (off_t{1} << 31) - 300), 0);
    ::close(fd);
  }
  try {
    (void)Run(source, PathOf("out"));
    ADD_FAILURE() << "no EFOpenError";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(),
              "Cannot open file " + source.string() + ": files of more than 2 GiB - 64 KiB are not supported");
  }
  EXPECT_THAT(FilesIn(home_.Root()), ElementsAre("data", "huge"));
  EXPECT_FALSE(StoreTouched());
}

// Cancelling (a transfer observer that raises EAbort mid-way) is a failed
// run like any other: the destination stays as it was, no temporary remains.
TEST_P(FileErrorsTest, ACancelledRunLeavesTheDestinationAsItWas) {
  class Cancelling final : public toolkit::TransferObserver {
   public:
    void SourceOpened(const ByteString&, std::int64_t) override {}
    void BytesRead(std::int64_t position) override {
      if (position >= 4) throw EAbort("");  // after the first read, the header written
    }
  } cancelling;
  PlantKeyContainer();
  WriteFile(PathOf("source"), content_);
  WriteFile(PathOf("out"), "kept");
  {
    const toolkit::ScopedTransferObserver scope(cancelling);
    EXPECT_THROW((void)Run(PathOf("source"), PathOf("out")), EAbort);
  }
  EXPECT_EQ(ReadFile(PathOf("out")), "kept");
  EXPECT_THAT(FilesIn(home_.Root()), ElementsAre("data", "out", "source"));
}

INSTANTIATE_TEST_SUITE_P(Procedures, FileErrorsTest, ::testing::ValuesIn(kProcedures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cipherdesk::testing
