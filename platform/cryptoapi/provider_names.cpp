#include "platform/cryptoapi/provider_names.h"

#include <cstring>

#include "platform/cryptoapi/cryptoapi.h"

namespace cipherdesk::cryptoapi {

std::optional<Rc4KeyRules> Rc4RulesOfProvider(const char* name) {
  if (name == nullptr || std::strcmp(name, MS_DEF_PROV_A) == 0) return kOwnRc4Rules;
  if (std::strcmp(name, kPlatformDefaultProvider) == 0) return kPlatformDefaultRc4Rules;
  if (std::strcmp(name, kPlatformBaseProvider) == 0) return kPlatformBaseRc4Rules;
  return std::nullopt;
}

std::optional<Rc4KeyRules> PlatformRulesOfKey(std::size_t keyBytes) {
  if (keyBytes == kPlatformBaseRc4Rules.keyBytes) return kPlatformBaseRc4Rules;
  if (keyBytes == kPlatformDefaultRc4Rules.keyBytes) return kPlatformDefaultRc4Rules;
  return std::nullopt;
}

}  // namespace cipherdesk::cryptoapi
