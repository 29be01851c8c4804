#pragma once
// Hex text: two capital hexadecimal digits a byte, first byte first.

#include "platform/toolkit/byte_string.h"

namespace cipherdesk {

[[nodiscard]] ByteString BytesToHex(const ByteString& data);

// Reads pairs strictly by position; a last character without a partner is
// ignored. Raises EConvertError ("'0xPP' is not a valid integer value") at the
// first pair that is not two hexadecimal digits.
[[nodiscard]] ByteString HexToBytes(const ByteString& hexText);

}  // namespace cipherdesk
