#pragma once
// Telling the two forms of encrypted data apart by their first bytes. The
// format records no form, so this is a judgement: key-header data begins
// with a blob length in the range real key-exchange keys give and the
// SIMPLEBLOB header of an RC4 key wrapped under RSA key exchange; password
// data is RC4 output from its first byte, which begins that way with a
// probability below 2^-100.

#include <cstddef>
#include <cstdint>
#include <span>

namespace cipherdesk::key_header {

// How many leading bytes the judgement needs: the 4-byte length and the
// blob's 12-byte header.
inline constexpr std::size_t kSniffedBytes = 16;

// The most a key header takes: its length field and the blob of the largest
// key (4 + 12 + 2048 bytes).
inline constexpr std::size_t kHeaderRoom = 4 + 12 + 16384 / 8;

// True when `start` (the data's first bytes, fewer if the data is shorter)
// begins with a plausible key header.
[[nodiscard]] bool LooksLikeKeyHeader(std::span<const std::uint8_t> start);

// The key blob's length N that a plausible key header gives; 0 otherwise.
[[nodiscard]] std::uint32_t KeyBlobLength(std::span<const std::uint8_t> start);

}  // namespace cipherdesk::key_header
