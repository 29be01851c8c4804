#pragma once
// The first bytes of a source, read to tell the forms of data apart.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/toolkit/byte_string.h"

namespace cipherdesk::cli {

// The first bytes of the open file `fd`, for telling the forms apart, read
// without moving its offset; nullopt when it cannot be read (the procedure
// then says why, as it always has).
[[nodiscard]] std::optional<std::vector<std::uint8_t>> FirstBytes(int fd);
// The first bytes of a hex text, when it starts as a valid one.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> FirstBytesOfHex(const ByteString& hexText);

// The SIMPLEBLOB of the key header of the open file `fd`, whole, read
// without moving its offset; nullopt when the file does not begin with a
// plausible one or cannot be read.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> KeyBlobOf(int fd);

}  // namespace cipherdesk::cli
