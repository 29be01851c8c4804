// HexToBytes on arbitrary bytes: it either raises EConvertError or returns one
// byte a pair, and those bytes turn back into the same pairs in capitals.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/toolkit/errors.h"
#include "text/hex_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteString hexText(reinterpret_cast<const char*>(data), size);
  ByteString bytes;
  try {
    bytes = cipherdesk::HexToBytes(hexText);
  } catch (const EConvertError&) {
    return 0;
  }
  if (bytes.size() != size / 2) std::abort();
  const ByteString again = cipherdesk::BytesToHex(bytes);
  for (std::size_t i = 0; i < again.size(); ++i) {
    if (again[i] != std::toupper(static_cast<unsigned char>(hexText[i]))) std::abort();
  }
  return 0;
}
