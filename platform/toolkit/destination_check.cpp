/*
 * Keeps a process-wide table of the destinations that live checks have looked at, ordered by id
 * and searched by system path. A DestinationCheck looks at its path once and files the result
 * together with the folder it opened; a run then asks by path for a copy of that state and a
 * duplicate of that folder. The result of the run's commit goes back through ReportCommit into the
 * same table, where the check reads it by its id. One mutex guards the table, and an entry lasts
 * as long as its check.
 */
#include "platform/toolkit/destination_check.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

#include "file_engine/destination_state.h"
#include "platform/kernel/destination_links.h"
#include "platform/kernel/file_checks.h"
#include "platform/kernel/path_walk.h"
#include "platform/toolkit/system_path.h"

namespace cipherdesk::toolkit {
namespace {

struct Entry {
  std::string systemPath;
  detail::DestinationState state;
  // The folder found, in which the run makes or replaces its file.
  kernel::UniqueFd folder;
  // The file found, held so that its inode number cannot pass to a file
  // that takes its place before the run opens it.
  kernel::UniqueFd held;
  detail::CommitOutcome outcome = detail::CommitOutcome::kNotCommitted;
  int error = 0;
};

std::mutex registryLock;
std::map<int, Entry> liveChecks;
// Raised before it is used, so the first check gets 1 and 0 stays free to mean "no entry".
int lastId = 0;

// The newest live check of `systemPath`; under registryLock.
Entry* Find(const std::string& systemPath) {
  // Ids only rise and the map is sorted by them, so going backwards meets the newest first: with
  // checks 3 and 5 on one path, 5 answers until it is destroyed, then 3.
  for (auto it = liveChecks.rbegin(); it != liveChecks.rend(); ++it) {
    if (it->second.systemPath == systemPath) return &it->second;
  }
  return nullptr;
}

}  // namespace

namespace detail {

DestinationState LookAtDestination(const std::string& systemPath, kernel::UniqueFd* folderOut) {
  DestinationState state;
  kernel::WalkedPath walked = kernel::WalkPath(systemPath, kernel::LastName::kFollow);
  state.nameTaken = walked.nameTaken;
  state.error = walked.error;
  state.refused = walked.refused;
  // The folder and file stay absent and folderOut is left untouched, so callers must look at the
  // error first.
  if (walked.error != 0) return state;
  state.path = walked.path;
  state.name = walked.name;
  state.folder = kernel::FileIdentity{walked.folderStatus.st_dev, walked.folderStatus.st_ino};
  if (walked.entry) {
    state.file = kernel::FileIdentity{walked.entry->st_dev, walked.entry->st_ino};
    // Another user's file in a sticky folder open to everyone is not ours
    // to replace.
    if (!kernel::MayReplaceFile(walked.folderStatus, *walked.entry)) {
      state.error = EACCES;
      state.refused = true;
      return state;
    }
  }
  state.nameTaken = state.nameTaken || state.file.has_value();
  if (folderOut != nullptr) *folderOut = std::move(walked.folder);
  return state;
}

std::optional<DestinationState> CheckedState(const std::string& systemPath) {
  const std::lock_guard<std::mutex> guard(registryLock);
  const Entry* entry = Find(systemPath);
  if (entry == nullptr) return std::nullopt;
  // Returned as a copy, since the entry may be erased as soon as the lock is released.
  return entry->state;
}

kernel::UniqueFd CheckedFolder(const std::string& systemPath) {
  const std::lock_guard<std::mutex> guard(registryLock);
  const Entry* entry = Find(systemPath);
  if (entry == nullptr || !entry->folder.Valid()) return {};
  // A duplicate can outlive the check and be closed on its own, yet still refers to the same open
  // folder, even if that folder is renamed meanwhile.
  return kernel::UniqueFd(::fcntl(entry->folder.Get(), F_DUPFD_CLOEXEC, 0));
}

void ReportCommit(const std::string& systemPath, CommitOutcome outcome, int error) noexcept {
  const std::lock_guard<std::mutex> guard(registryLock);
  if (Entry* entry = Find(systemPath)) {
    entry->outcome = outcome;
    entry->error = error;
  }
}

}  // namespace detail

DestinationCheck::DestinationCheck(const ByteString& path) {
  // A zero byte would cut the path short in a system call. The check then stays without an entry:
  // id_ is 0 and exists_ false.
  if (path.find('\0') != ByteString::npos) return;
  const std::optional<std::string> systemPath = SystemPath(path);
  if (!systemPath) return;
  kernel::UniqueFd folder;
  // The look at the file system happens before the lock is taken, so a slow disk does not hold up
  // other threads' checks.
  Entry entry{*systemPath, detail::LookAtDestination(*systemPath, &folder), {}, {}};
  // O_PATH needs no read permission on the file and is enough to pin its inode.
  if (entry.state.file) entry.held = kernel::OpenAtWithoutFollowing(folder.Get(), entry.state.name.c_str(), O_PATH);
  entry.folder = std::move(folder);
  exists_ = entry.state.nameTaken;
  const std::lock_guard<std::mutex> guard(registryLock);
  id_ = ++lastId;
  liveChecks.emplace(id_, std::move(entry));
}

DestinationCheck::~DestinationCheck() {
  if (id_ == 0) return;
  const std::lock_guard<std::mutex> guard(registryLock);
  liveChecks.erase(id_);
}

DestinationCheck::Outcome DestinationCheck::CommitOutcome() const noexcept {
  if (id_ == 0) return Outcome::kNotCommitted;
  const std::lock_guard<std::mutex> guard(registryLock);
  const auto found = liveChecks.find(id_);
  if (found == liveChecks.end()) return Outcome::kNotCommitted;
  return found->second.outcome;
}

int DestinationCheck::CommitError() const noexcept {
  if (id_ == 0) return 0;
  const std::lock_guard<std::mutex> guard(registryLock);
  const auto found = liveChecks.find(id_);
  return found == liveChecks.end() ? 0 : found->second.error;
}

}  // namespace cipherdesk::toolkit
