#include "platform/toolkit/file_open.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "platform/toolkit/errors.h"
#include "platform/toolkit/standard_streams.h"
#include "platform/toolkit/system_path.h"

namespace cipherdesk::toolkit::detail {
namespace {

// O_NONBLOCK keeps open(2) from waiting on a FIFO for its other end; such a
// file is then refused as not regular. O_NOCTTY keeps a terminal from
// becoming ours.
constexpr int kCommonFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

std::mutex openSourcesLock;
std::multiset<std::pair<dev_t, ino_t>> openSources;

[[nodiscard]] bool NamesStandardStream(const ByteString& path) { return path == "-" && DashNamesStandardStreams(); }

[[nodiscard]] UniqueFd DuplicateStandard(int fd) { return UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 3)); }

[[nodiscard]] bool LockExclusively(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Back to blocking transfers, which is what a regular file gives anyway.
[[nodiscard]] bool ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

[[noreturn]] void RaiseOpenError(const ByteString& failure, int error) { throw EFOpenError(failure, error); }

FileForReading OpenStandardInput(const ByteString& failure) {
  UniqueFd fd = DuplicateStandard(STDIN_FILENO);
  struct stat info {};
  if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0) RaiseOpenError(failure, errno);
  if (S_ISDIR(info.st_mode)) RaiseOpenError(failure, EISDIR);
  if (!S_ISREG(info.st_mode)) return FileForReading{std::move(fd), std::nullopt, {}};
  // A redirected file counts as the file it is, for the same-file refusal.
  if (info.st_size > kLargestSource) {
    throw EFOpenError(failure + ": files of more than 2 GiB - 64 KiB are not supported", EFBIG);
  }
  SourceRegistration registration(info.st_dev, info.st_ino);
  return FileForReading{std::move(fd), static_cast<std::int32_t>(info.st_size), std::move(registration)};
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

FileForReading OpenForReading(const ByteString& path) {
  const ByteString failure = "Cannot open file " + path;
  if (NamesStandardStream(path)) return OpenStandardInput(failure);
  // A byte string may hold a zero byte, a path cannot: opening the part
  // before it would open another file than the one named.
  if (path.find('\0') != ByteString::npos) RaiseOpenError(failure, EINVAL);
  int error = 0;
  const std::optional<std::string> systemPath = SystemPath(path, &error);
  if (!systemPath) RaiseOpenError(failure, error);
  UniqueFd fd;
  do {
    fd = UniqueFd(::open(systemPath->c_str(), O_RDONLY | kCommonFlags));
  } while (!fd.Valid() && errno == EINTR);
  if (!fd.Valid()) RaiseOpenError(failure, errno);
  // Regular files only: a directory or a device would "open" but never
  // behave like the file the procedures expect.
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) RaiseOpenError(failure, errno);
  if (!S_ISREG(info.st_mode)) RaiseOpenError(failure, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  if (!LockExclusively(fd.Get())) RaiseOpenError(failure, errno == EWOULDBLOCK ? EBUSY : errno);
  if (!ClearNonBlocking(fd.Get())) RaiseOpenError(failure, errno);
  if (info.st_size > kLargestSource) {
    throw EFOpenError(failure + ": files of more than 2 GiB - 64 KiB are not supported", EFBIG);
  }
  SourceRegistration registration(info.st_dev, info.st_ino);
  return FileForReading{std::move(fd), static_cast<std::int32_t>(info.st_size), std::move(registration)};
}

std::optional<UniqueFd> StandardOutputFor(const ByteString& path) {
  if (!NamesStandardStream(path)) return std::nullopt;
  const ByteString failure = "Cannot create file " + path;
  UniqueFd fd = DuplicateStandard(STDOUT_FILENO);
  struct stat info {};
  if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0) throw EFCreateError(failure, errno);
  if (S_ISREG(info.st_mode) && IsOpenSource(info.st_dev, info.st_ino)) throw EFCreateError(failure, EBUSY);
  return fd;
}

}  // namespace cipherdesk::toolkit::detail
