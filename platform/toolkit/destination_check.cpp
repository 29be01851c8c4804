#include "platform/toolkit/destination_check.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

#include "file_engine/destination_state.h"
#include "platform/kernel/file_checks.h"
#include "platform/toolkit/system_path.h"

namespace cipherdesk::toolkit {
namespace {

struct Entry {
  std::string systemPath;
  detail::DestinationState state;
  // The file found, held so that its inode number cannot pass to a file
  // that takes its place before the run opens it.
  kernel::UniqueFd held;
  detail::CommitOutcome outcome = detail::CommitOutcome::kNotCommitted;
  int error = 0;
};

std::mutex registryLock;
std::map<int, Entry> liveChecks;
int lastId = 0;

// The newest live check of `systemPath`; under registryLock.
Entry* Find(const std::string& systemPath) {
  for (auto it = liveChecks.rbegin(); it != liveChecks.rend(); ++it) {
    if (it->second.systemPath == systemPath) return &it->second;
  }
  return nullptr;
}

}  // namespace

namespace detail {

DestinationState LookAtDestination(const std::string& systemPath, kernel::UniqueFd* folderOut) {
  DestinationState state;
  struct stat own {};
  state.nameTaken = ::lstat(systemPath.c_str(), &own) == 0;
  state.followed = kernel::FollowDestination(systemPath);
  if (state.followed.error != 0) return state;
  kernel::UniqueFd folder = kernel::OpenFile(kernel::FolderOf(state.followed.path).c_str(), O_RDONLY | O_DIRECTORY);
  struct stat folderStatus {};
  if (!folder.Valid() || ::fstat(folder.Get(), &folderStatus) != 0) {
    state.error = errno;
    return state;
  }
  state.folder = kernel::FileIdentity{folderStatus.st_dev, folderStatus.st_ino};
  state.file = kernel::IdentityAt(folder.Get(), kernel::NameOf(state.followed.path).c_str());
  if (!state.file && errno != ENOENT) state.error = errno;
  // A file that appeared between the looks has the name too.
  state.nameTaken = state.nameTaken || state.file.has_value();
  if (folderOut != nullptr) *folderOut = std::move(folder);
  return state;
}

std::optional<DestinationState> CheckedState(const std::string& systemPath) {
  const std::lock_guard<std::mutex> guard(registryLock);
  const Entry* entry = Find(systemPath);
  if (entry == nullptr) return std::nullopt;
  return entry->state;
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
  if (path.find('\0') != ByteString::npos) return;
  const std::optional<std::string> systemPath = SystemPath(path);
  if (!systemPath) return;
  kernel::UniqueFd folder;
  Entry entry{*systemPath, detail::LookAtDestination(*systemPath, &folder), {}};
  if (entry.state.file) {
    entry.held =
        kernel::OpenAtWithoutFollowing(folder.Get(), kernel::NameOf(entry.state.followed.path).c_str(), O_PATH);
  }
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
