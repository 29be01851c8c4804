#pragma once
// How much the text commands take on standard input. They hold the whole
// text in memory, several times over; beyond this a text is a file and
// belongs to the file commands. Every message and help text that names the
// limit takes it from here.

#include <cstddef>

namespace cipherdesk::cli {

inline constexpr std::size_t kTextLimitMiB = 16;
inline constexpr std::size_t kTextLimitBytes = kTextLimitMiB << 20;

}  // namespace cipherdesk::cli
