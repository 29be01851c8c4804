#pragma once
// How much the text commands take on standard input. They hold the whole
// text in memory, several times over; beyond this a text is a file and
// belongs to the file commands. Every message and help text that names a
// limit takes it from here.

#include <cstddef>

namespace cipherdesk::cli {

inline constexpr std::size_t kTextLimitMiB = 16;
inline constexpr std::size_t kTextLimitBytes = kTextLimitMiB << 20;

// Room for the key header in front of the ciphertext: far more than the blob
// of any key-exchange key (a 16384-bit key gives 2060 bytes).
inline constexpr std::size_t kKeyHeaderRoom = 4 + 16384;

// The most hex digits decrypt-text takes: all that encrypt-text writes for
// its longest text, key header included. White space among them is not
// counted.
inline constexpr std::size_t kHexTextLimitDigits = 2 * (kTextLimitBytes + kKeyHeaderRoom);

}  // namespace cipherdesk::cli
