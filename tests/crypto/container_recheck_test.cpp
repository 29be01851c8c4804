// A procedure sets the container up and then acquires its own context: the
// container is checked again for that context, so one made unsafe while the
// setup ran (a link put in its place, a folder opened to others) is refused
// by the procedure's own first step, exactly as on a first check.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "crypto/procedure_messages.h"
#include "platform/cryptoapi/cryptoapi.h"
#include "tests/crypto/procedure_fixture.h"

namespace cipherdesk::testing {
namespace {

namespace fs = std::filesystem;
using messages::Id;

// Records the ids, and runs `during` once when `at` is shown.
class HookedMessages final : public ProcedureMessages {
 public:
  void Show(const messages::Message& message) override {
    ids.push_back(message.id);
    if (message.id == at && during) std::exchange(during, nullptr)();
  }

  Id at = Id::kSetupSignatureLookup;
  std::function<void()> during;
  std::vector<Id> ids;
};

struct Replacement {
  const char* name;
  std::function<void(const fs::path& container)> replace;
};

void PrintTo(const Replacement& c, std::ostream* os) { *os << c.name; }

const Replacement kReplacements[] = {
    {"LinkToAPrivateCopy",
     [](const fs::path& container) {
       const fs::path aside = container.parent_path().parent_path().parent_path() / "aside";
       fs::rename(container, aside);
       fs::create_directory_symlink(aside, container);
     }},
    {"OpenedToOthers", [](const fs::path& container) { fs::permissions(container, fs::perms(0755)); }},
    {"Removed", [](const fs::path& container) { fs::remove_all(container); }},
};

class ContainerReplacedDuringSetup : public ProcedureTest, public ::testing::WithParamInterface<Replacement> {
 protected:
  void SetUp() override { PlantKeyContainer(); }
};

TEST_P(ContainerReplacedDuringSetup, IsRefusedByTheProceduresOwnContext) {
  std::vector<char> hex(4096);
  ASSERT_TRUE(procedures_.StringEncrypt("hello", hex, "pw"));
  const fs::path container = ContainerFolder();

  struct Run {
    Id noHandle;
    std::function<bool(CipherProcedures&)> procedure;
  };
  std::vector<char> output(4096);
  const Run runs[] = {
      {Id::kEncryptNoHandle, [&](CipherProcedures& p) { return p.StringEncrypt("hello", output, "pw"); }},
      {Id::kDecryptNoHandle, [&](CipherProcedures& p) { return p.StringDecrypt(hex.data(), output, "pw"); }},
  };
  for (const Run& run : runs) {
    PlantKeyContainer();
    HookedMessages hooked;
    hooked.during = [&] { GetParam().replace(container); };
    CipherProcedures procedures(hooked);
    // The setup's first look-up fails, and says so: the container changes
    // while that message is shown, between the setup and the procedure.
    Arm(ProviderFails("CryptGetUserKey", NTE_FAIL));
    EXPECT_FALSE(run.procedure(procedures));
    EXPECT_EQ(hooked.ids, (std::vector<Id>{Id::kSetupSignatureLookup, run.noHandle}));
    DisarmAllSeams();
    std::error_code ignored;
    fs::remove(container, ignored);  // a link
    fs::remove_all(container, ignored);
    fs::remove_all(container.parent_path().parent_path().parent_path() / "aside", ignored);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ContainerReplacedDuringSetup, ::testing::ValuesIn(kReplacements),
                         [](const ::testing::TestParamInfo<Replacement>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace cipherdesk::testing
