#include "tests/cli/cli_fixture.h"

#include <pwd.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/key_cache.h"

namespace cipherdesk::testing {

std::string LoginName() {
  const passwd* entry = ::getpwuid(::geteuid());
  if (entry == nullptr || entry->pw_name == nullptr) throw std::runtime_error("no login name");
  return entry->pw_name;
}

void CliTest::PlantKeyContainer() const {
  PlantPair(home_.KeyStore(), LoginName(), KeyKind::Signature);
  PlantPair(home_.KeyStore(), LoginName(), KeyKind::Exchange);
}

}  // namespace cipherdesk::testing
