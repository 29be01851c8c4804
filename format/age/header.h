#pragma once
// The textual header of an age file:
//
//   age-encryption.org/v1
//   -> TYPE ARG...            one stanza or more: a line of arguments,
//   BASE64...                 then its body, 64 columns a line, ending
//   BASE64                    with a shorter line (empty if need be)
//   --- MAC                   the HMAC-SHA-256 of all that comes before " MAC"
//
// parsed strictly (one file, one reading) and written in that same form.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "format/age/failure.h"
#include "format/age/file_key.h"

namespace cipherdesk::age {

inline constexpr std::string_view kVersionLine = "age-encryption.org/v1";
// The longest header a reader takes, so that what it holds stays bounded:
// room for thousands of recipients.
inline constexpr std::size_t kMaxHeaderSize = std::size_t{1} << 20;

struct Stanza {
  std::vector<std::string> arguments;  // the first is the stanza's type
  std::vector<std::uint8_t> body;
  friend bool operator==(const Stanza&, const Stanza&) = default;
};

using HeaderMac = std::array<std::uint8_t, 32>;

struct ParsedHeader {
  std::vector<Stanza> stanzas;
  HeaderMac mac{};
  std::size_t macInputSize = 0;  // the bytes the MAC covers: up to and including "---"
  std::size_t size = 0;          // the whole header, its last newline included
};

// The header still goes on past the bytes given.
struct HeaderIncomplete {};

// Parses the header at the start of `data`, which may go on with the
// payload.
[[nodiscard]] std::variant<ParsedHeader, HeaderIncomplete, Failure> ParseHeader(std::string_view data);

// The header up to and including "---": what the MAC covers.
[[nodiscard]] std::string MarshalHeaderWithoutMac(std::span<const Stanza> stanzas);
// The MAC line that ends a header: " " and the MAC's base64, and a newline.
[[nodiscard]] std::string MarshalMacLine(const HeaderMac& mac);

// HMAC-SHA-256 under HKDF-SHA-256(file key, no salt, "header").
[[nodiscard]] bool ComputeHeaderMac(const FileKey& fileKey, std::string_view macInput, HeaderMac& mac) noexcept;

}  // namespace cipherdesk::age
