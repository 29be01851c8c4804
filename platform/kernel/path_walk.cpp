#include "platform/kernel/path_walk.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <deque>

#include "platform/kernel/destination_links.h"
#include "platform/kernel/file_checks.h"

namespace cipherdesk::kernel {
namespace {

// Symbolic links followed before the chain counts as a loop, as the kernel
// does.
constexpr int kMostLinks = 40;

std::deque<std::string> Components(const std::string& path) {
  std::deque<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > start) parts.push_back(path.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The folder where a walk is: open, its status, and its path.
struct Place {
  UniqueFd fd;
  struct stat status {};
  std::string path;
};

// Ends a walk with `error`: false, for the step's caller to return.
bool Failed(WalkedPath& walked, int error) {
  walked.error = error;
  return false;
}

UniqueFd OpenFolderAt(int folder, const char* name) {
  for (;;) {
    const int fd = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 || errno != EINTR) return UniqueFd(fd);
  }
}

// A folder of /proc, whose links the kernel makes and follows itself.
bool InProc(const Place& place) {
  struct statfs system {};
  return ::fstatfs(place.fd.Get(), &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
}

// Where a path starts: "/" or the working folder.
bool Start(bool absolute, Place& place) {
  place.fd = OpenFile(absolute ? "/" : ".", O_RDONLY | O_DIRECTORY);
  place.path = absolute ? "/" : ".";
  return place.fd.Valid() && ::fstat(place.fd.Get(), &place.status) == 0;
}

// The target of the link `name` in `place`, pinned as it is looked at, if
// the rule lets it be followed; otherwise the walk fails (EACCES, refused).
bool ReadFollowableLink(const Place& place, const std::string& name, std::string& target, WalkedPath& walked) {
  const UniqueFd link = OpenAtWithoutFollowing(place.fd.Get(), name.c_str(), O_PATH);
  struct stat status {};
  if (!link.Valid() || ::fstat(link.Get(), &status) != 0) return Failed(walked, errno);
  if (!S_ISLNK(status.st_mode)) return Failed(walked, ENOTDIR);
  if (!MayFollowLink(place.status, status)) {
    walked.refused = true;
    return Failed(walked, EACCES);
  }
  target.assign(PATH_MAX, '\0');
  const ssize_t length = ::readlinkat(link.Get(), "", target.data(), target.size());
  if (length < 0) return Failed(walked, errno);
  target.resize(static_cast<std::size_t>(length));
  return true;
}

// Walks `parts` as folders from `place`, following links under the rule;
// `hops` counts the links followed.
bool WalkFolders(std::deque<std::string> parts, Place& place, int& hops, WalkedPath& walked) {
  while (!parts.empty()) {
    const std::string name = std::move(parts.front());
    parts.pop_front();
    if (name == ".") continue;
    UniqueFd child = OpenFolderAt(place.fd.Get(), name.c_str());
    if (child.Valid()) {
      if (::fstat(child.Get(), &place.status) != 0) return Failed(walked, errno);
      place.fd = std::move(child);
      place.path = name == ".." ? FolderOf(place.path) : Joined(place.path, name);
      continue;
    }
    if (errno != ELOOP && errno != ENOTDIR) return Failed(walked, errno);
    if (InProc(place)) {
      child = UniqueFd(::openat(place.fd.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (!child.Valid() || ::fstat(child.Get(), &place.status) != 0) return Failed(walked, errno);
      place.fd = std::move(child);
      place.path = Joined(place.path, name);
      continue;
    }
    std::string target;
    if (!ReadFollowableLink(place, name, target, walked)) return false;
    if (++hops > kMostLinks) return Failed(walked, ELOOP);
    if (target.starts_with('/') && !Start(true, place)) return Failed(walked, errno);
    std::deque<std::string> spliced = Components(target);
    spliced.insert(spliced.end(), parts.begin(), parts.end());
    parts = std::move(spliced);
  }
  return true;
}

// The folder part of a path without any link, in one call; nullopt where
// the kernel cannot, or the path has a link somewhere (the walk takes over).
std::optional<Place> OpenWithoutLinks(const std::string& folder) {
  open_how how{};
  how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  long fd = -1;
  do {
    fd = ::syscall(SYS_openat2, AT_FDCWD, folder.c_str(), &how, sizeof how);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  Place place;
  place.fd = UniqueFd(static_cast<int>(fd));
  place.path = folder;
  if (::fstat(place.fd.Get(), &place.status) != 0) return std::nullopt;
  return place;
}

}  // namespace

WalkedPath WalkPath(const std::string& path, LastName last) {
  WalkedPath walked;
  if (path.empty()) {
    walked.error = ENOENT;
    return walked;
  }
  std::deque<std::string> parts = Components(path);
  // A path that names a folder ("/", "a/", "a/.."): the folder itself.
  std::string name = ".";
  if (!parts.empty() && !path.ends_with('/') && parts.back() != "." && parts.back() != "..") {
    name = std::move(parts.back());
    parts.pop_back();
  }
  int hops = 0;
  Place place;
  if (std::optional<Place> direct = name != "." ? OpenWithoutLinks(FolderOf(path)) : std::nullopt) {
    place = std::move(*direct);
    place.path = FolderOf(path);
  } else {
    if (!Start(path.starts_with('/'), place)) {
      walked.error = errno;
      return walked;
    }
    if (!WalkFolders(std::move(parts), place, hops, walked)) return walked;
  }
  for (bool first = true;; first = false) {
    struct stat entry {};
    if (::fstatat(place.fd.Get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) walked.error = errno;
      break;  // nothing there yet, or a folder on the way is missing (the open says)
    }
    walked.nameTaken = walked.nameTaken || first;
    if (!S_ISLNK(entry.st_mode) || last == LastName::kKeep) {
      walked.entry = entry;
      break;
    }
    if (InProc(place)) {
      walked.opened = UniqueFd(::openat(place.fd.Get(), name.c_str(), O_PATH | O_CLOEXEC));
      if (!walked.opened.Valid() || ::fstat(walked.opened.Get(), &entry) != 0) {
        walked.error = errno;
        return walked;
      }
      walked.entry = entry;
      break;
    }
    std::string target;
    if (!ReadFollowableLink(place, name, target, walked)) return walked;
    if (++hops > kMostLinks) {
      walked.error = ELOOP;
      return walked;
    }
    std::deque<std::string> targetParts = Components(target);
    if (target.starts_with('/') && !Start(true, place)) {
      walked.error = errno;
      return walked;
    }
    name = ".";
    if (!targetParts.empty() && !target.ends_with('/') && targetParts.back() != "." && targetParts.back() != "..") {
      name = std::move(targetParts.back());
      targetParts.pop_back();
    }
    if (!WalkFolders(std::move(targetParts), place, hops, walked)) return walked;
  }
  if (walked.error != 0) return walked;
  walked.name = name;
  walked.path = name == "." ? place.path : Joined(place.path, name);
  walked.folderStatus = place.status;
  walked.folder = std::move(place.fd);
  return walked;
}

UniqueFd OpenWalked(const WalkedPath& walked, int flags) noexcept {
  if (walked.error != 0) {
    errno = walked.error;
    return UniqueFd();
  }
  if (!walked.opened.Valid()) return OpenAtWithoutFollowing(walked.folder.Get(), walked.name.c_str(), flags);
  // The open file behind one of /proc's links, opened anew through its
  // descriptor (as the link itself would be).
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", walked.opened.Get());
  return OpenFile(self, flags);
}

UniqueFd OpenWalked(const std::string& path, int flags) noexcept {
  try {
    return OpenWalked(WalkPath(path, LastName::kFollow), flags);
  } catch (...) {
    errno = ENOMEM;
    return UniqueFd();
  }
}

}  // namespace cipherdesk::kernel
