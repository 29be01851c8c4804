#pragma once
// Code page 950 at the edge: the system's byte strings are code page 950; the
// terminal and the window speak Unicode (UTF-8 here).

#include <optional>
#include <string>
#include <string_view>

namespace cipherdesk::cp950 {

// A lead byte: the first of a double-byte character. The byte after it,
// whatever its value (0x5C, "\", among them), is the second half of the same
// character, so a text can be cut or searched only where a walk from its
// start finds the characters.
[[nodiscard]] constexpr bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// Code page 950 is ICU's table of it as Windows 2000 mapped it. A program
// without ICU's converter data cannot show or store anything right: these
// functions then stop it with a message (std::abort).

// Code page 950 bytes to UTF-8. Bytes that the code page does not map become
// U+FFFD, so what is shown never hides that something was there: an
// unassigned pair gives one U+FFFD; a lead byte that nothing valid follows
// gives one, and the byte after it is read on its own.
[[nodiscard]] std::string ToUtf8(const std::string& bytes);

// Code page 950 bytes to UTF-8 where every byte decodes, or nothing: for
// names handed to the operating system, which must not be altered on the way.
[[nodiscard]] std::optional<std::string> ToUtf8Exactly(const std::string& bytes);

// UTF-8 to code page 950 bytes, or nothing when a character has no code page
// 950 form (or the input is not valid UTF-8). Only mappings that decode back
// to the same character are used: no best-fit look-alikes, and no character
// is dropped, invisible ones included. `badCharacter`, when given, receives
// the first refused character as UTF-8; it is left empty on success and
// for input that is not valid UTF-8.
[[nodiscard]] std::optional<std::string> FromUtf8(std::string_view utf8, std::string* badCharacter = nullptr);

// For the system's own fixed texts, written in the source as UTF-8: converts
// once and aborts the program on a text that cannot be held, a programming
// error that the tests catch.
[[nodiscard]] std::string Fixed(std::string_view utf8);

}  // namespace cipherdesk::cp950
