#include "platform/kernel/destination_links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace cipherdesk::kernel {
namespace {

// Symbolic links followed before the chain counts as a loop, as the kernel
// does.
constexpr int kMostLinks = 40;

// Whether `entry`, found in the folder `folder`, may be used by this
// process: the kernel's rule for links in sticky, world-writable folders.
bool MayUse(const struct stat& entry, const std::string& folder) {
  struct stat holder {};
  if (::stat(folder.c_str(), &holder) != 0) return true;  // the open that follows says why
  const bool shared = (holder.st_mode & S_ISVTX) != 0 && (holder.st_mode & S_IWOTH) != 0;
  return !shared || entry.st_uid == ::geteuid() || entry.st_uid == holder.st_uid;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

FollowedDestination FollowDestination(const std::string& path) {
  FollowedDestination followed{path};
  for (int hops = 0; hops <= kMostLinks; ++hops) {
    struct stat entry {};
    if (::lstat(followed.path.c_str(), &entry) != 0) {
      // Nothing there yet (or a folder on the way is missing, which the
      // open then reports).
      return followed;
    }
    if (!MayUse(entry, FolderOf(followed.path))) {
      followed.error = EACCES;
      followed.refused = true;
      return followed;
    }
    if (!S_ISLNK(entry.st_mode)) return followed;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(followed.path.c_str(), target.data(), target.size());
    if (length < 0) {
      followed.error = errno;
      return followed;
    }
    target.resize(static_cast<std::size_t>(length));
    followed.path = target.starts_with('/') ? target : FolderOf(followed.path) + "/" + target;
  }
  followed.error = ELOOP;
  return followed;
}

}  // namespace cipherdesk::kernel
