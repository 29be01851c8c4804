#pragma once
// A path walked from a folder opened once, one name at a time, so that no
// name swapped between a check and the use can lead elsewhere: each folder
// is opened from the one before it, never by its path again, and each
// symbolic link met is looked at (its owner, in the folder it lies in) and
// followed only under the rule of destination_links.h. Where the kernel has
// openat2(2), a path without any link takes one call with
// RESOLVE_NO_SYMLINKS; a path with links is walked name by name.
//
// The walk ends at the folder that holds the last name, held open for the
// caller, who opens, makes or replaces the name relative to it (with
// O_NOFOLLOW, so that a link put there since is refused rather than
// followed).

#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/kernel/unique_fd.h"

namespace cipherdesk::kernel {

enum class LastName {
  kFollow,  // a link as the last name is followed (under the rule)
  kKeep,    // the last name is what the caller wants, link or not
};

struct WalkedPath {
  UniqueFd folder;  // O_RDONLY | O_DIRECTORY; valid when error is 0
  struct stat folderStatus {};
  std::string name;  // the last name in `folder`: not a link when followed; "." for a folder path
  std::string path;  // where the walk ended, as a path (folder and name)
  // What `name` is in `folder` (nothing: free); a link only for kKeep.
  std::optional<struct stat> entry;
  // Something had the path's own last name before any link was followed
  // (a link leading nowhere included).
  bool nameTaken = false;
  int error = 0;         // errno of the step that failed (ELOOP: too many links)
  bool refused = false;  // a link the rule does not follow; error is EACCES
  // When the last name was one of /proc's own links (/dev/stdin, /dev/fd/3,
  // /proc/self/fd/3), which lead to an open file rather than to a path: the
  // file itself (O_PATH), for reading; `name` is then that link's.
  UniqueFd opened;
};

[[nodiscard]] WalkedPath WalkPath(const std::string& path, LastName last);

// The file `path` leads to, opened for reading with `flags` (O_NOFOLLOW and
// O_CLOEXEC added) from the walked folder: a link the rule refuses gives
// EACCES. Invalid on failure (errno).
[[nodiscard]] UniqueFd OpenWalked(const std::string& path, int flags) noexcept;

// The same for a path already walked.
[[nodiscard]] UniqueFd OpenWalked(const WalkedPath& walked, int flags) noexcept;

}  // namespace cipherdesk::kernel
