/*
 * Decodes only the start of a hex text, two digits for each of kSniffedBytes bytes, so that a long
 * text need not be converted whole to be recognised.
 */
#include "cli/support/hex_text_start.h"

#include "format/key_header/sniffing.h"
#include "platform/toolkit/errors.h"
#include "text/hex_codec.h"

namespace cipherdesk::cli {

std::optional<std::vector<std::uint8_t>> FirstBytesOfHex(const ByteString& hexText) {
  try {
    const ByteString bytes = HexToBytes(hexText.substr(0, 2 * key_header::kSniffedBytes));
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  } catch (const EConvertError&) {
    return std::nullopt;  // StringDecrypt reports it
  }
}

}  // namespace cipherdesk::cli
