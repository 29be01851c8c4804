#pragma once
// Writes a new private file that appears whole or not at all and never takes
// the place of one already there, through the kernel's atomic writer
// (platform/kernel/atomic_file.h): the content (0600) is written and synced
// in a file without a name, or a temporary one where the file system has
// none, and only then given its name, which fails if the name is taken (a
// link included); then the folder is synced. Used for the key store's pair
// files and for key backups.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/keys/pair_write_hook_seam.h"

namespace cipherdesk::cryptoapi {

// Temporary files of writers of old versions started with this; the key
// store still clears them away, with today's (kernel::IsTemporaryName).
inline constexpr std::string_view kOldTemporaryPrefix = ".tmp-";

// Writes `content` as `name` in the open folder `folder`; `path` names it
// in messages. 0 on success, else the errno of the step that failed
// (EEXIST: `name` is taken). Nothing is left behind on any way out but a
// kill. `reach`, when given, is told of each stage. A file that is in place
// while only its folder's sync failed counts as written: its entry may not
// survive a crash, which is noted for a warning (platform/kernel/
// unsynced_notes.h).
[[nodiscard]] int WriteNewFile(int folder, const std::string& name, const std::string& path,
                               std::span<const std::uint8_t> content, PairWriteHook reach = nullptr);

// The same for a path: its folder is opened first.
[[nodiscard]] int WriteNewFile(const std::string& path, std::span<const std::uint8_t> content);

}  // namespace cipherdesk::cryptoapi
