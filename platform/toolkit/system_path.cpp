#include "platform/toolkit/system_path.h"

#include <algorithm>

#include "platform/kernel/codepage950.h"
#include "platform/kernel/user_folders.h"

namespace cipherdesk::toolkit {
namespace {

std::optional<std::string> DriveCFolder() {
  const std::optional<std::string> dataHome = kernel::DataHome();
  if (!dataHome) return std::nullopt;
  const std::string folder = *dataHome + "/cipherdesk/drive_c";
  if (!kernel::MakePrivateFolders(folder)) return std::nullopt;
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
