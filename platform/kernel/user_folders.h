#pragma once
// The effective user's name and data folder, as the program's persistent
// state finds them, and the making of folders in it. The environment is read
// anew on every call; the password database once a run.

#include <optional>
#include <string>

namespace cipherdesk::kernel {

// $XDG_DATA_HOME; else $HOME/.local/share; else the password database's home
// folder + /.local/share. Relative or empty values are passed over; nullopt
// when no rule gives an absolute path.
[[nodiscard]] std::optional<std::string> DataHome();

// $HOME; else the password database's home folder. Relative or empty values
// are passed over; nullopt when neither gives an absolute path.
[[nodiscard]] std::optional<std::string> UserHome();

// The effective user's login name, or nullopt when the password database has
// no entry for it or cannot be read (the C library tells the two apart in no
// way). Once found it is kept for the rest of the process.
[[nodiscard]] std::optional<std::string> LoginName();

// mkdir -p, every folder it makes private to the user (0700). False when a
// folder on the way is missing and cannot be made.
[[nodiscard]] bool MakePrivateFolders(const std::string& path);

}  // namespace cipherdesk::kernel
