// The code page 950 codec on arbitrary bytes, both ways. Whatever the input:
// - a UTF-8 text that encodes comes back exactly when decoded, so what is
//   stored always reads back as what was typed;
// - bytes that decode exactly encode to bytes that decode to the same text
//   (a byte pair with a decode-only mapping may encode to its round-trip
//   pair, never to something that reads differently);
// - the lenient decoding never fails and always gives valid UTF-8.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/kernel/codepage950.h"

namespace cp950 = cipherdesk::cp950;

namespace {

bool IsValidUtf8(const std::string& text) {
  // The codec's own encoder refuses invalid UTF-8 and maps every valid
  // character it can; a text it refuses only for a character it cannot hold
  // names that character.
  std::string bad;
  return cp950::FromUtf8(text, &bad).has_value() || !bad.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  if (const std::optional<std::string> encoded = cp950::FromUtf8(input)) {
    const std::optional<std::string> decoded = cp950::ToUtf8Exactly(*encoded);
    if (!decoded || *decoded != input) std::abort();
  }

  if (const std::optional<std::string> text = cp950::ToUtf8Exactly(input)) {
    const std::optional<std::string> encoded = cp950::FromUtf8(*text);
    if (encoded) {
      const std::optional<std::string> again = cp950::ToUtf8Exactly(*encoded);
      if (!again || *again != *text) std::abort();
    }
  }

  const std::string shown = cp950::ToUtf8(input);
  if (shown.size() < size / 2 || !IsValidUtf8(shown)) std::abort();
  return 0;
}
