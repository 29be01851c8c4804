#pragma once
// The user's default key container for the key commands.

#include <optional>

#include "platform/keys/key_backup.h"

namespace cipherdesk::cli {

// The user's default container, or nothing after saying why.
[[nodiscard]] std::optional<cryptoapi::ContainerLocation> DefaultContainerOrSay();

}  // namespace cipherdesk::cli
