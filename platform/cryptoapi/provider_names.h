#pragma once
// Which provider a context names, and so which rules its RC4 keys follow:
// the one place that decides. No name, or MS_DEF_PROV_A as the key container
// setup names it, is ours. Two names of our own answer as the platform's own
// providers do, to read and write the platform's password data exactly: its
// default provider (the Strong and Enhanced providers) and its Base one.

#include <cstddef>
#include <optional>

#include "platform/cryptoapi/key_rules.h"

namespace cipherdesk::cryptoapi {

inline constexpr const char* kPlatformDefaultProvider = "cipherdesk: as the platform's default provider";
inline constexpr const char* kPlatformBaseProvider = "cipherdesk: as the platform's Base provider";

// The rules of the provider that `name` (null: none) names; nullopt when no
// provider answers to it.
[[nodiscard]] std::optional<Rc4KeyRules> Rc4RulesOfProvider(const char* name);

// The rules of a session key of `keyBytes` that the platform's providers
// wrapped: the Base provider's 40-bit keys or the default one's 128-bit
// keys; nullopt for a length neither makes.
[[nodiscard]] std::optional<Rc4KeyRules> PlatformRulesOfKey(std::size_t keyBytes);

}  // namespace cipherdesk::cryptoapi
