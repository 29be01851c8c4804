#pragma once
// A path in single quotes: how the program's messages name a path, and safe
// for a shell command line as long as the path holds no quote of its own
// (paths in tests come from mkdtemp and the tests' own names).

#include <filesystem>
#include <string>

namespace cipherdesk::testing {

// Appended piece by piece, not `"'" + path.string() + "'"`: GCC 12 at -O3
// reports a false -Wrestrict overlap inside that operator+ (GCC bug 105329).
[[nodiscard]] inline std::string Quoted(const std::filesystem::path& path) {
  std::string quoted = "'";
  quoted += path.string();
  quoted += '\'';
  return quoted;
}

}  // namespace cipherdesk::testing
