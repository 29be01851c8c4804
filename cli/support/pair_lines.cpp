/*
 * Formats keys as single lines in shared columns and writes them, pairs first and decrypt-only
 * keys after, to standard error.
 */
#include "cli/support/pair_lines.h"

#include <cstdio>

#include "cli/support/catalog.h"
#include "cli/support/language.h"

namespace cipherdesk::cli {

std::string PairLine(const cryptoapi::PairFacts& pair) {
  std::string line = cryptoapi::PairKindName(pair.kind);
  // Pads the kind to eleven characters so the algorithm starts in the same column: "exchange" gets
  // three spaces, "signature" two. A name of more than eleven would be cut. DecryptOnlyLine uses
  // the same width and must change with it.
  line.resize(11, ' ');
  return line + pair.algorithm + " " + std::to_string(pair.bits) + "  " + pair.fingerprint;
}

std::string DecryptOnlyLine(const cryptoapi::KeyFacts& key) {
  std::string line = "imported";
  line.resize(11, ' ');
  return line + key.algorithm + " " + std::to_string(key.bits) + "  " + key.fingerprint + "  " +
         Text(CatalogId::kDecryptOnlyLine, RunLanguage());
}

void PrintPairs(const std::vector<cryptoapi::PairFacts>& pairs, const std::vector<cryptoapi::KeyFacts>& decryptOnly) {
  for (const cryptoapi::PairFacts& pair : pairs) {
    const std::string line = "  " + PairLine(pair) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  for (const cryptoapi::KeyFacts& key : decryptOnly) {
    const std::string line = "  " + DecryptOnlyLine(key) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  std::fflush(stderr);
}

}  // namespace cipherdesk::cli
