#pragma once
// Code page 950 at the edge: the system's byte strings are code page 950; the
// terminal and the window speak Unicode (UTF-8 here).

#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/byte_string.h"

namespace cipherdesk::cp950 {

// Code page 950 bytes to UTF-8. Bytes that the code page does not map become
// U+FFFD, so what is shown never hides that something was there.
[[nodiscard]] std::string ToUtf8(const ByteString& bytes);

// UTF-8 to code page 950 bytes, or nothing when a character has no code page
// 950 form (or the input is not valid UTF-8). `badCharacter`, when given,
// receives the first such character as UTF-8.
[[nodiscard]] std::optional<ByteString> FromUtf8(std::string_view utf8,
                                                 std::string* badCharacter = nullptr);

// For the system's own fixed texts, written in the source as UTF-8: converts
// once and aborts the program on a text that cannot be held, a programming
// error that the tests catch.
[[nodiscard]] ByteString Fixed(std::string_view utf8);

}  // namespace cipherdesk::cp950
