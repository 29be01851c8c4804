#pragma once
// Writes a new private file that appears whole or not at all and never takes
// the place of one already there: a temporary file (0600) beside it, written
// and synced, then linked to its name (link() fails where rename() would
// replace), and the folder synced. Used for the key store's pair files and
// for key backups.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/cryptoapi/key_store_hooks.h"

namespace cipherdesk::cryptoapi {

// Temporary files start with this, so that a writer that died can be told
// from the files it meant to make.
inline constexpr std::string_view kTemporaryPrefix = ".tmp-";

// Writes `content` as `name` in the open folder `folder`. 0 on success, else
// the errno of the step that failed (EEXIST: `name` is taken). The temporary
// file is gone on every way out. `reach`, when given, is told of each stage.
[[nodiscard]] int WriteNewFile(int folder, const std::string& name, std::span<const std::uint8_t> content,
                               PairWriteHook reach = nullptr);

// The same for a path: its folder is opened first.
[[nodiscard]] int WriteNewFile(const std::string& path, std::span<const std::uint8_t> content);

}  // namespace cipherdesk::cryptoapi
