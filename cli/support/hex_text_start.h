#pragma once
// The first bytes of a hex text, read to tell the forms of data apart (a
// file's are format/key_header/first_bytes.h).

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/toolkit/byte_string.h"

namespace cipherdesk::cli {

// The first bytes of a hex text, when it starts as a valid one.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> FirstBytesOfHex(const ByteString& hexText);

}  // namespace cipherdesk::cli
