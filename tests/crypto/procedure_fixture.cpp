#include "tests/crypto/procedure_fixture.h"

#include <algorithm>
#include <random>

#include "tests/support/key_container.h"

namespace cipherdesk::testing {

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string SampleText(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> nonZeroByte(1, 255);
  std::string text(size, '\0');
  for (char& c : text) c = static_cast<char>(nonZeroByte(generator));
  return text;
}

void ProcedureTest::PlantKeyContainer(unsigned variant) const {
  cipherdesk::testing::PlantKeyContainer(home_.KeyStore(), LoginName(), variant);
}

}  // namespace cipherdesk::testing
