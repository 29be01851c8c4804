#include "platform/toolkit/system_path.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/kernel/codepage950.h"
#include "platform/kernel/user_folders.h"

namespace cipherdesk::toolkit {
namespace {

// mkdir -p, each missing folder private to the user.
bool MakeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

std::optional<std::string> DriveCFolder() {
  const std::optional<std::string> dataHome = kernel::DataHome();
  if (!dataHome) return std::nullopt;
  const std::string folder = *dataHome + "/cipherdesk/drive_c";
  if (!MakeFolders(folder)) return std::nullopt;
  return folder;
}

bool NamesDriveC(const std::string& path) {
  return path.size() >= 3 && (path[0] == 'c' || path[0] == 'C') && path[1] == ':' && path[2] == '\\';
}

}  // namespace

std::optional<std::string> SystemPath(const ByteString& path) {
  // Decoded first: in UTF-8 a backslash byte is always a backslash, while in
  // code page 950 it may be the second half of a character.
  std::optional<std::string> name = cp950::ToUtf8Exactly(path);
  if (!name) return std::nullopt;
  if (NamesDriveC(*name)) {
    const std::optional<std::string> driveC = DriveCFolder();
    if (!driveC) return std::nullopt;
    name = *driveC + "/" + name->substr(3);
  }
  std::replace(name->begin(), name->end(), '\\', '/');
  return name;
}

}  // namespace cipherdesk::toolkit
