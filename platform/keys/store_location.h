#pragma once
// Where the key store lives and what a container may be called.
//
// The store is $XDG_DATA_HOME/cipherdesk/keys, with $HOME/.local/share when
// XDG_DATA_HOME is unset, empty or relative, and the password database's home
// folder when HOME is unset, empty or relative too. The environment is read
// anew on every call, so each context follows the environment of its moment.

#include <optional>
#include <string>
#include <string_view>

namespace cipherdesk::cryptoapi {

// The data home folder (not yet the store inside it); nullopt if no rule
// gives an absolute path.
[[nodiscard]] std::optional<std::string> ResolveDataHome();

// A container name becomes a folder name, so it must be exactly one harmless
// path component: 1..255 bytes, no '/' or NUL, not starting with '.' (which
// also rules out "." and "..").
[[nodiscard]] bool IsSafeContainerName(std::string_view name);

// The user's default container: the login name of the effective user;
// nothing when the user database has no entry for the user or cannot be
// read. There is no stand-in name: a container made or used under another
// name would hold keys the user's own container lacks.
[[nodiscard]] std::optional<std::string> DefaultContainerName();

}  // namespace cipherdesk::cryptoapi
