#pragma once
// Hex text as people paste it: the command line takes the pairs with white
// space and line breaks anywhere among them (a text wrapped at any width, or
// pasted from a mail) and lower-case digits, and hands the procedures the
// system's own form, two capital digits a byte and nothing else. The window
// keeps the system's exact rule; this is the command line's alone.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cipherdesk::cli {

struct HexProblem {
  enum class Kind {
    kNotADigit,   // `bad` is the first character that is none, at `position`
    kOddDigits,   // `count` digits: the last byte is cut
  };
  Kind kind = Kind::kNotADigit;
  std::string bad;           // the character as it was typed (UTF-8)
  std::size_t position = 0;  // counted in characters from 1
  std::size_t count = 0;
};

// The system's form of `typed`, or the first problem found in it.
struct NormalisedHex {
  std::optional<std::string> hex;
  HexProblem problem;
};

[[nodiscard]] NormalisedHex NormaliseHexText(std::string_view typed);

// `hex` broken into lines of `width` characters (0: one line), each line
// ending with a line feed.
[[nodiscard]] std::string WrapHexText(std::string_view hex, std::size_t width);

}  // namespace cipherdesk::cli
