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
    kNone,
    kNotADigit,  // `bad` is the first character that is none, at `position`
    kOddDigits,  // `count` digits: the last byte is cut
    kTooLong,    // more than `count` digits
  };
  Kind kind = Kind::kNone;
  std::string bad;           // the character as it was typed (UTF-8)
  std::size_t position = 0;  // counted in characters from 1
  std::size_t count = 0;
};

// Takes hex text in pieces as it is read, keeping only the digits (in
// capitals), so that white space costs no memory; stops at the first
// problem.
class HexTextReader {
 public:
  // At most `longest` digits are taken.
  explicit HexTextReader(std::size_t longest) : longest_(longest) {}

  // False once there is a problem: nothing more need be read.
  bool Feed(std::string_view piece);
  // The problem, if any, once everything is read (an odd count included).
  [[nodiscard]] const HexProblem& Finish();

  [[nodiscard]] std::string& Digits() { return digits_; }

 private:
  std::size_t longest_;
  std::string digits_;
  HexProblem problem_;
  std::size_t position_ = 0;
  std::size_t pendingBytes_ = 0;  // of a bad character cut between pieces
};

// `hex` broken into lines of `width` characters (0: one line), each line
// ending with a line feed.
[[nodiscard]] std::string WrapHexText(std::string_view hex, std::size_t width);

}  // namespace cipherdesk::cli
