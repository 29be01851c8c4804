// Files that cannot be opened or created: the toolkit's error leaves the
// procedure before the key container setup, and nothing on disk changes.

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/toolkit/errors.h"
#include "platform/toolkit/file_stream.h"
#include "tests/crypto/procedure_fixture.h"

namespace cipherdesk::testing {
namespace {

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

INSTANTIATE_TEST_SUITE_P(Procedures, FileErrorsTest, ::testing::ValuesIn(kProcedures),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cipherdesk::testing
