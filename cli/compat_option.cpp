#include "cli/compat_option.h"

#include "cli/console.h"
#include "platform/cryptoapi/unnamed_provider.h"

namespace cipherdesk::cli {

int ApplyCompat(const CompatChoice& compat, bool encrypting, bool passwordGiven, bool quiet) {
  using cryptoapi::UnnamedProvider;
  if (!compat.value) {
    cryptoapi::SetUnnamedProvider(UnnamedProvider::kOwn);
    return 0;
  }
  UnnamedProvider provider = UnnamedProvider::kOwn;
  if (*compat.value == "windows") {
    provider = UnnamedProvider::kPlatformDefault;
  } else if (*compat.value == "windows-base") {
    provider = UnnamedProvider::kPlatformBase;
  } else {
    Tell(Say::kCompatUnknown, {*compat.value});
    return kExitUsage;
  }
  // Data we wrap for our own key container is read back by us alone: the
  // platform's rules would only weaken it.
  if (encrypting && !passwordGiven) {
    Tell(Say::kCompatNeedsPassword);
    return kExitUsage;
  }
  cryptoapi::SetUnnamedProvider(provider);
  if (encrypting && !quiet) Tell(Say::kCompatWarning);
  return 0;
}

}  // namespace cipherdesk::cli
