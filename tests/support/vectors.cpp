#include "tests/support/vectors.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace cipherdesk::testing {

std::filesystem::path VectorsDir() {
  const std::filesystem::path dir = CIPHERDESK_VECTORS_DIR;
  std::error_code error;
  if (!std::filesystem::is_regular_file(dir / "README.md", error)) {
    throw std::runtime_error("the test vectors are missing: " + dir.string() +
                             " has no README.md (the vectors belong to the repository, in tests/vectors)");
  }
  return dir;
}

std::vector<std::vector<std::string>> ReadTsv(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read the vector table " + path.string());
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
      fields.push_back(line.substr(start, tab - start));
      start = tab + 1;
    }
    fields.push_back(line.substr(start));
    rows.push_back(std::move(fields));
  }
  return rows;
}

}  // namespace cipherdesk::testing
