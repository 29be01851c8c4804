/*
 * Plants the cached key pairs in the test home's key store.
 */
#include "tests/cli/cli_fixture.h"

#include "tests/support/key_container.h"

namespace cipherdesk::testing {

void CliTest::PlantKeyContainer() const { cipherdesk::testing::PlantKeyContainer(home_.KeyStore()); }

}  // namespace cipherdesk::testing
