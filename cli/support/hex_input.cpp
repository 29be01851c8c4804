/*
 * Gathers hex digits from text that arrives in pieces, and breaks finished hex into lines. The
 * caller feeds HexTextReader until Feed returns false or the input ends, then asks Finish for the
 * verdict. Digits, position and the first problem carry over from one call to the next.
 */
#include "cli/support/hex_input.h"

namespace cipherdesk::cli {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the UTF-8 character that starts with `lead` (1 for a stray
// byte), so that a bad character is shown whole.
std::size_t CharacterLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0 && lead < 0xF0) return 3;
  if (lead >= 0xC0 && lead < 0xE0) return 2;
  return 1;
}

}  // namespace

bool HexTextReader::Feed(std::string_view piece) {
  for (const char c : piece) {
    if (pendingBytes_ > 0) {
      // The rest of the bad character, as far as it is one.
      if (!IsContinuation(static_cast<unsigned char>(c))) {
        // This byte belongs to another character, so the bad one is reported with the bytes it
        // has.
        pendingBytes_ = 0;
        return false;
      }
      problem_.bad += c;
      --pendingBytes_;
      if (pendingBytes_ == 0) return false;
      continue;
    }
    if (problem_.kind != HexProblem::Kind::kNone) return false;
    // Continuation bytes are not counted but white space is: in "4 G" the G is at position 3.
    if (!IsContinuation(static_cast<unsigned char>(c))) ++position_;
    if (IsSpace(c)) continue;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) {
      // Tested before adding, so exactly longest_ digits pass, and white space after them still
      // does.
      if (digits_.size() == longest_) {
        problem_.kind = HexProblem::Kind::kTooLong;
        problem_.count = longest_;
        return false;
      }
      digits_ += c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c;
      continue;
    }
    problem_.kind = HexProblem::Kind::kNotADigit;
    problem_.bad = std::string(1, c);
    problem_.position = position_;
    pendingBytes_ = CharacterLength(static_cast<unsigned char>(c)) - 1;
    if (pendingBytes_ == 0) return false;
  }
  // A bad character still short of bytes asks for the next piece, so that it can be completed
  // there.
  return problem_.kind == HexProblem::Kind::kNone || pendingBytes_ > 0;
}

const HexProblem& HexTextReader::Finish() {
  pendingBytes_ = 0;
  if (problem_.kind == HexProblem::Kind::kNone && digits_.size() % 2 != 0) {
    problem_.kind = HexProblem::Kind::kOddDigits;
    problem_.count = digits_.size();
  }
  return problem_;
}

std::string WrapHexText(std::string_view hex, std::size_t width) {
  if (width == 0) return std::string(hex) + "\n";
  std::string wrapped;
  wrapped.reserve(hex.size() + hex.size() / width + 1);
  for (std::size_t at = 0; at < hex.size(); at += width) {
    wrapped.append(hex.substr(at, width));
    wrapped += '\n';
  }
  // Empty hex still gives one line feed, as it does with width 0.
  if (hex.empty()) wrapped += '\n';
  return wrapped;
}

}  // namespace cipherdesk::cli
