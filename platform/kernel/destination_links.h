#pragma once
// The rule for links and files met in folders that others may write, which
// the kernel's protected_symlinks and protected_regular would give only in
// sticky folders open to everyone, and only where the machine turns them on:
// here it holds whatever the setting, in every folder that someone other
// than the user and root may write (owned by another user, or writable by a
// group or by everyone). There a symbolic link is followed only when it is
// the user's own or root's: anyone else's could lead a run into any file the
// user may read or write, and swap its target between a check and the use.
// In a sticky folder open to everyone (/tmp) a file of another user (other
// than the folder's owner) is not replaced either: the new file would take
// its owner, and give them what was written.

#include <sys/stat.h>

#include <string>

namespace cipherdesk::kernel {

// Someone other than the effective user and root may write in the folder.
[[nodiscard]] bool WritableByOthers(const struct stat& folder) noexcept;

// Whether the link `link`, found in `folder`, may be followed.
[[nodiscard]] bool MayFollowLink(const struct stat& folder, const struct stat& link) noexcept;

// Whether the existing file `file`, found in `folder`, may be replaced.
[[nodiscard]] bool MayReplaceFile(const struct stat& folder, const struct stat& file) noexcept;

// The folder part of a path ("." when it has none) and its last name.
[[nodiscard]] std::string FolderOf(const std::string& path);
[[nodiscard]] std::string NameOf(const std::string& path);

}  // namespace cipherdesk::kernel
