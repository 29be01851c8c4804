/*
 * Decides from facts gathered beforehand whether output may go where it is headed, and tells
 * binary bytes from text. A returned id names the refusal; nullopt lets the output pass.
 */
#include "cli/support/output_policy.h"

namespace cipherdesk::cli {

std::optional<CatalogId> OutputRefusal(const OutputFacts& facts) {
  if (!facts.toStandardOutput) {
    if (facts.destinationExists && !facts.force) return CatalogId::kDestinationExists;
    return std::nullopt;
  }
  if (!facts.standardOutputIsTerminal) return std::nullopt;
  switch (facts.content) {
    case OutputContent::kCiphertext:
      // `force` does not lift this refusal, unlike the one for binary plaintext.
      return CatalogId::kCiphertextToTerminal;
    case OutputContent::kBinaryPlaintext:
      if (!facts.force) return CatalogId::kBinaryToTerminal;
      return std::nullopt;
    case OutputContent::kText:
      return std::nullopt;
  }
  return std::nullopt;
}

bool LooksBinary(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass, so UTF-8 text is not taken for binary.
    if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F) return true;
  }
  return false;
}

}  // namespace cipherdesk::cli
