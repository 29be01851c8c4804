#pragma once
// Reading a file's first bytes, for telling the forms apart and for reading
// its key header, without moving the offset the run reads the file from.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace cipherdesk::key_header {

// Up to `count` bytes from the start of the open file `fd` (fewer when it is
// shorter); nullopt, with errno saying why, when it cannot be read.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> ReadStart(int fd, std::size_t count);

// The first bytes of the open file `fd` that the judgement of its form
// needs; nullopt when it is no regular file or cannot be read (the procedure
// then says why, as it always has).
[[nodiscard]] std::optional<std::vector<std::uint8_t>> FirstBytes(int fd);

// The SIMPLEBLOB of the key header of the open file `fd`, whole; nullopt
// when the file does not begin with a plausible one or cannot be read.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> KeyBlobOf(int fd);

}  // namespace cipherdesk::key_header
