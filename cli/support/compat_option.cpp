#include "cli/support/compat_option.h"

#include "cli/support/console.h"

namespace cipherdesk::cli {

int CheckCompat(const CompatChoice& compat, bool encrypting, bool passwordGiven, bool quiet) {
  if (!compat.value) return 0;
  if (*compat.value != "windows" && *compat.value != "windows-base") {
    PrintMessage(CatalogId::kCompatUnknown, {*compat.value});
    return kExitUsage;
  }
  // Data we wrap for our own key container is read back by us alone: the
  // platform's rules would only weaken it.
  if (encrypting && !passwordGiven) {
    PrintMessage(CatalogId::kCompatNeedsPassword);
    return kExitUsage;
  }
  if (encrypting && !quiet) PrintMessage(CatalogId::kCompatWarning);
  return 0;
}

}  // namespace cipherdesk::cli
