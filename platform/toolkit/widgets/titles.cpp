// The two text rules of the application object: the title it derives from
// the executable's name, and the closing period of the error display.

#include <cstddef>
#include <vector>

#include "platform/kernel/codepage950.h"
#include "platform/toolkit/widgets/application.h"

namespace {

struct Character {
  std::size_t offset;
  std::size_t length;
};

// The characters of `text`, walked from its start: only from there can a
// trail byte be told from a character of its own.
[[nodiscard]] std::vector<Character> Characters(const ByteString& text) {
  std::vector<Character> characters;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = cipherdesk::cp950::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    characters.push_back({i, length});
    i += length;
  }
  return characters;
}

[[nodiscard]] bool IsSingle(const ByteString& text, const Character& c, char wanted) {
  return c.length == 1 && text[c.offset] == wanted;
}

}  // namespace

ByteString TApplication::TitleFromExeName(const ByteString& exePath) {
  const std::vector<Character> characters = Characters(exePath);
  std::size_t first = 0;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    if (IsSingle(exePath, characters[i], '\\') || IsSingle(exePath, characters[i], '/')) first = i + 1;
  }
  ByteString title;
  for (std::size_t i = first; i < characters.size() && !IsSingle(exePath, characters[i], '.'); ++i) {
    const Character& c = characters[i];
    char byte = exePath[c.offset];
    if (i > first && c.length == 1 && byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
    title += byte;
    if (c.length == 2) title += exePath[c.offset + 1];
  }
  return title;
}

ByteString TApplication::WithClosingPeriod(const ByteString& message) {
  const std::vector<Character> characters = Characters(message);
  if (characters.empty()) return message;
  // A double-byte character compares by its lead byte, which always sorts
  // after ".".
  const auto last = static_cast<unsigned char>(message[characters.back().offset]);
  return last > static_cast<unsigned char>('.') ? message + "." : message;
}
