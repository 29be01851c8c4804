// Opening and creating files: exclusivity, the checks made before anything of
// a file is changed, and the errors raised.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "platform/toolkit/errors.h"
#include "platform/toolkit/file_stream.h"
#include "platform/toolkit/source_check.h"
#include "tests/platform/toolkit/child_process.h"
#include "tests/support/temp_home.h"

namespace fs = std::filesystem;
using cipherdesk::testing::ReadFile;
using cipherdesk::testing::RunInChild;
using cipherdesk::testing::TempHome;
using cipherdesk::testing::WriteFile;

namespace {

class FileStreamOpen : public ::testing::Test {
 protected:
  [[nodiscard]] ByteString PathOf(const std::string& name) const { return (home_.Root() / name).string(); }
  // A file with known content, to see that a refused open leaves it alone.
  [[nodiscard]] ByteString MakeFile(const std::string& name, const std::string& content = "source bytes\n") const {
    WriteFile(PathOf(name), content);
    return PathOf(name);
  }

  TempHome home_;
};

// The message text of the error that `open` raises, or "(nothing raised)".
template <typename Error>
ByteString MessageOf(const std::function<void()>& open) {
  try {
    open();
  } catch (const Error& error) {
    return error.Message();
  }
  return "(nothing raised)";
}

ByteString OpenError(const ByteString& path) {
  return MessageOf<EFOpenError>([&] { TFileStream stream(path, fmOpenRead); });
}

ByteString CreateError(const ByteString& path) {
  return MessageOf<EFCreateError>([&] { TFileStream stream(path, fmCreate); });
}

TEST_F(FileStreamOpen, ReadsAnExistingFileFromTheStart) {
  const ByteString path = MakeFile("in.txt", "hello");
  TFileStream stream(path, fmOpenRead);
  EXPECT_EQ(stream.Position(), 0);
  EXPECT_EQ(stream.Size(), 5);
  char buffer[16] = {};
  EXPECT_EQ(stream.Read(buffer, sizeof buffer), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
}

// Plaintext is private: a new destination is 0600 whatever the umask says.
TEST_F(FileStreamOpen, CreateMakesAMissingFileForTheUserAloneWhateverTheUmask) {
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}, mode_t{0277}}) {
    SCOPED_TRACE(mask);
    const ByteString path = PathOf("new.txt");
    fs::remove(path);
    const mode_t oldMask = ::umask(mask);
    {
      TFileStream stream(path, fmCreate);
      EXPECT_TRUE(stream.Commit());
    }
    ::umask(oldMask);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_size, 0);
  }
}

TEST_F(FileStreamOpen, CreateLeavesAnExistingFileAloneUntilCommitThenKeepsItsModeAndOwner) {
  const ByteString path = MakeFile("old.txt", std::string(5000, 'x'));
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 1234, 1234), 0);
  }
  {
    TFileStream stream(path, fmCreate);
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(stream.Position(), 0);
    ASSERT_EQ(stream.Write("new", 3), 3);
    EXPECT_EQ(fs::file_size(path), 5000u);
    EXPECT_TRUE(stream.Commit());
  }
  EXPECT_EQ(ReadFile(path), "new");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 1234u);
  }
}

// A symbolic link as destination stays a link; the file it leads to is
// replaced, or made when the link dangles.
TEST_F(FileStreamOpen, ASymbolicLinkDestinationKeepsTheLinkAndReplacesItsTarget) {
  fs::create_directory(PathOf("real"));
  for (const bool targetExists : {true, false}) {
    SCOPED_TRACE(targetExists);
    const ByteString target = PathOf("real/target.txt");
    const ByteString link = PathOf("link.txt");
    fs::remove(target);
    fs::remove(link);
    if (targetExists) WriteFile(target, "old");
    fs::create_symlink("real/target.txt", link);  // relative to the link's folder
    {
      TFileStream stream(link, fmCreate);
      ASSERT_EQ(stream.Write("new", 3), 3);
      ASSERT_TRUE(stream.Commit());
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(target), "new");
  }
}

// The system's reason travels with the error, for callers that can show it.
TEST_F(FileStreamOpen, RaisedErrorsCarryTheSystemsReason) {
  fs::create_directory(PathOf("folder"));
  const ByteString held = MakeFile("held.txt");
  TFileStream holder(held, fmOpenRead);
  struct Case {
    ByteString path;
    std::uint16_t mode;
    int error;
  };
  const Case cases[] = {
      {PathOf("missing/x.txt"), fmOpenRead, ENOENT},
      {PathOf("missing/x.txt"), fmCreate, ENOENT},
      {PathOf("folder"), fmOpenRead, EISDIR},
      {PathOf("folder"), fmCreate, EISDIR},
      {held, fmOpenRead, EBUSY},
      {held, fmCreate, EBUSY},
      {PathOf("x\xA4"), fmOpenRead, EILSEQ},
      {PathOf("x\xA4"), fmCreate, EILSEQ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.mode == fmCreate ? " (create)" : " (open)"));
    int got = -1;
    try {
      TFileStream stream(c.path, c.mode);
    } catch (const EStreamError& error) {
      got = error.SystemError();
      EXPECT_EQ(error.Message(), (c.mode == fmCreate ? "Cannot create file " : "Cannot open file ") + c.path);
    }
    EXPECT_EQ(got, c.error);
  }
}

TEST_F(FileStreamOpen, FailuresNameThePathAsGiven) {
  // Code page 950 bytes in a name, one of them a trail byte 0x5C that looks
  // like a backslash: the message must give them back untouched.
  const ByteString folder = PathOf("missing");
  const ByteString name = folder + "/\xB3\x5C\xA6\x68.txt";
  EXPECT_EQ(OpenError(name), "Cannot open file " + name);
  EXPECT_EQ(CreateError(name), "Cannot create file " + name);
  EXPECT_FALSE(fs::exists(folder));
}

// Paths are code page 950 byte strings; the file system's names are UTF-8.
TEST_F(FileStreamOpen, CodePage950PathsNameTheFilesUnderTheirUtf8Names) {
  // The trail byte of the first character is 0x5C, a backslash in ASCII.
  const ByteString path = PathOf("\xB3\x5C\xA6\x68.txt");
  {
    TFileStream out(path, fmCreate);
    ASSERT_EQ(out.Write("abc", 3), 3);
    ASSERT_TRUE(out.Commit());
  }
  EXPECT_TRUE(fs::exists(home_.Root() / "許多.txt"));
  EXPECT_FALSE(fs::exists(PathOf("\xB3")));
  TFileStream in(path, fmOpenRead);
  EXPECT_EQ(in.Size(), 3);
}

TEST_F(FileStreamOpen, RefusesPathsThatAreNotCodePage950) {
  // A lead byte with no trail byte after it decodes to no name at all.
  const ByteString path = PathOf("x\xA4");
  EXPECT_EQ(CreateError(path), "Cannot create file " + path);
  EXPECT_EQ(OpenError(path), "Cannot open file " + path);
  for (const auto& entry : fs::directory_iterator(home_.Root())) {
    EXPECT_EQ(entry.path(), home_.DataHome()) << "created " << entry.path();
  }
}

TEST_F(FileStreamOpen, RefusesWhatIsNotARegularFile) {
  const ByteString folder = PathOf("folder");
  fs::create_directory(folder);
  const ByteString fifo = PathOf("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // None of these may hang waiting for the FIFO's other end.
  for (const ByteString& path : {folder, fifo, ByteString("/dev/null")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(OpenError(path), "Cannot open file " + path);
    EXPECT_EQ(CreateError(path), "Cannot create file " + path);
  }
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(FileStreamOpen, RefusesMissingFilesAndImpossibleNames) {
  const ByteString missing = PathOf("nothing-here.txt");
  EXPECT_EQ(OpenError(missing), "Cannot open file " + missing);
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(OpenError(""), "Cannot open file ");
  EXPECT_EQ(CreateError(""), "Cannot create file ");
  // A zero byte cuts a C path short; the file before it must not be opened
  // or created in its place.
  const ByteString existing = MakeFile("cut");
  const ByteString withZero = existing + ByteString(1, '\0') + "tail";
  EXPECT_EQ(OpenError(withZero), "Cannot open file " + withZero);
  EXPECT_EQ(CreateError(withZero), "Cannot create file " + withZero);
  EXPECT_EQ(ReadFile(existing), "source bytes\n");
}

TEST_F(FileStreamOpen, OtherModesAreRefusedWithoutTouchingTheFile) {
  const ByteString path = MakeFile("modes.txt");
  for (const std::uint16_t mode : {0x0001, 0x0002, 0x0010, 0x0040, 0xFF00}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(MessageOf<EFOpenError>([&] { TFileStream stream(path, mode); }), "Cannot open file " + path);
  }
  EXPECT_EQ(ReadFile(path), "source bytes\n");
}

// How a second opener reaches a file that a stream already holds.
struct SecondOpener {
  const char* name;
  std::uint16_t firstMode;
  std::uint16_t secondMode;
  bool throughHardLink;
  bool throughSymlink;
  bool fromOtherProcess;
};

void PrintTo(const SecondOpener& opener, std::ostream* out) { *out << opener.name; }

class FileStreamExclusive : public FileStreamOpen, public ::testing::WithParamInterface<SecondOpener> {};

TEST_P(FileStreamExclusive, SecondOpenerIsRefusedAndTheFileStaysWhole) {
  const SecondOpener& c = GetParam();
  const ByteString path = MakeFile("held.txt", "keep me\n");
  ByteString secondPath = path;
  if (c.throughHardLink) {
    secondPath = PathOf("hard-link.txt");
    fs::create_hard_link(path, secondPath);
  }
  if (c.throughSymlink) {
    secondPath = PathOf("sym-link.txt");
    fs::create_symlink(path, secondPath);
  }
  const ByteString expected = (c.secondMode == fmOpenRead ? "Cannot open file " : "Cannot create file ") + secondPath;
  auto secondOpenMessage = [&] {
    if (c.secondMode == fmOpenRead) return OpenError(secondPath);
    return CreateError(secondPath);
  };
  {
    // The first holder may itself have cut the file (fmCreate); write the
    // content again through it so that there is something to lose.
    TFileStream first(path, c.firstMode);
    if (c.firstMode == fmCreate) {
      ASSERT_EQ(first.Write("keep me\n", 8), 8);
      ASSERT_TRUE(first.Flush());
    }
    if (c.fromOtherProcess) {
      EXPECT_EQ(RunInChild([&] { return secondOpenMessage() == expected ? 0 : 1; }), 0);
    } else {
      EXPECT_EQ(secondOpenMessage(), expected);
    }
    EXPECT_EQ(ReadFile(path), "keep me\n");
  }
  // Released: the file can be had again.
  TFileStream again(secondPath, c.secondMode);
}

INSTANTIATE_TEST_SUITE_P(
    AllWays, FileStreamExclusive,
    ::testing::Values(SecondOpener{"ReadThenRead", fmOpenRead, fmOpenRead, false, false, false},
                      SecondOpener{"SourceNamedAsDestination", fmOpenRead, fmCreate, false, false, false},
                      SecondOpener{"WriteThenRead", fmCreate, fmOpenRead, false, false, false},
                      SecondOpener{"WriteThenWrite", fmCreate, fmCreate, false, false, false},
                      SecondOpener{"DestinationThroughHardLink", fmOpenRead, fmCreate, true, false, false},
                      SecondOpener{"DestinationThroughSymlink", fmOpenRead, fmCreate, false, true, false},
                      SecondOpener{"ReadThroughSymlink", fmCreate, fmOpenRead, false, true, false},
                      SecondOpener{"OtherProcessReads", fmOpenRead, fmOpenRead, false, false, true},
                      SecondOpener{"OtherProcessCreates", fmOpenRead, fmCreate, false, false, true},
                      SecondOpener{"OtherProcessThroughHardLink", fmCreate, fmCreate, true, false, true}),
    [](const ::testing::TestParamInfo<SecondOpener>& info) { return std::string(info.param.name); });

// The command line's and the desktop's sources: read beside other readers
// (another run, a backup tool holding a shared lock), and refused when the
// file changes before it is read to its end.
class FileStreamShared : public FileStreamOpen {
 protected:
  void SetUp() override { cipherdesk::toolkit::SetSourceSharing(cipherdesk::toolkit::SourceSharing::kShared); }
  void TearDown() override { cipherdesk::toolkit::SetSourceSharing(cipherdesk::toolkit::SourceSharing::kExclusive); }

  static std::string ReadAll(TFileStream& stream) {
    std::string content;
    char chunk[1000];
    while (stream.Position() < stream.Size()) {
      const std::int32_t got = stream.Read(chunk, sizeof chunk);
      if (got <= 0) break;
      content.append(chunk, static_cast<std::size_t>(got));
    }
    return content;
  }
};

TEST_F(FileStreamShared, TwoReadersAndAnotherProcessesSharedLockReadTheSameFile) {
  const std::string content(50000, 's');
  const ByteString path = MakeFile("shared.txt", content);
  const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_SH), 0);
  TFileStream first(path, fmOpenRead);
  TFileStream second(path, fmOpenRead);
  EXPECT_EQ(ReadAll(first), content);
  EXPECT_EQ(ReadAll(second), content);
  // Read beside it, the file is still no destination of this process.
  EXPECT_EQ(CreateError(path), "Cannot create file " + path);
  ::close(other);
}

TEST_F(FileStreamShared, ASourceThatChangesBeforeItsEndIsReadIsRefused) {
  const std::function<void(const std::string&)> changes[] = {
      [](const std::string& path) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        EXPECT_EQ(::write(fd, "tail", 4), 4);
        ::close(fd);
      },
      [](const std::string& path) { EXPECT_EQ(::truncate(path.c_str(), 10), 0); },
      // The same length, written over: its time of modification moves.
      [](const std::string& path) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        EXPECT_EQ(::pwrite(fd, "XXXX", 4, 100), 4);
        ::close(fd);
      },
  };
  for (const auto& change : changes) {
    const ByteString path = MakeFile("changing.txt", std::string(50000, 'c'));
    TFileStream stream(path, fmOpenRead);
    change(path);
    try {
      (void)ReadAll(stream);
      ADD_FAILURE() << "a changed source was read to its end";
    } catch (const EFOpenError& error) {
      EXPECT_EQ(error.Message(), "Cannot open file " + path);
      EXPECT_EQ(error.Refusal(), StreamRefusal::kChangedWhileRead);
    }
  }
}

// A source opened by a check before the run is the file the run reads,
// whatever its name leads to by then; and a file that is not the one a
// walk found there is not read at all.
TEST_F(FileStreamShared, TheFileACheckOpenedIsTheFileRead) {
  const ByteString path = MakeFile("looked-at.txt", "the file looked at");
  {
    const cipherdesk::toolkit::SourceCheck check(path);
    EXPECT_EQ(check.Size(), 18);
    WriteFile(PathOf("other.txt"), "another file");
    fs::rename(PathOf("other.txt"), path);
    TFileStream stream(path, fmOpenRead);
    EXPECT_EQ(ReadAll(stream), "the file looked at");
  }
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  const cipherdesk::toolkit::SourceCheck check(path,
                                               cipherdesk::kernel::FileIdentity{status.st_dev, status.st_ino + 1});
  try {
    TFileStream stream(path, fmOpenRead);
    ADD_FAILURE() << "another file than the one found was opened";
  } catch (const EFOpenError& error) {
    EXPECT_EQ(error.Refusal(), StreamRefusal::kChangedSinceChecked);
  }
}

// The window's own sources stay its own: the exclusive opening above
// (FileStreamExclusive) is the default, and a changed file is its
// procedure's to read as it is.
TEST_F(FileStreamOpen, TheWindowsSourcesAreExclusiveAndNotWatched) {
  EXPECT_EQ(cipherdesk::toolkit::CurrentSourceSharing(), cipherdesk::toolkit::SourceSharing::kExclusive);
  const ByteString path = MakeFile("window.txt", std::string(3000, 'w'));
  TFileStream stream(path, fmOpenRead);
  EXPECT_EQ(OpenError(path), "Cannot open file " + path);
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_EQ(::write(fd, "tail", 4), 4);
  ::close(fd);
  char chunk[1000];
  std::size_t total = 0;
  while (stream.Position() < stream.Size()) total += static_cast<std::size_t>(stream.Read(chunk, sizeof chunk));
  EXPECT_EQ(total, 3004u);
}

TEST_F(FileStreamOpen, DescriptorsDoNotLeakIntoStartedPrograms) {
  const ByteString path = MakeFile("cloexec.txt");
  TFileStream stream(path, fmOpenRead);
  // A program started now must not inherit the descriptor, and with it the
  // lock, which would keep the file locked for as long as that program runs.
  const std::string command = "ls -l /proc/self/fd/ | grep -q -F '" + path + "'";
  EXPECT_NE(::system(command.c_str()), 0);
}

class FileStreamLargeSource : public FileStreamOpen {
 protected:
  // A sparse file: its length is what counts, not its blocks.
  [[nodiscard]] ByteString SparseFile(const std::string& name, off_t length) const {
    const ByteString path = PathOf(name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, length), 0);
    ::close(fd);
    return path;
  }
};

// Positions are 32-bit, and an encryption adds its key header: a source
// whose encryption could reach 2 GiB is refused when it is opened, before
// any destination exists.
TEST_F(FileStreamLargeSource, SourcesWhoseEncryptionCouldReachTwoGibibytesAreRefused) {
  for (const off_t length :
       {off_t{2147483647} - 64 * 1024 + 1, (off_t{1} << 31) - 400, off_t{1} << 31, (off_t{1} << 32) + 5}) {
    SCOPED_TRACE(length);
    const ByteString path = SparseFile("big.bin", length);
    EXPECT_EQ(OpenError(path), "Cannot open file " + path + ": files of more than 2 GiB - 64 KiB are not supported");
  }
}

TEST_F(FileStreamLargeSource, TheLargestSupportedSourceOpensAndReadsToItsEnd) {
  const ByteString path = SparseFile("largest.bin", off_t{2147483647} - 64 * 1024);
  TFileStream stream(path, fmOpenRead);
  EXPECT_EQ(stream.Size(), 2147483647 - 64 * 1024);
  char buffer[1000];
  EXPECT_EQ(stream.Read(buffer, sizeof buffer), 1000);
  EXPECT_EQ(stream.Position(), 1000);
}

}  // namespace
