#pragma once
// Hex text: two capital hexadecimal digits a byte, first byte first.

#include <string_view>

#include "platform/toolkit/byte_string.h"

namespace cipherdesk {

// Both take a view, so that a caller with the bytes in hand (a C string, a
// buffer) converts them without copying them into a ByteString first.
[[nodiscard]] ByteString BytesToHex(std::string_view data);

// Reads pairs strictly by position; a last character without a partner is
// ignored. Raises EConvertError ("'0xPP' is not a valid integer value") at the
// first pair that is not two hexadecimal digits.
[[nodiscard]] ByteString HexToBytes(std::string_view hexText);

}  // namespace cipherdesk
