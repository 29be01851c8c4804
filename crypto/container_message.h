#pragma once
// The message that announces a new key container. It is rendered into the
// setup's 84-byte message buffer, so a long name is cut (on a whole
// character) rather than written past it.

#include <cstddef>

#include "platform/toolkit/byte_string.h"

namespace cipherdesk {

// The setup's buffer for its messages, terminator included.
inline constexpr std::size_t kMessageBufferSize = 84;

// "Create key container 'NAME'\n", NAME cut to its first 59 bytes that end
// on a whole code page 950 character.
[[nodiscard]] ByteString ContainerCreatedMessage(const char* name);

}  // namespace cipherdesk
