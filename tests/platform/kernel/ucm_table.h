#pragma once
// Reads an ICU mapping table (.ucm): one line "<Uxxxx> \xHH[\xHH] |k" a
// mapping, k telling its kind.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace cipherdesk::testing {

enum class MappingKind {
  kRoundTrip = 0,    // both ways
  kBestFitOnly = 1,  // Unicode to bytes only: a look-alike
  kDecodeOnly = 3,   // bytes to Unicode only
};

struct Mapping {
  char32_t codePoint;
  std::string bytes;
  MappingKind kind;
};

[[nodiscard]] std::vector<Mapping> ReadUcm(const std::filesystem::path& path);

// The table of code page 950 as Windows mapped it, from the test vectors.
[[nodiscard]] const std::vector<Mapping>& Windows950Table();

[[nodiscard]] std::string Utf8Of(char32_t codePoint);

}  // namespace cipherdesk::testing
