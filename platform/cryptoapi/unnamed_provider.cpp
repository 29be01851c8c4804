#include "platform/cryptoapi/unnamed_provider.h"

#include <atomic>

namespace cipherdesk::cryptoapi {
namespace {

std::atomic<UnnamedProvider> unnamed{UnnamedProvider::kOwn};

}  // namespace

void SetUnnamedProvider(UnnamedProvider provider) { unnamed.store(provider); }

UnnamedProvider CurrentUnnamedProvider() { return unnamed.load(); }

Rc4KeyRules Rc4RulesOf(UnnamedProvider provider) {
  switch (provider) {
    case UnnamedProvider::kOwn:
      return kOwnRc4Rules;
    case UnnamedProvider::kPlatformDefault:
      return kPlatformDefaultRc4Rules;
    case UnnamedProvider::kPlatformBase:
      return kPlatformBaseRc4Rules;
  }
  return kOwnRc4Rules;
}

}  // namespace cipherdesk::cryptoapi
