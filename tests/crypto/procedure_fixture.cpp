#include "tests/crypto/procedure_fixture.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <stdexcept>

#include "tests/support/key_cache.h"

namespace cipherdesk::testing {

std::string LoginName() {
  const passwd* entry = ::getpwuid(::geteuid());
  if (entry == nullptr || entry->pw_name == nullptr) throw std::runtime_error("no login name");
  return entry->pw_name;
}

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
  PlantPair(home_.KeyStore(), LoginName(), KeyKind::Signature, variant);
  PlantPair(home_.KeyStore(), LoginName(), KeyKind::Exchange, variant);
}

}  // namespace cipherdesk::testing
