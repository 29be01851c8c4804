/*
 * Turns arbitrary bytes into printable text in one left-to-right pass. Printable ASCII and
 * well-formed UTF-8 characters are copied, and everything else becomes an escape. CharacterLength
 * decides whether a high byte starts a character that may be copied whole.
 */
#include "cli/support/escaped.h"

#include <cstdio>

namespace cipherdesk::cli {
namespace {

void AppendHex(std::string& out, unsigned char byte) {
  // Room for the backslash, the x, two digits and the terminating zero; an unsigned char never
  // needs a third digit.
  char escape[5];
  std::snprintf(escape, sizeof escape, "\\x%02x", byte);
  out += escape;
}

// The length of the well-formed UTF-8 character at `at`, or 0.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  // C0 and C1 could only begin overlong forms, so two-byte leads start at C2.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  // This bounds check must come before the reads below, which rely on it.
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  }
  // Overlong forms and surrogates are not UTF-8 either.
  if (lead == 0xE0 && byte(at + 1) < 0xA0) return 0;
  // ED A0 80 would be U+D800, the first surrogate.
  if (lead == 0xED && byte(at + 1) >= 0xA0) return 0;
  if (lead == 0xF0 && byte(at + 1) < 0x90) return 0;
  // F4 90 80 80 would be U+110000, past the last code point.
  if (lead == 0xF4 && byte(at + 1) >= 0x90) return 0;
  return length;
}

}  // namespace

std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
      ++at;
      continue;
    }
    if (byte >= 0x80) {
      const std::size_t length = CharacterLength(text, at);
      // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F.
      const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
      if (length != 0 && !c1) {
        out.append(text.substr(at, length));
        at += length;
        continue;
      }
      // A malformed byte is escaped alone so that the next one is judged afresh: E2 41 gives
      // \xe2A.
      const std::size_t shown = c1 ? 2 : 1;
      for (std::size_t i = 0; i < shown; ++i) AppendHex(out, static_cast<unsigned char>(text[at + i]));
      at += shown;
      continue;
    }
    switch (byte) {
      case 0x1B:
        out += "\\e";
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\v':
        out += "\\v";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        AppendHex(out, byte);
        break;
    }
    ++at;
  }
  return out;
}

}  // namespace cipherdesk::cli
