#include "file_engine/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "file_engine/destination_state.h"
#include "file_engine/file_open.h"
#include "platform/kernel/fd_io.h"
#include "platform/kernel/file_checks.h"
#include "platform/toolkit/errors.h"

namespace cipherdesk::toolkit::detail {
namespace {

CommitOutcome OutcomeOf(kernel::CommitResult result) {
  switch (result) {
    case kernel::CommitResult::kDone:
      return CommitOutcome::kDone;
    case kernel::CommitResult::kPlacedNotSynced:
      return CommitOutcome::kPlacedNotSynced;
    case kernel::CommitResult::kNameTaken:
      return CommitOutcome::kNameTaken;
    case kernel::CommitResult::kChanged:
      return CommitOutcome::kChanged;
    case kernel::CommitResult::kFailed:
      break;
  }
  return CommitOutcome::kFailed;
}

}  // namespace

ReplacementFile::ReplacementFile(const std::string& systemPath, const ByteString& failure) : systemPath_(systemPath) {
  const auto raise = [&failure](int error) { throw EFCreateError(failure, error); };
  const std::optional<DestinationState> checked = CheckedState(systemPath);
  UniqueFd folder;
  const DestinationState now = LookAtDestination(systemPath, &folder);
  // Free when checked: still free, or the run is refused, whatever took the
  // name.
  if (checked && !checked->nameTaken && (now.nameTaken || now.file)) raise(EEXIST);
  if (now.refused) throw EFCreateError(failure, EACCES, StreamRefusal::kForeignEntryInSharedFolder);
  if (now.error != 0) raise(now.error);
  if (checked && checked->nameTaken && !checked->SameTarget(now)) {
    throw EFCreateError(failure, 0, StreamRefusal::kChangedSinceChecked);
  }
  const std::string& name = now.name;
  if (name.empty() || name == "." || name == "..") raise(EISDIR);
  // The folder the check opened when the run looked, which the look now
  // found to lead to the same place: the output is made there, so that no
  // name swapped since on the way leads it elsewhere.
  if (checked) {
    if (kernel::UniqueFd held = CheckedFolder(systemPath); held.Valid()) folder = std::move(held);
  }

  // An existing destination: a regular file that we may write and that
  // nobody holds. It is only opened, never changed.
  struct stat existing {};
  if (now.file) {
    heldDestination_ = kernel::OpenAtWithoutFollowing(folder.Get(), name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY);
    if (!heldDestination_.Valid()) raise(errno);
    if (::fstat(heldDestination_.Get(), &existing) != 0) raise(errno);
    if (kernel::FileIdentity{existing.st_dev, existing.st_ino} != *now.file) {
      throw EFCreateError(failure, 0, StreamRefusal::kChangedSinceChecked);
    }
    if (S_ISDIR(existing.st_mode)) raise(EISDIR);
    if (!S_ISREG(existing.st_mode)) raise(EINVAL);
    if (!kernel::Lock(heldDestination_.Get(), kernel::LockKind::kExclusive, kernel::LockWait::kDontBlock)) {
      raise(errno == EWOULDBLOCK ? EBUSY : errno);
    }
    if (IsOpenSource(existing.st_dev, existing.st_ino)) raise(EBUSY);
  }

  if (const int error = file_.Open(folder.Get(), name, now.file); error != 0) raise(error);
  // The replacement takes the place of what was there: same owner, same
  // rights (set after the owner, which would clear set-id bits). A new file
  // stays the user's alone, as the writer made it.
  if (now.file) {
    const int fd = file_.Descriptor();
    struct stat made {};
    const bool kept = ::fstat(fd, &made) == 0 &&
                      ((made.st_uid == existing.st_uid && made.st_gid == existing.st_gid) ||
                       ::fchown(fd, existing.st_uid, existing.st_gid) == 0) &&
                      ::fchmod(fd, existing.st_mode & 07777) == 0;
    if (!kept) raise(errno);
  }
  writerDescriptor_ = UniqueFd(::fcntl(file_.Descriptor(), F_DUPFD_CLOEXEC, 0));
  if (!writerDescriptor_.Valid()) raise(errno);
}

UniqueFd ReplacementFile::TakeDescriptor() noexcept { return std::move(writerDescriptor_); }

bool ReplacementFile::Commit() noexcept {
  const kernel::CommitResult result = file_.Commit();
  ReportCommit(systemPath_, OutcomeOf(result), file_.Error());
  if (result == kernel::CommitResult::kNameTaken) errno = EEXIST;
  return result == kernel::CommitResult::kDone;
}

}  // namespace cipherdesk::toolkit::detail
