#pragma once
// Every entry below a folder with its mode, owner and content: compared
// before and after a run, it shows that a refused run wrote nothing.

#include <filesystem>
#include <map>
#include <string>

namespace cipherdesk::testing {

// Path -> "mode uid" and, for a link, " -> target", for a file, " " and its
// content. Nothing when `root` does not exist.
[[nodiscard]] std::map<std::string, std::string> Snapshot(const std::filesystem::path& root);

}  // namespace cipherdesk::testing
