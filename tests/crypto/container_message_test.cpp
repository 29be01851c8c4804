// The new-container message within its 84-byte buffer.

#include "crypto/messages.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/codepage950.h"

namespace {

// What the key container setup shows for a new container `name`.
std::string ContainerCreatedMessage(const char* name) {
  return cipherdesk::messages::Render({cipherdesk::messages::Id::kSetupContainerCreated, ByteString(name)});
}

TEST(ContainerCreatedMessage, ShowsNamesOfUpTo59BytesWholeAndCutsLongerOnes) {
  const std::string chinese = cipherdesk::cp950::Fixed("許");  // two bytes, the second 0x5C
  ASSERT_EQ(chinese.size(), 2u);
  struct Case {
    const char* what;
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"login name", "alice", "alice"},
      {"59 bytes", std::string(59, 'n'), std::string(59, 'n')},
      {"60 bytes", std::string(60, 'n'), std::string(59, 'n')},
      {"99 bytes", std::string(99, 'n'), std::string(59, 'n')},
      {"a character ending at byte 59", std::string(57, 'n') + chinese, std::string(57, 'n') + chinese},
      {"a character across byte 59", std::string(58, 'n') + chinese, std::string(58, 'n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string message = ContainerCreatedMessage(c.name.c_str());
    EXPECT_EQ(message, "Create key container '" + c.shown + "'\n");
    EXPECT_LE(message.size() + 1, 84u);
  }
}

}  // namespace
