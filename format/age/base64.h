#pragma once
// The base64 of RFC 4648 section 4 in the two forms age uses: unpadded in
// the header, padded in the armor. Both decoders take only the canonical
// encoding (the unused bits of the last character zero), so that one file
// has one encoding and its MAC covers exactly what was read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cipherdesk::age {

[[nodiscard]] std::string EncodeBase64Unpadded(std::span<const std::uint8_t> data);
[[nodiscard]] std::string EncodeBase64Padded(std::span<const std::uint8_t> data);

// nullopt for a character outside the alphabet, any '=', a length that
// leaves one character alone, or a non-canonical last character.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> DecodeBase64Unpadded(std::string_view text);

// Into `out` (room for text.size() / 4 * 3 bytes); the bytes written, or
// nullopt for a length not a multiple of four, a character outside the
// alphabet, padding anywhere but in the last two places, or a non-canonical
// last group.
[[nodiscard]] std::optional<std::size_t> DecodeBase64Padded(std::string_view text, std::uint8_t* out);

}  // namespace cipherdesk::age
