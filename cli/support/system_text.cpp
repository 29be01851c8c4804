/*
 * Turns UTF-8 text into code page 950 bytes, printing one message for whichever check refuses it.
 */
#include "cli/support/system_text.h"

#include "cli/support/catalog.h"
#include "cli/support/console.h"
#include "platform/kernel/codepage950.h"

namespace cipherdesk::cli {

std::optional<ByteString> ToSystemText(const std::string& utf8, const std::string& what) {
  // A zero byte is valid UTF-8, so it is refused on its own before the conversion.
  if (utf8.find('\0') != std::string::npos) {
    PrintMessage(CatalogId::kHoldsZeroByte, {what});
    return std::nullopt;
  }
  std::string bad;
  std::optional<ByteString> converted = cp950::FromUtf8(utf8, &bad);
  if (!converted) {
    // An empty `bad` means no single character was to blame.
    if (bad.empty()) {
      PrintMessage(CatalogId::kNotUtf8, {what});
    } else {
      PrintMessage(CatalogId::kNotInCodePage, {what, bad});
    }
  }
  return converted;
}

}  // namespace cipherdesk::cli
