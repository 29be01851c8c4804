// Decrypt-only keys in the key store: kept private like the pairs, each
// once, read back in order, and a damaged or exposed one never taken.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/keys/key_store.h"
#include "tests/platform/cryptoapi/provider_test_support.h"

namespace cipherdesk::cryptoapi::test {
namespace {

namespace fs = std::filesystem;

RsaKeyPair PlatformKey() {
  auto key = RsaKeyPair::FromPem(testing::ReadFile(testing::VectorsDir() / "legacy-platform" / "exchange.pkcs8.pem"),
                                 nullptr, RsaKeyPair::kMinDecryptOnlyBits);
  if (!key) throw std::runtime_error("the platform's exchange key is unreadable");
  return *key;
}

mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

class DecryptOnlyKeyTest : public ::testing::Test {
 protected:
  ContainerLocation Location() const { return {home_.DataHome().string(), "alice"}; }
  fs::path Folder() const { return home_.KeyStore() / "alice" / kDecryptOnlyFolder; }

  testing::TempHome home_;
};

TEST_F(DecryptOnlyKeyTest, AreStoredPrivatelyOnceEachAndReadBackInOrder) {
  Outcome<DecryptOnlyKeys> none = LoadDecryptOnlyKeys(Location());
  EXPECT_EQ(none.error(), NTE_BAD_KEYSET) << "no container yet";

  // Adding makes the container; it holds no pairs then.
  ASSERT_EQ(AddDecryptOnlyKey(Location(), PlatformKey()), 0u);
  ASSERT_EQ(AddDecryptOnlyKey(Location(), CachedPair(testing::KeyKind::Exchange, 2)), 0u);
  EXPECT_EQ(AddDecryptOnlyKey(Location(), PlatformKey()), NTE_EXISTS);
  EXPECT_EQ(LoadPair(Location(), PairKind::Exchange).error(), NTE_NO_KEY);

  EXPECT_EQ(ModeOf(Folder()), 0700u);
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(Folder())) {
    ++files;
    EXPECT_EQ(ModeOf(entry.path()), 0600u);
    EXPECT_EQ(entry.path().extension(), ".pem");
  }
  EXPECT_EQ(files, 2u);

  Outcome<DecryptOnlyKeys> kept = LoadDecryptOnlyKeys(Location());
  ASSERT_TRUE(kept.ok()) << std::hex << kept.error();
  ASSERT_EQ(kept.value().keys.size(), 2u);
  EXPECT_TRUE(kept.value().unreadable.empty());
  std::vector<std::string> fingerprints;
  for (const DecryptOnlyKey& key : kept.value().keys) fingerprints.push_back(key.key.Fingerprint());
  EXPECT_NE(std::find(fingerprints.begin(), fingerprints.end(), PlatformKey().Fingerprint()), fingerprints.end());
  EXPECT_TRUE(std::is_sorted(kept.value().keys.begin(), kept.value().keys.end(),
                             [](const DecryptOnlyKey& a, const DecryptOnlyKey& b) { return a.file < b.file; }));

  RemoveDecryptOnlyKey(Location(), PlatformKey());
  kept = LoadDecryptOnlyKeys(Location());
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept.value().keys.size(), 1u);
}

TEST_F(DecryptOnlyKeyTest, ADamagedFileIsListedAsUnreadableAndAnExposedOneRefusesTheStore) {
  ASSERT_EQ(AddDecryptOnlyKey(Location(), PlatformKey()), 0u);
  const fs::path damaged = Folder() / "0000.pem";
  testing::WriteFile(damaged, "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
  fs::permissions(damaged, fs::perms::owner_read | fs::perms::owner_write);
  Outcome<DecryptOnlyKeys> kept = LoadDecryptOnlyKeys(Location());
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept.value().keys.size(), 1u);
  ASSERT_EQ(kept.value().unreadable.size(), 1u);
  EXPECT_EQ(kept.value().unreadable[0], damaged.string());

  fs::permissions(damaged, fs::perms::group_read, fs::perm_options::add);
  EXPECT_EQ(LoadDecryptOnlyKeys(Location()).error(), NTE_PERM);
  fs::remove(damaged);
  fs::permissions(Folder(), fs::perms::group_exec, fs::perm_options::add);
  EXPECT_EQ(LoadDecryptOnlyKeys(Location()).error(), NTE_PERM);
  EXPECT_EQ(AddDecryptOnlyKey(Location(), CachedPair(testing::KeyKind::Exchange, 2)), NTE_PERM);
}

}  // namespace
}  // namespace cipherdesk::cryptoapi::test
