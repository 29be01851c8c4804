#include "tests/app/command_fixture.h"

#include "tests/support/key_cache.h"
#include "tests/support/key_container.h"

namespace cipherdesk::testing {

CommandTest::CommandTest() { PlantKeyContainer(home_.KeyStore()); }

std::filesystem::path CommandTest::ExchangePem() { return CachedPairPem(KeyKind::Exchange); }

std::vector<std::string> CommandTest::MessageTexts() const {
  std::vector<std::string> texts;
  for (const auto& box : presenter_.Messages()) texts.push_back(box.text);
  return texts;
}

std::vector<std::string> CommandTest::ErrorTexts() const {
  std::vector<std::string> texts;
  for (const auto& box : presenter_.Errors()) texts.push_back(box.text);
  return texts;
}

bool CommandTest::AllCaptionsAreTheTitle() const {
  for (const auto& box : presenter_.shown) {
    if (box.caption != TitleText()) return false;
  }
  return true;
}

}  // namespace cipherdesk::testing
