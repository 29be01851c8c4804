#include "tests/platform/kernel/ucm_table.h"

#include <cstdlib>
#include <fstream>
#include <regex>
#include <stdexcept>

#include "tests/support/vectors.h"

namespace cipherdesk::testing {

std::vector<Mapping> ReadUcm(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  const std::regex line(R"(^<U([0-9A-Fa-f]{4,6})>\s+((?:\\x[0-9A-Fa-f]{2})+)\s+\|([0-3]))");
  std::vector<Mapping> mappings;
  bool inCharmap = false;
  for (std::string text; std::getline(in, text);) {
    if (text.rfind("CHARMAP", 0) == 0) inCharmap = true;
    if (text.rfind("END CHARMAP", 0) == 0) break;
    std::smatch match;
    if (!inCharmap || !std::regex_search(text, match, line)) continue;
    std::string bytes;
    const std::string escaped = match[2].str();
    for (std::size_t i = 0; i < escaped.size(); i += 4) {
      bytes += static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
    }
    mappings.push_back(Mapping{static_cast<char32_t>(std::stoul(match[1].str(), nullptr, 16)), bytes,
                               static_cast<MappingKind>(std::stoi(match[3].str()))});
  }
  return mappings;
}

const std::vector<Mapping>& Windows950Table() {
  static const std::vector<Mapping> table = ReadUcm(VectorsDir() / "cp950" / "windows-950-2000.ucm");
  return table;
}

std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace cipherdesk::testing
