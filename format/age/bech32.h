#pragma once
// Bech32 (BIP 173), the text form of age's keys: "age1..." for a recipient,
// "AGE-SECRET-KEY-1..." for an identity. Keys are longer than BIP 173's 90
// characters allow for addresses, so no length limit is kept.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cipherdesk::age {

struct Bech32Data {
  std::string humanPart;  // in lower case
  std::vector<std::uint8_t> bytes;
};

// `humanPart` in lower case; `upperCase` writes the whole string in capitals.
[[nodiscard]] std::string EncodeBech32(std::string_view humanPart, std::span<const std::uint8_t> bytes, bool upperCase);

// nullopt for mixed case, a character outside the alphabet, no separator, a
// checksum that fails, or data bits that do not make whole bytes.
[[nodiscard]] std::optional<Bech32Data> DecodeBech32(std::string_view text);

}  // namespace cipherdesk::age
