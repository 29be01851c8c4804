// A text box's lines saved to and loaded from files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QPlainTextEdit>
#include <QWidget>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/kernel/codepage950.h"
#include "platform/toolkit/errors.h"
#include "platform/toolkit/file_stream.h"
#include "platform/toolkit/stream_faults_seam.h"
#include "platform/widgets/memo.h"
#include "tests/support/temp_home.h"

namespace {

using cipherdesk::cp950::Fixed;
using cipherdesk::testing::ReadFile;
using cipherdesk::testing::TempHome;
using cipherdesk::testing::WriteFile;

class Lines : public ::testing::Test {
 protected:
  ~Lines() override { cipherdesk::toolkit::ClearStreamFaults(); }

  [[nodiscard]] ByteString PathOf(const std::string& name) const { return (home.Root() / name).string(); }

  // Expects `action` to raise exactly `Error` with the text `message`.
  template <class Error, class Action>
  void ExpectError(Action action, const ByteString& message) {
    try {
      action();
      ADD_FAILURE() << "no error raised";
    } catch (const Error& error) {
      EXPECT_EQ(error.Message(), message);
    }
  }

  TempHome home;
  QWidget window;
  TMemo memo{"Memo1", &window};
};

struct SaveCase {
  const char* label;
  ByteString text;
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.label; }

class SaveLines : public Lines, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveLines, WritesTheBoxsTextUnchanged) {
  memo.SetText(GetParam().text);
  WriteFile(home.Root() / "out.txt", "an older and much longer content");
  memo.Lines.SaveToFile(PathOf("out.txt"));
  EXPECT_EQ(ReadFile(home.Root() / "out.txt"), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Texts, SaveLines,
                         ::testing::Values(SaveCase{"FourLines", "AAAAAA\r\nBBBBBB\r\n11111111\r\n99999999\r\n"},
                                           SaveCase{"NoBreakAfterLastLine", "AAAAAA\r\nBB"}, SaveCase{"Empty", ""},
                                           SaveCase{"Chinese", Fixed("許功蓋\r\n")}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(Lines, SavingTheFourStartingLinesGives36Bytes) {
  memo.SetText("AAAAAA\r\nBBBBBB\r\n11111111\r\n99999999\r\n");
  memo.Lines.SaveToFile(PathOf("1.txt"));
  EXPECT_EQ(std::filesystem::file_size(home.Root() / "1.txt"), 36u);
}

TEST_F(Lines, SavingWhereNoFileCanBeMadeRaisesEFCreateError) {
  const ByteString path = PathOf("missing-folder/1.txt");
  ExpectError<EFCreateError>([&] { memo.Lines.SaveToFile(path); }, "Cannot create file " + path);
}

TEST_F(Lines, SavingOverAFileHeldOpenRaisesEFCreateErrorAndLeavesItWhole) {
  WriteFile(home.Root() / "held.txt", "keep me");
  const TFileStream holder(PathOf("held.txt"), fmOpenRead);
  memo.SetText("new");
  ExpectError<EFCreateError>([&] { memo.Lines.SaveToFile(PathOf("held.txt")); },
                             "Cannot create file " + PathOf("held.txt"));
  EXPECT_EQ(ReadFile(home.Root() / "held.txt"), "keep me");
}

// The old file stays whole and nothing new appears: the text is saved
// beside it and takes its place only once it is all on disk.
TEST_F(Lines, AFileThatTakesFewerBytesRaisesEWriteErrorAndKeepsTheOldFile) {
  WriteFile(home.Root() / "short.txt", "old text");
  memo.SetText("0123456789");
  cipherdesk::toolkit::FailFileWritesAfter(4);
  ExpectError<EWriteError>([&] { memo.Lines.SaveToFile(PathOf("short.txt")); }, "Stream write error");
  ExpectError<EWriteError>([&] { memo.Lines.SaveToFile(PathOf("new.txt")); }, "Stream write error");
  cipherdesk::toolkit::ClearStreamFaults();
  EXPECT_EQ(ReadFile(home.Root() / "short.txt"), "old text");
  EXPECT_FALSE(std::filesystem::exists(home.Root() / "new.txt"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home.Root())) ++entries;
  EXPECT_EQ(entries, 2u) << "only the data home and the old file";
}

TEST_F(Lines, ACharacterTheFileCannotHoldStopsTheSaveBeforeTheFileIsTouched) {
  WriteFile(home.Root() / "old.txt", "old");
  memo.Editor()->setPlainText(QString::fromUtf8("\xF0\x9F\x98\x80"));
  EXPECT_THROW(memo.Lines.SaveToFile(PathOf("old.txt")), EConvertError);
  EXPECT_EQ(ReadFile(home.Root() / "old.txt"), "old");
}

struct LoadCase {
  const char* label;
  std::string file;
  ByteString text;
};

void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.label; }

class LoadLines : public Lines, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadLines, KeepsCrLfMakesOtherBreaksCrLfAndStopsAtTheFirstZeroByte) {
  WriteFile(home.Root() / "in.txt", GetParam().file);
  memo.SetText("previous");
  memo.Lines.LoadFromFile(PathOf("in.txt"));
  EXPECT_EQ(memo.Text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Files, LoadLines,
                         ::testing::Values(LoadCase{"CrLf", "a\r\nb\r\n", "a\r\nb\r\n"},
                                           LoadCase{"LoneLf", "a\nb\n", "a\r\nb\r\n"},
                                           LoadCase{"LoneCr", "a\rb\r", "a\r\nb\r\n"},
                                           LoadCase{"Mixed", "a\r\r\nb\n\rc\n\nd", "a\r\n\r\nb\r\n\r\nc\r\n\r\nd"},
                                           LoadCase{"ZeroByte", std::string("ab\r\ncd\0ef\r\n", 11), "ab\r\ncd"},
                                           LoadCase{"ZeroByteFirst", std::string("\0abc", 4), ""},
                                           // A key header: its length's low byte, then zeros.
                                           LoadCase{"KeyHeader", std::string("\x4c\0\0\0\x01\x02", 6), "L"},
                                           LoadCase{"Empty", "", ""},
                                           LoadCase{"Chinese", Fixed("許功\n蓋"), Fixed("許功\r\n蓋")}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(Lines, LoadingAMissingFileRaisesEFOpenErrorAndKeepsTheText) {
  memo.SetText("kept");
  const ByteString path = PathOf("none.txt");
  ExpectError<EFOpenError>([&] { memo.Lines.LoadFromFile(path); }, "Cannot open file " + path);
  EXPECT_EQ(memo.Text(), "kept");
}

TEST_F(Lines, LoadingAFolderRaisesEFOpenError) {
  const ByteString path = home.Root().string();
  ExpectError<EFOpenError>([&] { memo.Lines.LoadFromFile(path); }, "Cannot open file " + path);
}

TEST_F(Lines, AFileHeldByAFileStreamCannotBeLoaded) {
  WriteFile(home.Root() / "held.txt", "secret");
  for (const std::uint16_t mode : {fmOpenRead, fmCreate}) {
    const TFileStream holder(PathOf("held.txt"), mode);
    ExpectError<EFOpenError>([&] { memo.Lines.LoadFromFile(PathOf("held.txt")); },
                             "Cannot open file " + PathOf("held.txt"));
  }
}

TEST_F(Lines, OthersMayReadTheFileWhileItIsLoadedAndItIsFreeAfterwards) {
  WriteFile(home.Root() / "shared.txt", "shared\r\n");
  const std::string systemPath = (home.Root() / "shared.txt").string();
  const int reader = ::open(systemPath.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::flock(reader, LOCK_SH | LOCK_NB), 0);
  memo.Lines.LoadFromFile(PathOf("shared.txt"));
  ::close(reader);
  EXPECT_EQ(memo.Text(), "shared\r\n");
  // The load let go of the file: an exclusive opener gets it now.
  EXPECT_NO_THROW(TFileStream(PathOf("shared.txt"), fmCreate));
}

TEST_F(Lines, ATextAboveTheCapacityRaisesEInvalidOperationAndKeepsTheBox) {
  const std::string tooLong(TMemo::kCapacity + 1, 'a');
  // Lone line feeds count twice once they are CR LF.
  const std::string growsTooLong(TMemo::kCapacity / 2 + 1, '\n');
  for (const std::string* content : {&tooLong, &growsTooLong}) {
    WriteFile(home.Root() / "big.txt", *content);
    memo.SetText("kept");
    ExpectError<EInvalidOperation>([&] { memo.Lines.LoadFromFile(PathOf("big.txt")); }, "Text exceeds memo capacity");
    EXPECT_EQ(memo.Text(), "kept");
  }
}

TEST_F(Lines, OnlyTheTextBeforeTheFirstZeroByteCountsForTheCapacity) {
  std::string content(TMemo::kCapacity + 100, 'b');
  content.replace(0, 4, std::string("abc\0", 4));
  WriteFile(home.Root() / "big.txt", content);
  memo.Lines.LoadFromFile(PathOf("big.txt"));
  EXPECT_EQ(memo.Text(), "abc");
}

}  // namespace
