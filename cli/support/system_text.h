#pragma once
// A text the user typed, as the system's code page holds it.

#include <optional>
#include <string>

#include "platform/toolkit/byte_string.h"

namespace cipherdesk::cli {

// A terminal text (UTF-8) as the system's code page 950 bytes, or nothing
// after saying which character cannot be held; `what` names the text.
[[nodiscard]] std::optional<ByteString> ToSystemText(const std::string& utf8, const std::string& what);

}  // namespace cipherdesk::cli
