#include "platform/toolkit/system_path.h"

#include <cerrno>
#include <vector>

#include "platform/kernel/codepage950.h"
#include "platform/kernel/data_home_check.h"
#include "platform/kernel/file_name_code_page.h"
#include "platform/kernel/user_folders.h"

namespace cipherdesk::toolkit {
namespace {

std::optional<std::string> Failure(int reason, int* error) {
  if (error != nullptr) *error = reason;
  return std::nullopt;
}

// Drive C's folder, checked like the key store: the data home and the
// folders above it may be changed by nobody else, and cipherdesk/ and
// drive_c/ are the user's alone and no symbolic links.
std::optional<std::string> DriveCFolder(int* error) {
  const std::optional<std::string> dataHome = kernel::DataHome();
  if (!dataHome) return Failure(ENOENT, error);
  const kernel::CheckedFolder home = kernel::OpenCheckedDataHome(*dataHome, true);
  if (!home.folder.Valid()) return Failure(home.error, error);
  const kernel::CheckedFolder app = kernel::OpenPrivateFolderAt(home.folder.Get(), *dataHome, "cipherdesk", true);
  if (!app.folder.Valid()) return Failure(app.error, error);
  const std::string appPath = *dataHome + "/cipherdesk";
  const kernel::CheckedFolder driveC = kernel::OpenPrivateFolderAt(app.folder.Get(), appPath, "drive_c", true);
  if (!driveC.folder.Valid()) return Failure(driveC.error, error);
  return appPath + "/drive_c";
}

bool NamesDriveC(const std::string& path) {
  return path.size() >= 3 && (path[0] == 'c' || path[0] == 'C') && path[1] == ':' && path[2] == '\\';
}

// The part of a drive C name after "c:\" as a path below drive_c/, or
// nothing when a component would lead elsewhere.
std::optional<std::string> InsideDriveC(const std::string& rest) {
  std::string inside;
  std::size_t start = 0;
  for (;;) {
    const std::size_t separator = rest.find('\\', start);
    const std::string part = rest.substr(start, separator == std::string::npos ? std::string::npos : separator - start);
    if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos) return std::nullopt;
    inside += inside.empty() ? part : "/" + part;
    if (separator == std::string::npos) return inside;
    start = separator + 1;
  }
}

}  // namespace

std::optional<std::string> SystemPath(const ByteString& path, int* error) {
  if (kernel::CurrentFileNameCodePage() == kernel::FileNameCodePage::kUtf8) return path;
  // Decoded first: in UTF-8 a backslash byte is always a backslash, while in
  // code page 950 it may be the second half of a character.
  std::optional<std::string> name = cp950::ToUtf8Exactly(path);
  if (!name) return Failure(EILSEQ, error);
  if (!NamesDriveC(*name)) return name;
  const std::optional<std::string> inside = InsideDriveC(name->substr(3));
  if (!inside) return Failure(EPERM, error);
  const std::optional<std::string> driveC = DriveCFolder(error);
  if (!driveC) return std::nullopt;
  return *driveC + "/" + *inside;
}

}  // namespace cipherdesk::toolkit
