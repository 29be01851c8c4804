#include "crypto/container_message.h"

#include <cstddef>
#include <cstdio>

#include "platform/kernel/codepage950.h"

namespace cipherdesk {
namespace {

// "Create key container '%s'\n" has 24 characters of its own; with the
// terminator, 59 are left for the name.
constexpr std::size_t kLongestShownName = kMessageBufferSize - 1 - 24;

// The longest prefix of `name` of at most `limit` bytes that does not split a
// double-byte character.
std::size_t WholeCharacterPrefix(const char* name, std::size_t limit) {
  std::size_t kept = 0;
  while (name[kept] != '\0') {
    const auto lead = static_cast<unsigned char>(name[kept]);
    const std::size_t width = (cp950::IsLeadByte(lead) && name[kept + 1] != '\0') ? 2 : 1;
    if (kept + width > limit) break;
    kept += width;
  }
  return kept;
}

}  // namespace

ByteString ContainerCreatedMessage(const char* name) {
  char message[kMessageBufferSize];
  const int shown = static_cast<int>(WholeCharacterPrefix(name, kLongestShownName));
  std::snprintf(message, sizeof message, "Create key container '%.*s'\n", shown, name);
  return message;
}

}  // namespace cipherdesk
