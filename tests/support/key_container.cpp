#include "tests/support/key_container.h"

#include <pwd.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/key_cache.h"

namespace cipherdesk::testing {

std::string LoginName() {
  const passwd* entry = ::getpwuid(::geteuid());
  if (entry == nullptr || entry->pw_name == nullptr) {
    throw std::runtime_error("the user database has no login name for user " + std::to_string(::geteuid()));
  }
  return entry->pw_name;
}

void PlantKeyContainer(const std::filesystem::path& keyStore, const std::string& container, unsigned variant) {
  PlantPair(keyStore, container, KeyKind::Signature, variant);
  PlantPair(keyStore, container, KeyKind::Exchange, variant);
}

}  // namespace cipherdesk::testing
