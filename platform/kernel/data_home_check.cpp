#include "platform/kernel/data_home_check.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/kernel/fd_io.h"
#include "platform/kernel/file_checks.h"
#include "platform/kernel/unsynced_notes.h"
#include "platform/kernel/user_folders.h"

namespace cipherdesk::kernel {
namespace {

thread_local std::optional<FolderRefusal> lastRefusal;

using Reason = FolderRefusal::Reason;

CheckedFolder Failed(int error) {
  lastRefusal.reset();
  return CheckedFolder{UniqueFd(), error, {}};
}

CheckedFolder Refused(FolderRefusal why) {
  lastRefusal = why;
  return CheckedFolder{UniqueFd(), EPERM, std::move(why)};
}

CheckedFolder Passed(UniqueFd folder) {
  lastRefusal.reset();
  return CheckedFolder{std::move(folder), 0, {}};
}

FolderRefusal Refusal(Reason reason, const std::string& path, const struct stat& status) {
  return FolderRefusal{reason, path, static_cast<unsigned>(status.st_uid),
                       static_cast<unsigned>(status.st_mode & 07777)};
}

std::string Joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::optional<std::string> RealPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

// The path with the links of its existing part resolved, and the names of
// the missing folders after it; nullopt when a missing name is "." or "..",
// which would make the resolved path mean something else.
std::optional<std::string> ResolveExisting(const std::string& path) {
  std::vector<std::string> parts = Components(path);
  std::vector<std::string> missing;
  for (;;) {
    std::string prefix = "/";
    for (std::size_t i = 0; i < parts.size(); ++i) prefix = Joined(prefix, parts[i]);
    if (std::optional<std::string> real = RealPath(prefix)) {
      std::string result = *real;
      for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (*it == "." || *it == "..") return std::nullopt;
        result = Joined(result, *it);
      }
      return result;
    }
    if (parts.empty()) return std::nullopt;
    missing.push_back(parts.back());
    parts.pop_back();
  }
}

// A group that holds nobody but the user: the private group that Debian
// gives every user, whose write right lets no one else in (Debian's ssh
// accepts it for the same reason).
bool LooksUpPrivateGroup(gid_t group) {
  long suggested = ::sysconf(_SC_GETGR_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
  for (int attempt = 0; attempt < 8; ++attempt) {
    struct group entry {};
    struct group* found = nullptr;
    const int error = ::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr) return false;
    const std::optional<std::string> login = LoginName();
    for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member) {
      if (!login || *login != *member) return false;
    }
    return login && *login == (found->gr_name != nullptr ? found->gr_name : "");
  }
  return false;
}

// The group database is asked once a run for each group: its answer does not
// change while the program runs, and asking reads a file (or a network
// service) each time.
bool IsPrivateGroup(gid_t group) {
  if (group != ::getegid()) return false;
  static std::mutex mutex;
  static std::map<gid_t, bool> known;
  std::lock_guard lock(mutex);
  const auto found = known.find(group);
  if (found != known.end()) return found->second;
  return known[group] = LooksUpPrivateGroup(group);
}

// Why `path` may not hold the user's secrets, or nothing when it may.
std::optional<FolderRefusal> StrictModesRefusal(const std::string& path, const struct stat& status) {
  if (!S_ISDIR(status.st_mode)) return Refusal(Reason::kNotAFolder, path, status);
  if (!OwnedByUser(status) && status.st_uid != 0) return Refusal(Reason::kOwnedByAnotherUser, path, status);
  const bool sharedButSafe = status.st_uid == 0 && (status.st_mode & S_ISVTX) != 0;
  // The group is looked at only when it may write.
  const bool groupWrites = (status.st_mode & S_IWGRP) != 0;
  const mode_t othersWrite =
      S_IWOTH | (groupWrites && OwnedByUser(status) && IsPrivateGroup(status.st_gid) ? 0 : S_IWGRP);
  if ((status.st_mode & othersWrite) != 0 && !sharedButSafe) {
    return Refusal(Reason::kWritableByOthers, path, status);
  }
  return std::nullopt;
}

UniqueFd OpenFolderAt(int parent, const char* name) {
  return OpenAtWithoutFollowing(parent, name, O_RDONLY | O_DIRECTORY);
}

// Opening parent/name without following a link failed: a link is refused by
// name, anything else keeps its error number.
CheckedFolder OpenFailure(int parent, const std::string& path, const char* name, int error) {
  struct stat status {};
  if ((error == ELOOP || error == ENOTDIR) && ::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
    return Refused(Refusal(S_ISLNK(status.st_mode) ? Reason::kSymbolicLink : Reason::kNotAFolder, path, status));
  }
  return Failed(error);
}

// Everything a check's verdict on a folder depends on.
bool SameFolder(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_uid == b.st_uid &&
         a.st_gid == b.st_gid;
}

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The last walk that passed, its folders held open, so that the checks that
// follow in the same run need no walk of their own (a command checks the
// data home at every step of the key store). A later check looks at each
// folder again through the one above it (fstatat of its name, which sees a
// folder moved, replaced or made a link, and any change of owner or mode)
// and at the path and the home once each (a link on the way may have been
// pointed elsewhere): only when all is as it was does it pass without a
// walk. Anything else, and the walk runs again.
struct PassedWalk {
  struct Step {
    UniqueFd folder;
    std::string name;  // in the folder of the step before; the start's path for the first step
    struct stat status {};
  };
  std::string dataHome;
  std::optional<std::string> home;
  std::vector<Step> steps;
};

std::mutex passedWalkMutex;
std::optional<PassedWalk> passedWalk;

bool StillAsWalked(const PassedWalk& walk, const std::string& dataHome, const std::optional<std::string>& home) {
  if (walk.dataHome != dataHome || walk.home != home || walk.steps.empty()) return false;
  struct stat now {};
  if (::stat(dataHome.c_str(), &now) != 0 || !SameInode(now, walk.steps.back().status)) return false;
  if (home && walk.steps.front().name != "/" &&
      (::stat(home->c_str(), &now) != 0 || !SameInode(now, walk.steps.front().status))) {
    return false;
  }
  if (::fstat(walk.steps.front().folder.Get(), &now) != 0 || !SameFolder(now, walk.steps.front().status)) {
    return false;
  }
  for (std::size_t i = 1; i < walk.steps.size(); ++i) {
    if (::fstatat(walk.steps[i - 1].folder.Get(), walk.steps[i].name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameFolder(now, walk.steps[i].status)) {
      return false;
    }
  }
  return true;
}

// A descriptor of the data home from the last walk if nothing has changed.
std::optional<UniqueFd> FromPassedWalk(const std::string& dataHome, const std::optional<std::string>& home) {
  std::lock_guard lock(passedWalkMutex);
  if (!passedWalk) return std::nullopt;
  if (!StillAsWalked(*passedWalk, dataHome, home)) {
    passedWalk.reset();
    return std::nullopt;
  }
  const int copy = ::fcntl(passedWalk->steps.back().folder.Get(), F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return std::nullopt;
  return UniqueFd(copy);
}

void RememberWalk(PassedWalk walk) {
  std::lock_guard lock(passedWalkMutex);
  passedWalk = std::move(walk);
}

void ForgetWalk() {
  std::lock_guard lock(passedWalkMutex);
  passedWalk.reset();
}

CheckedFolder WalkDataHome(const std::string& dataHome, const std::optional<std::string>& home, bool createMissing) {
  const std::optional<std::string> resolved = ResolveExisting(dataHome);
  if (!resolved) return Failed(ENOENT);

  // Folders above the user's home belong to the system's set-up, not to the
  // user: they are checked only when the data home lies outside the home.
  std::string start = "/";
  if (home) {
    if (const std::optional<std::string> realHome = RealPath(*home)) {
      if (*resolved == *realHome || resolved->starts_with(Joined(*realHome, ""))) start = *realHome;
    }
  }

  PassedWalk walk{dataHome, home, {}};
  UniqueFd folder = OpenFile(start.c_str(), O_RDONLY | O_DIRECTORY);
  if (!folder.Valid()) return Failed(errno);
  std::string path = start;
  struct stat status {};
  if (::fstat(folder.Get(), &status) != 0) return Failed(errno);
  if (auto why = StrictModesRefusal(path, status)) return Refused(*why);
  walk.steps.push_back({UniqueFd(), start, status});

  const std::string rest = start == "/" ? *resolved : resolved->substr(start.size());
  for (const std::string& name : Components(rest)) {
    const std::string next = Joined(path, name);
    if (createMissing && ::mkdirat(folder.Get(), name.c_str(), 0700) == 0) {
      (void)SyncMade(folder.Get(), Unsynced::Kind::kFolder, next);
    }
    UniqueFd child = OpenFolderAt(folder.Get(), name.c_str());
    if (!child.Valid()) return OpenFailure(folder.Get(), next, name.c_str(), errno);
    if (::fstat(child.Get(), &status) != 0) return Failed(errno);
    if (auto why = StrictModesRefusal(next, status)) return Refused(*why);
    walk.steps.back().folder = std::move(folder);
    walk.steps.push_back({UniqueFd(), name, status});
    folder = std::move(child);
    path = next;
  }
  const int copy = ::fcntl(folder.Get(), F_DUPFD_CLOEXEC, 0);
  walk.steps.back().folder = std::move(folder);
  if (copy < 0) return Failed(errno);
  RememberWalk(std::move(walk));
  return Passed(UniqueFd(copy));
}

}  // namespace

CheckedFolder OpenCheckedDataHome(const std::string& dataHome, bool createMissing) {
  if (dataHome.empty() || dataHome[0] != '/') return Failed(ENOENT);
  const std::optional<std::string> home = UserHome();
  if (std::optional<UniqueFd> folder = FromPassedWalk(dataHome, home)) return Passed(std::move(*folder));
  ForgetWalk();
  return WalkDataHome(dataHome, home, createMissing);
}

CheckedFolder OpenPrivateFolderAt(int parent, const std::string& parentPath, const char* name, bool createMissing) {
  const std::string path = Joined(parentPath, name);
  if (createMissing) {
    if (::mkdirat(parent, name, 0700) == 0) {
      (void)SyncMade(parent, Unsynced::Kind::kFolder, path);
    } else if (errno != EEXIST) {
      return Failed(errno);
    }
  }
  UniqueFd folder = OpenFolderAt(parent, name);
  if (!folder.Valid()) return OpenFailure(parent, path, name, errno);
  struct stat status {};
  if (::fstat(folder.Get(), &status) != 0) return Failed(errno);
  if (!S_ISDIR(status.st_mode)) return Refused(Refusal(Reason::kNotAFolder, path, status));
  if (!OwnedByUser(status)) return Refused(Refusal(Reason::kOwnedByAnotherUser, path, status));
  if (OpenToOthers(status)) return Refused(Refusal(Reason::kOpenToOthers, path, status));
  return Passed(std::move(folder));
}

const std::optional<FolderRefusal>& LastDataHomeRefusal() noexcept { return lastRefusal; }

void KeepRefusal(FolderRefusal why) { lastRefusal = std::move(why); }

}  // namespace cipherdesk::kernel
