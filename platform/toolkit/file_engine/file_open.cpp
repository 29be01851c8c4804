#include "file_engine/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "platform/kernel/fd_io.h"
#include "platform/kernel/file_checks.h"
#include "platform/kernel/path_walk.h"
#include "platform/toolkit/errors.h"
#include "platform/toolkit/source_check.h"
#include "platform/toolkit/standard_streams.h"
#include "platform/toolkit/system_path.h"

namespace cipherdesk::toolkit::detail {
namespace {

// O_NONBLOCK keeps open(2) from waiting on a FIFO for its other end; such a
// file is then refused as not regular. O_NOCTTY keeps a terminal from
// becoming ours. (kernel::OpenFile adds O_CLOEXEC.)
constexpr int kCommonFlags = O_NOCTTY | O_NONBLOCK;

std::mutex openSourcesLock;
std::multiset<std::pair<dev_t, ino_t>> openSources;

[[nodiscard]] bool NamesStandardStream(const ByteString& path) { return path == "-" && DashNamesStandardStreams(); }

[[nodiscard]] UniqueFd DuplicateStandard(int fd) { return UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 3)); }

[[noreturn]] void RaiseOpenError(const ByteString& failure, int error) { throw EFOpenError(failure, error); }

FileForReading OpenStandardInput(const ByteString& path, const ByteString& failure) {
  UniqueFd fd = DuplicateStandard(STDIN_FILENO);
  struct stat info {};
  if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0) RaiseOpenError(failure, errno);
  if (S_ISDIR(info.st_mode)) RaiseOpenError(failure, EISDIR);
  if (!S_ISREG(info.st_mode)) return FileForReading{std::move(fd), FileKind::kOther, 0, {}, {}, {}};
  // A redirected file counts as the file it is, for the same-file refusal.
  if (info.st_size > kLargestSource) RaiseSourceTooLarge(path);
  SourceRegistration registration(info.st_dev, info.st_ino);
  return FileForReading{
      std::move(fd), FileKind::kRegular, static_cast<std::int32_t>(info.st_size), std::move(registration), {}, {}};
}

}  // namespace

SourceRegistration::SourceRegistration(dev_t device, ino_t inode) : held_(true), device_(device), inode_(inode) {
  const std::lock_guard<std::mutex> guard(openSourcesLock);
  openSources.emplace(device, inode);
}

SourceRegistration::SourceRegistration(SourceRegistration&& other) noexcept
    : held_(std::exchange(other.held_, false)), device_(other.device_), inode_(other.inode_) {}

SourceRegistration::~SourceRegistration() {
  if (!held_) return;
  const std::lock_guard<std::mutex> guard(openSourcesLock);
  const auto found = openSources.find({device_, inode_});
  if (found != openSources.end()) openSources.erase(found);
}

bool IsOpenSource(dev_t device, ino_t inode) {
  const std::lock_guard<std::mutex> guard(openSourcesLock);
  return openSources.count({device, inode}) > 0;
}

UniqueFd OpenSourceFile(const std::string& systemPath, int& error, StreamRefusal& refusal) {
  kernel::WalkedPath walked = kernel::WalkPath(systemPath, kernel::LastName::kFollow);
  if (walked.refused) refusal = StreamRefusal::kForeignEntryInSharedFolder;
  if (walked.error != 0) {
    error = walked.error;
    return UniqueFd();
  }
  UniqueFd fd = kernel::OpenWalked(walked, O_RDONLY | kCommonFlags);
  if (!fd.Valid()) error = errno;
  return fd;
}

FileForReading OpenForReading(const ByteString& path) {
  const ByteString failure = "Cannot open file " + path;
  if (NamesStandardStream(path)) return OpenStandardInput(path, failure);
  // A byte string may hold a zero byte, a path cannot: opening the part
  // before it would open another file than the one named.
  if (path.find('\0') != ByteString::npos) RaiseOpenError(failure, EINVAL);
  int error = 0;
  const std::optional<std::string> systemPath = SystemPath(path, &error);
  if (!systemPath) RaiseOpenError(failure, error);
  // The file a check opened before the run, or else the one there now.
  UniqueFd fd;
  StreamRefusal refusal = StreamRefusal::kNone;
  std::optional<struct stat> looked;
  if (std::optional<HeldSource> held = HeldSourceFor(*systemPath)) {
    fd = std::move(held->fd);
    error = held->error;
    refusal = held->refusal;
    looked = held->looked;
    // Read from its start, whatever was looked at (a pipe has no start to
    // go back to, and is refused below as not regular).
    if (fd.Valid() && kernel::IsRegularFile(fd.Get()) && ::lseek(fd.Get(), 0, SEEK_SET) != 0) error = errno;
  } else {
    fd = OpenSourceFile(*systemPath, error, refusal);
  }
  if (!fd.Valid() || error != 0) throw EFOpenError(failure, error, refusal);
  // Regular files only: a directory or a device would "open" but never
  // behave like the file the procedures expect.
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) RaiseOpenError(failure, errno);
  if (!S_ISREG(info.st_mode)) RaiseOpenError(failure, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  // Changed since it was looked at: what was judged of it no longer holds.
  if (looked && CurrentSourceSharing() == SourceSharing::kShared) RefuseIfChanged(path, fd.Get(), *looked);
  UniqueFd watched;
  if (CurrentSourceSharing() == SourceSharing::kExclusive) {
    if (!kernel::Lock(fd.Get(), kernel::LockKind::kExclusive, kernel::LockWait::kDontBlock))
      RaiseOpenError(failure, errno == EWOULDBLOCK ? EBUSY : errno);
  } else {
    // Shared where it can be had: an exclusive holder (the window's own
    // source) only reads it too, and what must not happen, a change while
    // it is read, is looked for at its end.
    (void)kernel::Lock(fd.Get(), kernel::LockKind::kShared, kernel::LockWait::kDontBlock);
    watched = UniqueFd(::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0));
    if (!watched.Valid()) RaiseOpenError(failure, errno);
  }
  // Back to blocking transfers, which is what a regular file gives anyway.
  if (!kernel::ClearNonBlocking(fd.Get())) RaiseOpenError(failure, errno);
  if (info.st_size > kLargestSource) RaiseSourceTooLarge(path);
  SourceRegistration registration(info.st_dev, info.st_ino);
  return FileForReading{std::move(fd),           FileKind::kRegular, static_cast<std::int32_t>(info.st_size),
                        std::move(registration), std::move(watched), info};
}

void RefuseIfChanged(const ByteString& path, int watched, const struct stat& atOpen) {
  if (watched < 0) return;
  struct stat now {};
  const bool same = ::fstat(watched, &now) == 0 && now.st_size == atOpen.st_size &&
                    now.st_mtim.tv_sec == atOpen.st_mtim.tv_sec && now.st_mtim.tv_nsec == atOpen.st_mtim.tv_nsec;
  if (!same) throw EFOpenError("Cannot open file " + path, 0, StreamRefusal::kChangedWhileRead);
}

void RaiseSourceTooLarge(const ByteString& path) {
  throw EFOpenError("Cannot open file " + path + ": files of more than 2 GiB - 64 KiB are not supported", EFBIG);
}

std::optional<FileForWriting> StandardOutputFor(const ByteString& path) {
  if (!NamesStandardStream(path)) return std::nullopt;
  const ByteString failure = "Cannot create file " + path;
  UniqueFd fd = DuplicateStandard(STDOUT_FILENO);
  struct stat info {};
  if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0) throw EFCreateError(failure, errno);
  if (S_ISREG(info.st_mode) && IsOpenSource(info.st_dev, info.st_ino)) throw EFCreateError(failure, EBUSY);
  return FileForWriting{std::move(fd), S_ISREG(info.st_mode) ? FileKind::kRegular : FileKind::kOther};
}

}  // namespace cipherdesk::toolkit::detail
