// Provider contexts: which requests are answered, container creation and
// naming, and where the key store is looked for.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "tests/platform/cryptoapi/provider_test_support.h"

namespace cipherdesk::cryptoapi::test {
namespace {

namespace fs = std::filesystem;

unsigned ModeOf(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return 0xFFFF;
  return status.st_mode & 07777;
}

class ContextTest : public ::testing::Test {
 protected:
  DWORD AcquireFailure(const char* container, const char* provider, DWORD type, DWORD flags) {
    HCRYPTPROV handle = 0;
    const DWORD error = FailureOf([&] { return CryptAcquireContextA(&handle, container, provider, type, flags); });
    if (error == 0xFFFFFFFFu) CryptReleaseContext(handle, 0);
    return error;
  }

  std::string ContainerName(HCRYPTPROV provider) {
    BYTE name[100] = {};
    DWORD length = sizeof name;
    EXPECT_TRUE(CryptGetProvParam(provider, PP_CONTAINER, name, &length, 0));
    return reinterpret_cast<const char*>(name);
  }

  testing::TempHome home_;
};

constexpr DWORD kSucceeded = 0xFFFFFFFFu;

TEST_F(ContextTest, ContainerIsMissingUntilCreatedAndCreatedOnce) {
  EXPECT_EQ(AcquireFailure("carol", MS_DEF_PROV_A, PROV_RSA_FULL, 0), NTE_BAD_KEYSET);
  EXPECT_FALSE(fs::exists(home_.DataHome() / "cipherdesk")) << "a failed open writes nothing";

  EXPECT_EQ(AcquireFailure("carol", MS_DEF_PROV_A, PROV_RSA_FULL, CRYPT_NEWKEYSET), kSucceeded);
  EXPECT_EQ(ModeOf(home_.DataHome() / "cipherdesk"), 0700u);
  EXPECT_EQ(ModeOf(home_.KeyStore()), 0700u);
  EXPECT_EQ(ModeOf(home_.KeyStore() / "carol"), 0700u);
  EXPECT_TRUE(fs::is_empty(home_.KeyStore() / "carol"));

  EXPECT_EQ(AcquireFailure("carol", MS_DEF_PROV_A, PROV_RSA_FULL, CRYPT_NEWKEYSET), NTE_EXISTS);
  EXPECT_EQ(AcquireFailure("carol", MS_DEF_PROV_A, PROV_RSA_FULL, 0), kSucceeded);
  EXPECT_EQ(AcquireFailure("carol", nullptr, PROV_RSA_FULL, 0), kSucceeded);
}

TEST_F(ContextTest, AnswersOnlyItsProviderTypeAndFlags) {
  ASSERT_EQ(AcquireFailure("carol", nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET), kSucceeded);
  struct Case {
    const char* what;
    const char* provider;
    DWORD type;
    DWORD flags;
    DWORD error;
  };
  const Case cases[] = {
      {"the base provider", MS_DEF_PROV_A, PROV_RSA_FULL, 0, kSucceeded},
      {"no provider name", nullptr, PROV_RSA_FULL, 0, kSucceeded},
      {"the enhanced provider", "Microsoft Enhanced Cryptographic Provider v1.0", PROV_RSA_FULL, 0, NTE_KEYSET_NOT_DEF},
      {"a name differing in case", "microsoft base cryptographic provider v1.0", PROV_RSA_FULL, 0, NTE_KEYSET_NOT_DEF},
      {"an empty name", "", PROV_RSA_FULL, 0, NTE_KEYSET_NOT_DEF},
      {"PROV_RSA_AES", nullptr, 24, 0, NTE_PROV_TYPE_NOT_DEF},
      {"type 0", MS_DEF_PROV_A, 0, 0, NTE_PROV_TYPE_NOT_DEF},
      {"CRYPT_VERIFYCONTEXT naming a container", nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT, NTE_BAD_FLAGS},
      {"CRYPT_DELETEKEYSET", nullptr, PROV_RSA_FULL, CRYPT_DELETEKEYSET, NTE_BAD_FLAGS},
      {"CRYPT_NEWKEYSET | CRYPT_SILENT", nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET | 0x40, NTE_BAD_FLAGS},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AcquireFailure("carol", c.provider, c.type, c.flags), c.error) << c.what;
  }
  EXPECT_TRUE(fs::exists(home_.KeyStore() / "carol")) << "CRYPT_DELETEKEYSET deleted nothing";
}

// A verify context needs no key store, looks at none and makes none: it
// hashes and derives keys, and has no pair to give or to unwrap with.
TEST_F(ContextTest, AVerifyContextHasNoContainer) {
  HCRYPTPROV provider = 0;
  ASSERT_TRUE(CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
  HCRYPTHASH hash = 0;
  HCRYPTKEY derived = 0;
  EXPECT_TRUE(CryptCreateHash(provider, CALG_MD5, 0, 0, &hash));
  EXPECT_TRUE(CryptHashData(hash, reinterpret_cast<const BYTE*>("secret"), 6, 0));
  EXPECT_TRUE(CryptDeriveKey(provider, CALG_RC4, hash, 0, &derived));
  CryptDestroyHash(hash);
  CryptDestroyKey(derived);

  HCRYPTKEY key = 0;
  const Bytes blob = SimpleBlobAround(Bytes(384, 0x42));
  EXPECT_EQ(FailureOf([&] { return CryptGetUserKey(provider, AT_KEYEXCHANGE, &key); }), NTE_BAD_KEYSET);
  EXPECT_EQ(FailureOf([&] { return CryptGenKey(provider, AT_SIGNATURE, 0, &key); }), NTE_BAD_KEYSET);
  EXPECT_EQ(FailureOf([&] { return CryptImportKey(provider, blob.data(), blob.size(), 0, 0, &key); }), NTE_BAD_KEYSET);
  DWORD length = 0;
  EXPECT_EQ(FailureOf([&] { return CryptGetProvParam(provider, PP_CONTAINER, nullptr, &length, 0); }), NTE_BAD_KEYSET);
  CryptReleaseContext(provider, 0);
  EXPECT_FALSE(fs::exists(home_.DataHome() / "cipherdesk")) << "nothing looked for, nothing made";
}

// The name becomes a folder name: it can never lead out of the store.
TEST_F(ContextTest, RefusesContainerNamesThatAreNotOneSafePathComponent) {
  const std::string names[] = {"", ".", "..", ".hidden", "a/b", "../escape", "/absolute", "x/", std::string(256, 'n')};
  for (const std::string& name : names) {
    for (DWORD flags : {0u, CRYPT_NEWKEYSET}) {
      EXPECT_EQ(AcquireFailure(name.c_str(), nullptr, PROV_RSA_FULL, flags), NTE_BAD_KEYSET_PARAM)
          << '"' << name << "\" flags " << flags;
    }
  }
  EXPECT_FALSE(fs::exists(home_.DataHome() / "cipherdesk")) << "refused before anything was made";

  for (const std::string& name :
       {std::string(255, 'n'), std::string("with space"), std::string("dots.in.it"), std::string("utf8-\xc3\xa9")}) {
    EXPECT_EQ(AcquireFailure(name.c_str(), nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET), kSucceeded) << name;
    EXPECT_TRUE(fs::is_directory(home_.KeyStore() / name)) << name;
  }
}

TEST_F(ContextTest, DefaultContainerIsNamedAfterTheLoginUser) {
  const std::string user = testing::LoginName();
  EXPECT_EQ(AcquireFailure(nullptr, MS_DEF_PROV_A, PROV_RSA_FULL, 0), NTE_BAD_KEYSET);
  HCRYPTPROV provider = 0;
  ASSERT_TRUE(CryptAcquireContextA(&provider, nullptr, MS_DEF_PROV_A, PROV_RSA_FULL, CRYPT_NEWKEYSET));
  EXPECT_EQ(ContainerName(provider), user);
  EXPECT_TRUE(fs::is_directory(home_.KeyStore() / user));
  CryptReleaseContext(provider, 0);
}

TEST_F(ContextTest, ContainerNameFollowsWindowsLengthRules) {
  HCRYPTPROV provider = 0;
  ASSERT_TRUE(CryptAcquireContextA(&provider, "carol", nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET));
  DWORD length = 0;
  ASSERT_TRUE(CryptGetProvParam(provider, PP_CONTAINER, nullptr, &length, 0));
  EXPECT_EQ(length, 6u) << "the NUL counts";

  BYTE buffer[8];
  std::memset(buffer, 0xEE, sizeof buffer);
  length = 5;
  EXPECT_EQ(FailureOf([&] { return CryptGetProvParam(provider, PP_CONTAINER, buffer, &length, 0); }), ERROR_MORE_DATA);
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(buffer[0], 0xEE);

  length = 6;
  ASSERT_TRUE(CryptGetProvParam(provider, PP_CONTAINER, buffer, &length, 0));
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 6), std::string("carol\0", 6));
  EXPECT_EQ(buffer[6], 0xEE);

  length = sizeof buffer;
  EXPECT_EQ(FailureOf([&] { return CryptGetProvParam(provider, 7, buffer, &length, 0); }), NTE_BAD_TYPE);
  EXPECT_EQ(FailureOf([&] { return CryptGetProvParam(provider, PP_CONTAINER, buffer, &length, 1); }), NTE_BAD_FLAGS);
  CryptReleaseContext(provider, 0);
}

TEST_F(ContextTest, ReleaseRefusesFlagsAndReleasesOnce) {
  HCRYPTPROV provider = 0;
  ASSERT_TRUE(CryptAcquireContextA(&provider, "carol", nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET));
  EXPECT_EQ(FailureOf([&] { return CryptReleaseContext(provider, 1); }), NTE_BAD_FLAGS);
  EXPECT_TRUE(CryptReleaseContext(provider, 0)) << "the refused release kept the context";
  EXPECT_EQ(FailureOf([&] { return CryptReleaseContext(provider, 0); }), ERROR_INVALID_HANDLE);
}

// The environment is read at each acquire: XDG_DATA_HOME when it is an
// absolute path, else $HOME/.local/share.
TEST_F(ContextTest, FindsTheStoreWhereTheEnvironmentSays) {
  struct Case {
    const char* what;
    std::optional<std::string> dataHome;
    fs::path expectedStore;
  };
  const fs::path other = home_.Root() / "elsewhere" / "data";
  const fs::path fallback = home_.Root() / ".local" / "share" / "cipherdesk" / "keys";
  const Case cases[] = {
      {"XDG_DATA_HOME, created if missing", other.string(), other / "cipherdesk" / "keys"},
      {"XDG_DATA_HOME unset", std::nullopt, fallback},
      {"XDG_DATA_HOME empty", std::string(), fallback},
      {"XDG_DATA_HOME relative", std::string("relative/data"), fallback},
  };
  int n = 0;
  for (const Case& c : cases) {
    ::setenv("HOME", home_.Root().c_str(), 1);
    if (c.dataHome) {
      ::setenv("XDG_DATA_HOME", c.dataHome->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    // Appended rather than `"c" + std::to_string(...)`: at -O3 GCC 12 reports a
    // false -Wrestrict overlap inside that operator+ (GCC bug 105329).
    std::string name = "c";
    name += std::to_string(n++);
    EXPECT_EQ(AcquireFailure(name.c_str(), nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET), kSucceeded) << c.what;
    EXPECT_TRUE(fs::is_directory(c.expectedStore / name)) << c.what;
    EXPECT_EQ(AcquireFailure(name.c_str(), nullptr, PROV_RSA_FULL, 0), kSucceeded) << c.what;
  }
  EXPECT_EQ(ModeOf(other), 0700u) << "a missing data home is made private";
  EXPECT_FALSE(fs::exists(fs::current_path() / "relative")) << "a relative XDG_DATA_HOME is ignored";

  // A context keeps the store it was opened on.
  ::setenv("XDG_DATA_HOME", other.c_str(), 1);
  HCRYPTPROV provider = 0;
  ASSERT_TRUE(CryptAcquireContextA(&provider, "c0", nullptr, PROV_RSA_FULL, 0));
  ::setenv("XDG_DATA_HOME", home_.DataHome().c_str(), 1);
  HCRYPTKEY key = 0;
  EXPECT_EQ(FailureOf([&] { return CryptGetUserKey(provider, AT_KEYEXCHANGE, &key); }), NTE_NO_KEY);
  EXPECT_EQ(AcquireFailure("c0", nullptr, PROV_RSA_FULL, 0), NTE_BAD_KEYSET);
  CryptReleaseContext(provider, 0);
}

}  // namespace
}  // namespace cipherdesk::cryptoapi::test
