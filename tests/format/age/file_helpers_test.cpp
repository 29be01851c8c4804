// The file helpers' promises: a new file, private, whole or not at all; a
// name that is taken is left as it was.

#include "format/age/file_helpers.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "tests/format/age/age_test_support.h"
#include "tests/support/temp_home.h"

namespace age = cipherdesk::age;
namespace fs = std::filesystem;
using cipherdesk::testing::ReadFile;
using cipherdesk::testing::WriteFile;

namespace {

TEST(FileHelpers, TheOutputIsNewPrivateAndWholeOrNothing) {
  const cipherdesk::testing::TempHome home;
  const age::X25519Identity identity = cipherdesk::testing::TestIdentity();
  const age::X25519Recipient recipient = identity.Recipient();
  const std::vector<const age::Recipient*> recipients = {&recipient};
  const fs::path plain = home.Root() / "plain", sealed = home.Root() / "sealed.age", out = home.Root() / "out";
  const std::string plaintext = cipherdesk::testing::Plaintext(200000);
  WriteFile(plain, plaintext);
  const mode_t umask = ::umask(022);  // an umask that would leave files readable by others
  const auto encrypted = age::EncryptFile(plain, sealed, recipients);
  const auto decrypted = age::DecryptFile(sealed, out, {&identity});
  ::umask(umask);
  ASSERT_FALSE(encrypted);
  ASSERT_FALSE(decrypted);
  EXPECT_TRUE(ReadFile(out) == plaintext);
  for (const fs::path& made : {sealed, out})
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // A name that is taken stays as it was.
  WriteFile(home.Root() / "taken", "mine");
  const auto refused = age::EncryptFile(plain, home.Root() / "taken", recipients);
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, (age::Failure{age::FailureClass::kOutput, age::FailureDetail::kOpen, EEXIST}));
  EXPECT_EQ(ReadFile(home.Root() / "taken"), "mine");

  // A file cut short in its last chunk leaves nothing, not even the chunks
  // that were right.
  std::string cut = ReadFile(sealed);
  cut.resize(cut.size() - 1);
  WriteFile(home.Root() / "cut.age", cut);
  const auto failed = age::DecryptFile(home.Root() / "cut.age", home.Root() / "cut", {&identity});
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->failureClass, age::FailureClass::kPayload);
  EXPECT_FALSE(fs::exists(home.Root() / "cut"));
}

}  // namespace
