#include "tests/support/tree_snapshot.h"

#include <sys/stat.h>

#include "tests/support/temp_home.h"

namespace cipherdesk::testing {

namespace fs = std::filesystem;

std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    struct stat status {};
    ::lstat(it->path().c_str(), &status);
    std::string description = std::to_string(status.st_mode) + " " + std::to_string(status.st_uid);
    if (it->is_symlink()) {
      description += " -> " + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      // Two appends, not `" " + ReadFile(...)`: GCC 12 at -O3 reports a false
      // -Wrestrict overlap inside that operator+ (GCC bug 105329).
      description += ' ';
      description += ReadFile(it->path());
    }
    entries[it->path().string()] = description;
  }
  return entries;
}

}  // namespace cipherdesk::testing
