#pragma once
// Where a destination's path leads. A symbolic link is followed only as the
// kernel's protected_symlinks rule would follow it, whatever the machine's
// setting: not in a sticky folder that everyone may write (/tmp), unless the
// link is the user's own or the folder owner's. Another user's link there
// could lead the output into any file the user may write. The file at the
// end is held to the same rule (as protected_regular would): replacing
// another user's file in such a folder would give them what was written.

#include <string>

namespace cipherdesk::kernel {

struct FollowedDestination {
  // The path of what the destination leads to: no link, or nothing yet.
  std::string path;
  // 0, or the errno of the lookup that failed (ELOOP for too many links).
  int error = 0;
  // A link or file that the rule refuses; error is EACCES.
  bool refused = false;
};

[[nodiscard]] FollowedDestination FollowDestination(const std::string& path);

// The folder part of a path ("." when it has none) and its last name.
[[nodiscard]] std::string FolderOf(const std::string& path);
[[nodiscard]] std::string NameOf(const std::string& path);

}  // namespace cipherdesk::kernel
