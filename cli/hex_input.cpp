#include "cli/hex_input.h"

namespace cipherdesk::cli {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The length of the UTF-8 character that starts with `lead` (1 for a stray
// byte), so that a bad character is shown whole.
std::size_t CharacterLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

NormalisedHex NormaliseHexText(std::string_view typed) {
  std::string hex;
  hex.reserve(typed.size());
  std::size_t position = 0;
  for (std::size_t at = 0; at < typed.size(); at += CharacterLength(static_cast<unsigned char>(typed[at]))) {
    ++position;
    const char c = typed[at];
    if (IsSpace(c)) continue;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) {
      hex += c;
    } else if (c >= 'a' && c <= 'f') {
      hex += static_cast<char>(c - 'a' + 'A');
    } else {
      HexProblem problem;
      problem.bad = std::string(typed.substr(at, CharacterLength(static_cast<unsigned char>(c))));
      problem.position = position;
      return {std::nullopt, problem};
    }
  }
  if (hex.size() % 2 != 0) {
    HexProblem problem;
    problem.kind = HexProblem::Kind::kOddDigits;
    problem.count = hex.size();
    return {std::nullopt, problem};
  }
  return {std::move(hex), {}};
}

std::string WrapHexText(std::string_view hex, std::size_t width) {
  if (width == 0) return std::string(hex) + "\n";
  std::string wrapped;
  wrapped.reserve(hex.size() + hex.size() / width + 1);
  for (std::size_t at = 0; at < hex.size(); at += width) {
    wrapped.append(hex.substr(at, width));
    wrapped += '\n';
  }
  if (hex.empty()) wrapped += '\n';
  return wrapped;
}

}  // namespace cipherdesk::cli
