/*
 * Checks the store's folders from the top down and words the first fault found in each: link, then
 * owner, then mode.
 */
#include "cli/store_diagnosis.h"

#include <sys/stat.h>

#include <cstdio>

#include "cli/catalog.h"
#include "platform/kernel/file_checks.h"

namespace cipherdesk::cli {

std::optional<std::string> DiagnoseKeyStore(const std::string& dataHome, const std::string& container,
                                            Language language) {
  const std::string store = dataHome + "/cipherdesk";
  for (const std::string& folder : {store, store + "/keys", store + "/keys/" + container}) {
    struct stat status {};
    // lstat describes a link itself, not its target. Any failure ends the walk, not just a missing
    // folder, and counts as no fault found.
    if (::lstat(folder.c_str(), &status) != 0) return std::nullopt;  // missing: made on first use
    if (S_ISLNK(status.st_mode)) return Text(Say::kStoreIsLink, language, {folder});
    if (!kernel::OwnedByUser(status)) return Text(Say::kStoreNotYours, language, {folder});
    if (kernel::OpenToOthers(status)) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
      return Text(Say::kStoreOpenToOthers, language, {folder, mode});
    }
  }
  return std::nullopt;
}

}  // namespace cipherdesk::cli
