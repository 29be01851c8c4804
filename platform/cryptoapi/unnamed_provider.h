#pragma once
// Which provider answers a context that names none. Ours does, unless a run
// chooses, before it acquires any context, one that answers as the
// platform's own default or Base provider does: to read and write password
// data exactly as the platform does. A context that names our provider
// (MS_DEF_PROV_A, as the key container setup does) is always ours.

#include "platform/cryptoapi/key_rules.h"

namespace cipherdesk::cryptoapi {

enum class UnnamedProvider {
  kOwn,              // kOwnRc4Rules
  kPlatformDefault,  // kPlatformDefaultRc4Rules
  kPlatformBase,     // kPlatformBaseRc4Rules
};

void SetUnnamedProvider(UnnamedProvider provider);
[[nodiscard]] UnnamedProvider CurrentUnnamedProvider();

[[nodiscard]] Rc4KeyRules Rc4RulesOf(UnnamedProvider provider);

}  // namespace cipherdesk::cryptoapi
