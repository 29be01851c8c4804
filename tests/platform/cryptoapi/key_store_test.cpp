// The key store on disk: modes, refusal of stores others could tamper with,
// damaged files, crashes while writing and two processes at once.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include <gmock/gmock.h>

#include "platform/kernel/atomic_file_seam.h"
#include "platform/kernel/fd_io.h"
#include "platform/keys/key_store.h"
#include "platform/keys/pair_write_hook_seam.h"
#include "tests/platform/cryptoapi/provider_test_support.h"
#include "tests/support/quoted.h"
#include "tests/support/tree_snapshot.h"

namespace cipherdesk::cryptoapi::test {
namespace {

namespace fs = std::filesystem;
using testing::KeyKind;

struct stat StatusOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

unsigned ModeOf(const fs::path& path) { return StatusOf(path).st_mode & 07777; }

using testing::Snapshot;

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class KeyStoreTest : public ::testing::Test {
 protected:
  void TearDown() override { SetPairWriteHookForTesting(nullptr); }

  fs::path Container(const std::string& name) const { return home_.KeyStore() / name; }

  static DWORD AcquireFailure(const char* container, DWORD flags, HCRYPTPROV* kept = nullptr) {
    HCRYPTPROV provider = 0;
    const DWORD error =
        FailureOf([&] { return CryptAcquireContextA(&provider, container, nullptr, PROV_RSA_FULL, flags); });
    if (kept != nullptr) {
      *kept = provider;
    } else if (provider != 0) {
      CryptReleaseContext(provider, 0);
    }
    return error;
  }

  static DWORD UserKeyFailure(HCRYPTPROV provider, DWORD whichPair) {
    HCRYPTKEY key = 0;
    return FailureOf([&] { return CryptGetUserKey(provider, whichPair, &key); });
  }

  static DWORD GenKeyFailure(HCRYPTPROV provider, DWORD whichPair) {
    HCRYPTKEY key = 0;
    return FailureOf([&] { return CryptGenKey(provider, whichPair, 0, &key); });
  }

  DWORD ImportFailure(HCRYPTPROV provider) {
    const Bytes blob = SimpleBlobAround(WrapKey(CachedPair(KeyKind::Exchange), Bytes(16, 9)));
    HCRYPTKEY key = 0;
    return FailureOf(
        [&] { return CryptImportKey(provider, blob.data(), static_cast<DWORD>(blob.size()), 0, 0, &key); });
  }

  testing::TempHome home_;
};

constexpr DWORD kSucceeded = 0xFFFFFFFFu;

TEST_F(KeyStoreTest, GeneratesPrivatePairsThatOpensslReadsAndKeepsThem) {
  HCRYPTPROV provider = 0;
  ASSERT_EQ(AcquireFailure("dave", CRYPT_NEWKEYSET, &provider), kSucceeded);
  EXPECT_EQ(UserKeyFailure(provider, AT_SIGNATURE), NTE_NO_KEY);
  EXPECT_EQ(UserKeyFailure(provider, AT_KEYEXCHANGE), NTE_NO_KEY);

  HCRYPTKEY signature = 0;
  HCRYPTKEY exchange = 0;
  ASSERT_TRUE(CryptGenKey(provider, AT_SIGNATURE, 0, &signature)) << std::hex << GetLastError();
  ASSERT_TRUE(CryptGenKey(provider, AT_KEYEXCHANGE, 0, &exchange)) << std::hex << GetLastError();
  EXPECT_EQ(NamesIn(Container("dave")), (std::set<std::string>{"exchange.pem", "signature.pem"}));
  EXPECT_EQ(ModeOf(Container("dave")), 0700u);
  for (const char* file : {"signature.pem", "exchange.pem"}) {
    const fs::path path = Container("dave") / file;
    EXPECT_EQ(ModeOf(path), 0600u) << file;
    EXPECT_TRUE(testing::ReadFile(path).starts_with("-----BEGIN PRIVATE KEY-----\n")) << file;
    const fs::path text = home_.Root() / "pkey.txt";
    ASSERT_TRUE(Shell("openssl pkey -noout -text -in '" + path.string() + "' > '" + text.string() + "'")) << file;
    const std::string description = testing::ReadFile(text);
    EXPECT_NE(description.find("Private-Key: (3072 bit"), std::string::npos) << file;
    EXPECT_NE(description.find("publicExponent: 65537 (0x10001)"), std::string::npos) << file;
  }
  EXPECT_NE(testing::ReadFile(Container("dave") / "signature.pem"),
            testing::ReadFile(Container("dave") / "exchange.pem"));

  // The stored file is the pair in use: openssl unwraps what we wrap.
  HCRYPTKEY sessionKey = 0;
  ASSERT_TRUE(CryptGenKey(provider, CALG_RC4, CRYPT_EXPORTABLE, &sessionKey));
  Bytes blob(testing::kBlobLength);
  DWORD length = testing::kBlobLength;
  ASSERT_TRUE(CryptExportKey(sessionKey, exchange, SIMPLEBLOB, 0, blob.data(), &length));
  testing::WriteFile(home_.Root() / "wrapped.bin", std::string(blob.rbegin(), blob.rend() - 12));
  EXPECT_TRUE(Shell("openssl pkeyutl -decrypt -pkeyopt rsa_padding_mode:pkcs1 -inkey '" +
                    (Container("dave") / "exchange.pem").string() + "' -in '" +
                    (home_.Root() / "wrapped.bin").string() + "' -out '" + (home_.Root() / "key.bin").string() + "'"));
  EXPECT_EQ(testing::ReadFile(home_.Root() / "key.bin").size(), 16u);

  // A stored pair is never replaced; generating again hands out the stored one.
  const auto before = Snapshot(home_.Root() / "data");
  HCRYPTKEY again = 0;
  ASSERT_TRUE(CryptGenKey(provider, AT_KEYEXCHANGE, CRYPT_EXPORTABLE | (3072u << 16), &again));
  EXPECT_EQ(Snapshot(home_.Root() / "data"), before);
  HCRYPTKEY imported = 0;
  ASSERT_TRUE(CryptImportKey(provider, blob.data(), length, again, 0, &imported)) << std::hex << GetLastError();
  CryptReleaseContext(provider, 0);
}

TEST_F(KeyStoreTest, GenKeyRefusesWhatItCannotMake) {
  testing::PlantKeyContainer(home_.KeyStore(), "alice");
  HCRYPTPROV provider = 0;
  ASSERT_EQ(AcquireFailure("alice", 0, &provider), kSucceeded);
  struct Case {
    const char* what;
    ALG_ID algid;
    DWORD flags;
    DWORD error;
  };
  const Case cases[] = {
      {"a 1024-bit pair", AT_SIGNATURE, 1024u << 16, NTE_BAD_FLAGS},
      {"a pair with an unknown flag", AT_KEYEXCHANGE, 0x4, NTE_BAD_FLAGS},
      {"a 40-bit RC4 key", CALG_RC4, CRYPT_EXPORTABLE | (40u << 16), NTE_BAD_FLAGS},
      {"RC4 with an unknown flag", CALG_RC4, 0x100, NTE_BAD_FLAGS},
      {"an MD5 key", CALG_MD5, 0, NTE_BAD_ALGID},
      {"pair type 3", 3, 0, NTE_BAD_ALGID},
      {"CALG_RSA_KEYX", CALG_RSA_KEYX, 0, NTE_BAD_ALGID},
  };
  for (const Case& c : cases) {
    HCRYPTKEY key = 0;
    EXPECT_EQ(FailureOf([&] { return CryptGenKey(provider, c.algid, c.flags, &key); }), c.error) << c.what;
  }
  EXPECT_EQ(UserKeyFailure(provider, 3), NTE_BAD_KEY);
  HCRYPTKEY key = 0;
  EXPECT_TRUE(CryptGenKey(provider, CALG_RC4, 128u << 16, &key)) << "128 bits is RC4's length here";
  CryptReleaseContext(provider, 0);
}

// What a refusal is checked on: the folders and the pair file, each with a
// permission bit for others or a stranger as its owner.
struct Tampering {
  const char* where;  // relative to the data home
  const char* how;
};

class KeyStoreRefusal : public KeyStoreTest, public ::testing::WithParamInterface<Tampering> {};

TEST_P(KeyStoreRefusal, RefusesAStoreOthersCouldChangeAndWritesNothing) {
  testing::PlantKeyContainer(home_.KeyStore(), "alice");
  const fs::path target = home_.DataHome() / GetParam().where;
  const std::string how = GetParam().how;
  if (how == "stranger") {
    ASSERT_EQ(::lchown(target.c_str(), 65534, 65534), 0);
  } else {
    const unsigned extra = how == "group-readable" ? 0040 : how == "group-writable" ? 0020 : 0001;
    ASSERT_EQ(::chmod(target.c_str(), ModeOf(target) | extra), 0);
  }
  const auto before = Snapshot(home_.DataHome());

  const bool isPairFile = target.filename() == "exchange.pem";
  if (isPairFile) {
    HCRYPTPROV provider = 0;
    ASSERT_EQ(AcquireFailure("alice", 0, &provider), kSucceeded);
    EXPECT_EQ(UserKeyFailure(provider, AT_KEYEXCHANGE), NTE_PERM);
    EXPECT_EQ(GenKeyFailure(provider, AT_KEYEXCHANGE), NTE_PERM);
    EXPECT_EQ(ImportFailure(provider), NTE_PERM);
    EXPECT_EQ(UserKeyFailure(provider, AT_SIGNATURE), kSucceeded) << "the other pair is fine";
    CryptReleaseContext(provider, 0);
  } else {
    EXPECT_EQ(AcquireFailure("alice", 0), NTE_PERM);
    if (target.filename() != "alice") {
      EXPECT_EQ(AcquireFailure("newcomer", CRYPT_NEWKEYSET), NTE_PERM);
    }
  }
  EXPECT_EQ(Snapshot(home_.DataHome()), before);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, KeyStoreRefusal,
                         ::testing::Values(Tampering{"cipherdesk", "group-readable"},
                                           Tampering{"cipherdesk", "stranger"},
                                           Tampering{"cipherdesk/keys", "other-searchable"},
                                           Tampering{"cipherdesk/keys", "stranger"},
                                           Tampering{"cipherdesk/keys/alice", "group-writable"},
                                           Tampering{"cipherdesk/keys/alice", "stranger"},
                                           Tampering{"cipherdesk/keys/alice/exchange.pem", "group-readable"},
                                           Tampering{"cipherdesk/keys/alice/exchange.pem", "other-searchable"},
                                           Tampering{"cipherdesk/keys/alice/exchange.pem", "stranger"}),
                         [](const auto& info) {
                           std::string name = std::string(info.param.where) + "_" + info.param.how;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// A symbolic link anywhere in the store could send reads and writes
// elsewhere: each is refused, and its target is left alone.
TEST_F(KeyStoreTest, RefusesSymbolicLinksInTheStore) {
  const char* levels[] = {"cipherdesk", "cipherdesk/keys", "cipherdesk/keys/alice",
                          "cipherdesk/keys/alice/exchange.pem"};
  for (const char* level : levels) {
    SCOPED_TRACE(level);
    fs::remove_all(home_.DataHome() / "cipherdesk");
    fs::remove_all(home_.Root() / "real");
    testing::PlantKeyContainer(home_.KeyStore(), "alice");
    const fs::path link = home_.DataHome() / level;
    const fs::path real = home_.Root() / "real" / link.filename();
    fs::create_directories(real.parent_path());
    ASSERT_EQ(::chmod(real.parent_path().c_str(), 0700), 0);
    fs::rename(link, real);
    fs::create_symlink(real, link);
    const auto before = Snapshot(home_.Root());

    if (link.filename() == "exchange.pem") {
      HCRYPTPROV provider = 0;
      ASSERT_EQ(AcquireFailure("alice", 0, &provider), kSucceeded);
      EXPECT_EQ(UserKeyFailure(provider, AT_KEYEXCHANGE), NTE_PERM);
      EXPECT_EQ(GenKeyFailure(provider, AT_KEYEXCHANGE), NTE_PERM);
      CryptReleaseContext(provider, 0);
    } else {
      EXPECT_EQ(AcquireFailure("alice", 0), NTE_PERM);
      EXPECT_NE(AcquireFailure("alice", CRYPT_NEWKEYSET), kSucceeded);
      if (link.filename() != "alice") {
        EXPECT_EQ(AcquireFailure("newcomer", CRYPT_NEWKEYSET), NTE_PERM);
      }
    }
    EXPECT_EQ(Snapshot(home_.Root()), before);
  }
}

// A pair file that cannot be used is reported, never replaced.
TEST_F(KeyStoreTest, DamagedPairFileFailsAndStaysAsItIs) {
  const fs::path work = home_.Root();
  const std::string goodPem = testing::ReadFile(testing::CachedPairPem(KeyKind::Exchange));
  auto opensslOutput = [&](const std::string& command) {
    EXPECT_TRUE(Shell(command + " -out '" + (work / "made.pem").string() + "' 2>/dev/null")) << command;
    return testing::ReadFile(work / "made.pem");
  };
  // Appended, not `"'" + ...`: see Snapshot() for the GCC 12 false positive.
  std::string cached = "'";
  cached += testing::CachedPairPem(KeyKind::Exchange).string();
  cached += '\'';
  const std::pair<const char*, std::string> contents[] = {
      {"text", "this is not a key\n"},
      {"empty", ""},
      {"cut in half", goodPem.substr(0, goodPem.size() / 2)},
      {"one flipped base64 character",
       [&] {
         std::string pem = goodPem;
         pem[200] = pem[200] == 'A' ? 'B' : 'A';
         return pem;
       }()},
      {"public key only", opensslOutput("openssl pkey -pubout -in " + cached)},
      {"password-protected", opensslOutput("openssl pkcs8 -topk8 -v2 aes-128-cbc -passout pass:secret -in " + cached)},
      {"far too long", goodPem + std::string(100000, '\n')},
  };
  const Bytes blob = SimpleBlobAround(WrapKey(CachedPair(KeyKind::Exchange), Bytes(16, 3)));
  for (const auto& [what, content] : contents) {
    SCOPED_TRACE(what);
    testing::PlantKeyContainer(home_.KeyStore(), "alice");
    testing::PlantPem(home_.KeyStore(), "alice", KeyKind::Exchange, content);
    const auto before = Snapshot(home_.DataHome());
    HCRYPTPROV provider = 0;
    ASSERT_EQ(AcquireFailure("alice", 0, &provider), kSucceeded);
    EXPECT_EQ(UserKeyFailure(provider, AT_KEYEXCHANGE), NTE_KEYSET_ENTRY_BAD);
    EXPECT_EQ(GenKeyFailure(provider, AT_KEYEXCHANGE), NTE_KEYSET_ENTRY_BAD);
    HCRYPTKEY key = 0;
    EXPECT_EQ(
        FailureOf([&] { return CryptImportKey(provider, blob.data(), static_cast<DWORD>(blob.size()), 0, 0, &key); }),
        NTE_KEYSET_ENTRY_BAD);
    EXPECT_EQ(UserKeyFailure(provider, AT_SIGNATURE), kSucceeded);
    EXPECT_EQ(Snapshot(home_.DataHome()), before);
    CryptReleaseContext(provider, 0);
  }

  // Not a file at all.
  fs::remove(Container("alice") / "exchange.pem");
  ASSERT_EQ(::mkdir((Container("alice") / "exchange.pem").c_str(), 0700), 0);
  HCRYPTPROV provider = 0;
  ASSERT_EQ(AcquireFailure("alice", 0, &provider), kSucceeded);
  EXPECT_EQ(UserKeyFailure(provider, AT_KEYEXCHANGE), NTE_KEYSET_ENTRY_BAD);
  EXPECT_EQ(GenKeyFailure(provider, AT_KEYEXCHANGE), NTE_KEYSET_ENTRY_BAD);
  EXPECT_TRUE(fs::is_directory(Container("alice") / "exchange.pem"));
  CryptReleaseContext(provider, 0);
}

// A readable key that is too weak or not RSA, planted or left by an old tool,
// is refused with NTE_BAD_KEY and never replaced; the refusal kept names the
// file, the algorithm and the size (the command line words it).
TEST_F(KeyStoreTest, WeakOrForeignPairFileIsRefusedWithItsSizeNamed) {
  const fs::path work = home_.Root() / "work";
  fs::create_directories(work);
  auto generated = [&](const std::string& options) {
    EXPECT_TRUE(Shell("openssl genpkey " + options + " -out '" + (work / "made.pem").string() + "' 2>/dev/null"))
        << options;
    return testing::ReadFile(work / "made.pem");
  };
  const struct {
    const char* what;
    std::string pem;
    std::string algorithm;
    unsigned bits;
  } cases[] = {
      {"512 bits", generated("-algorithm RSA -pkeyopt rsa_keygen_bits:512"), "RSA", 512},
      {"1024 bits", generated("-algorithm RSA -pkeyopt rsa_keygen_bits:1024"), "RSA", 1024},
      {"2047 bits", generated("-algorithm RSA -pkeyopt rsa_keygen_bits:2047"), "RSA", 2047},
      {"an EC key", generated("-algorithm EC -pkeyopt ec_paramgen_curve:P-256"), "EC", 256},
  };
  for (const auto& [what, pem, algorithm, bits] : cases) {
    SCOPED_TRACE(what);
    testing::PlantKeyContainer(home_.KeyStore(), "alice");
    const fs::path file = testing::PlantPem(home_.KeyStore(), "alice", KeyKind::Exchange, pem);
    const auto before = Snapshot(home_.DataHome());
    HCRYPTPROV provider = 0;
    ASSERT_EQ(AcquireFailure("alice", 0, &provider), kSucceeded);
    ClearKeyRefusal();
    EXPECT_EQ(UserKeyFailure(provider, AT_KEYEXCHANGE), NTE_BAD_KEY);
    const std::optional<KeyRefusal> refusal = LastKeyRefusal();
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->file, file.string());
    EXPECT_EQ(refusal->key.algorithm, algorithm);
    EXPECT_EQ(refusal->key.bits, bits);
    EXPECT_EQ(GenKeyFailure(provider, AT_KEYEXCHANGE), NTE_BAD_KEY);
    EXPECT_EQ(UserKeyFailure(provider, AT_SIGNATURE), kSucceeded);
    EXPECT_EQ(Snapshot(home_.DataHome()), before);
    CryptReleaseContext(provider, 0);
  }
  // 2048 bits is enough.
  testing::PlantPem(home_.KeyStore(), "alice", KeyKind::Exchange,
                    generated("-algorithm RSA -pkeyopt rsa_keygen_bits:2048"));
  HCRYPTPROV provider = 0;
  ASSERT_EQ(AcquireFailure("alice", 0, &provider), kSucceeded);
  EXPECT_EQ(UserKeyFailure(provider, AT_KEYEXCHANGE), kSucceeded);
  CryptReleaseContext(provider, 0);
}

// Also accepted: the traditional "BEGIN RSA PRIVATE KEY" form.
TEST_F(KeyStoreTest, ReadsTraditionalRsaPem) {
  testing::PlantKeyContainer(home_.KeyStore(), "alice");
  const fs::path traditional = home_.Root() / "traditional.pem";
  ASSERT_TRUE(Shell("openssl pkey -traditional -in '" + testing::CachedPairPem(KeyKind::Exchange).string() +
                    "' -out '" + traditional.string() + "'"));
  ASSERT_TRUE(testing::ReadFile(traditional).starts_with("-----BEGIN RSA PRIVATE KEY-----"));
  testing::PlantPem(home_.KeyStore(), "alice", KeyKind::Exchange, testing::ReadFile(traditional));
  HCRYPTPROV provider = 0;
  ASSERT_EQ(AcquireFailure("alice", 0, &provider), kSucceeded);
  EXPECT_EQ(ImportFailure(provider), kSucceeded);
  CryptReleaseContext(provider, 0);
}

// The child's work: set up both pairs of `container`; exits 0 if done.
[[noreturn]] void SetUpPairsAndExit(const char* container) {
  HCRYPTPROV provider = 0;
  HCRYPTKEY key = 0;
  const bool done = CryptAcquireContextA(&provider, container, nullptr, PROV_RSA_FULL, 0) &&
                    CryptGenKey(provider, AT_SIGNATURE, 0, &key) && CryptGenKey(provider, AT_KEYEXCHANGE, 0, &key);
  ::_exit(done ? 0 : 1);
}

PairWriteStage stageToDieAt;

void DieAtChosenStage(PairWriteStage stage) {
  if (stage == stageToDieAt) ::raise(SIGKILL);
}

// How many pair writes reach stageToDieAt and go on before one dies there.
int writesToLetThrough = 0;

void DieAtChosenStageOfAChosenWrite(PairWriteStage stage) {
  if (stage == stageToDieAt && writesToLetThrough-- == 0) ::raise(SIGKILL);
}

// Through an unnamed file a dead writer leaves nothing; through a named
// temporary file (a file system without unnamed ones) it may leave that
// file, which the next call under the container lock clears away.
TEST_F(KeyStoreTest, CrashAtAnyStepOfAWriteLeavesThePairWholeOrAbsent) {
  const PairWriteStage stages[] = {PairWriteStage::TemporaryCreated, PairWriteStage::TemporaryHalfWritten,
                                   PairWriteStage::TemporarySynced, PairWriteStage::Linked};
  int round = 0;
  for (const bool named : {false, true}) {
    for (PairWriteStage stage : stages) {
      const std::string container = "crash" + std::to_string(round++);
      SCOPED_TRACE(container + (named ? " through a named temporary file" : " through an unnamed file"));
      ASSERT_EQ(AcquireFailure(container.c_str(), CRYPT_NEWKEYSET), kSucceeded);
      testing::PlantPair(home_.KeyStore(), container, KeyKind::Signature);

      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        stageToDieAt = stage;
        kernel::ForceNamedTemporaryFilesForTesting(named);
        SetPairWriteHookForTesting(DieAtChosenStage);
        SetUpPairsAndExit(container.c_str());
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child should have died mid-write";

      const fs::path pairFile = Container(container) / "exchange.pem";
      const bool linked = stage == PairWriteStage::Linked;
      EXPECT_EQ(fs::exists(pairFile), linked);
      const std::size_t leftover = named && !linked ? 1 : 0;
      EXPECT_EQ(NamesIn(Container(container)).size(), (linked ? 2u : 1u) + leftover)
          << "only a named temporary file of a writer that died before naming it may be left";
      if (linked) {
        EXPECT_TRUE(RsaKeyPair::FromPem(testing::ReadFile(pairFile))) << "a linked pair is whole";
      }

      // The store stays usable, and the next call that takes the container
      // lock clears the leftovers (here one that finds its pair stored).
      HCRYPTPROV provider = 0;
      ASSERT_EQ(AcquireFailure(container.c_str(), 0, &provider), kSucceeded);
      EXPECT_EQ(UserKeyFailure(provider, AT_KEYEXCHANGE), linked ? kSucceeded : NTE_NO_KEY);
      const std::string linkedPem = linked ? testing::ReadFile(pairFile) : "";
      EXPECT_EQ(GenKeyFailure(provider, AT_SIGNATURE), kSucceeded);
      const std::set<std::string> expected =
          linked ? std::set<std::string>{"exchange.pem", "signature.pem"} : std::set<std::string>{"signature.pem"};
      EXPECT_EQ(NamesIn(Container(container)), expected);
      if (linked) {
        EXPECT_EQ(testing::ReadFile(pairFile), linkedPem);
      }
      CryptReleaseContext(provider, 0);
    }
  }
}

// A new container's two pairs are one unit: a setup that dies once the
// signature pair is stored, or at any step of storing the exchange pair
// before it has its name, leaves a container that the next run sees without
// either pair, and makes both anew; one that dies just after leaves both.
TEST_F(KeyStoreTest, DeathBetweenTheTwoPairsOfANewContainerLeavesNeitherOrBoth) {
  struct Moment {
    const char* what;
    int writesBefore;
    PairWriteStage stage;
  };
  const Moment moments[] = {
      {"the signature pair stored", 0, PairWriteStage::Linked},
      {"the exchange pair's file made", 1, PairWriteStage::TemporaryCreated},
      {"the exchange pair half written", 1, PairWriteStage::TemporaryHalfWritten},
      {"the exchange pair synced", 1, PairWriteStage::TemporarySynced},
      {"the exchange pair stored", 1, PairWriteStage::Linked},
  };
  int round = 0;
  for (const bool named : {false, true}) {
    for (const Moment& moment : moments) {
      // Only a write in progress is made another way through a named file.
      if (named && moment.stage == PairWriteStage::Linked) continue;
      const std::string container = "unit" + std::to_string(round++);
      SCOPED_TRACE(std::string(moment.what) + (named ? ", through named temporary files" : ""));
      ASSERT_EQ(AcquireFailure(container.c_str(), CRYPT_NEWKEYSET), kSucceeded);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        stageToDieAt = moment.stage;
        writesToLetThrough = moment.writesBefore;
        kernel::ForceNamedTemporaryFilesForTesting(named);
        SetPairWriteHookForTesting(DieAtChosenStageOfAChosenWrite);
        SetUpPairsAndExit(container.c_str());
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child should have died mid-setup";

      const bool both = moment.writesBefore == 1 && moment.stage == PairWriteStage::Linked;
      const DWORD expected = both ? kSucceeded : NTE_NO_KEY;
      HCRYPTPROV provider = 0;
      ASSERT_EQ(AcquireFailure(container.c_str(), 0, &provider), kSucceeded);
      EXPECT_EQ(UserKeyFailure(provider, AT_SIGNATURE), expected);
      EXPECT_EQ(UserKeyFailure(provider, AT_KEYEXCHANGE), expected);
      const std::string exchangeBefore = both ? testing::ReadFile(Container(container) / "exchange.pem") : "";
      // The next setup clears what was left and ends with both pairs.
      EXPECT_EQ(GenKeyFailure(provider, AT_SIGNATURE), kSucceeded);
      EXPECT_EQ(GenKeyFailure(provider, AT_KEYEXCHANGE), kSucceeded);
      CryptReleaseContext(provider, 0);
      EXPECT_EQ(NamesIn(Container(container)), (std::set<std::string>{"exchange.pem", "signature.pem"}));
      if (both) {
        EXPECT_EQ(testing::ReadFile(Container(container) / "exchange.pem"), exchangeBefore);
      }
    }
  }
}

// A temporary file that a writer of an older version left (".tmp-...") is
// cleared away like today's.
TEST_F(KeyStoreTest, AnOldWritersTemporaryFileIsClearedAway) {
  ASSERT_EQ(AcquireFailure("old", CRYPT_NEWKEYSET), kSucceeded);
  testing::PlantPair(home_.KeyStore(), "old", KeyKind::Signature);
  testing::WriteFile(Container("old") / ".tmp-exchange.pem-4242-0", "half a pem");
  HCRYPTPROV provider = 0;
  ASSERT_EQ(AcquireFailure("old", 0, &provider), kSucceeded);
  EXPECT_EQ(GenKeyFailure(provider, AT_KEYEXCHANGE), kSucceeded);
  EXPECT_EQ(NamesIn(Container("old")), (std::set<std::string>{"exchange.pem", "signature.pem"}));
  CryptReleaseContext(provider, 0);
}

// The moments of the kill are random, so that runs together reach every step
// of a write. The seed is printed; CIPHERDESK_TEST_SEED=<that number> runs
// the same moments again (as far as the machine's timing repeats).
unsigned KillSeed() {
  if (const char* fixed = std::getenv("CIPHERDESK_TEST_SEED"); fixed != nullptr && *fixed != '\0') {
    return static_cast<unsigned>(std::stoul(fixed));
  }
  return std::random_device{}();
}

TEST_F(KeyStoreTest, KillAtARandomMomentLeavesAUsableStore) {
  const unsigned seed = KillSeed();
  std::cout << "kill moments from seed " << seed << " (CIPHERDESK_TEST_SEED=" << seed << " repeats them)\n";
  RecordProperty("seed", std::to_string(seed));
  SCOPED_TRACE("CIPHERDESK_TEST_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  for (int round = 0; round < 4; ++round) {
    const std::string container = "killed" + std::to_string(round);
    SCOPED_TRACE(container);
    ASSERT_EQ(AcquireFailure(container.c_str(), CRYPT_NEWKEYSET), kSucceeded);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) SetUpPairsAndExit(container.c_str());
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 900000));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    HCRYPTPROV provider = 0;
    ASSERT_EQ(AcquireFailure(container.c_str(), 0, &provider), kSucceeded);
    // Both pairs or neither.
    const DWORD signature = UserKeyFailure(provider, AT_SIGNATURE);
    EXPECT_TRUE(signature == kSucceeded || signature == NTE_NO_KEY) << std::hex << signature;
    EXPECT_EQ(UserKeyFailure(provider, AT_KEYEXCHANGE), signature);
    for (const std::string& name : NamesIn(Container(container))) {
      if (name.ends_with(".pem")) {
        EXPECT_TRUE(RsaKeyPair::FromPem(testing::ReadFile(Container(container) / name))) << name;
        EXPECT_EQ(ModeOf(Container(container) / name), 0600u) << name;
      }
    }
    CryptReleaseContext(provider, 0);
  }
}

bool ReadExactly(int fd, Bytes& out) {
  return cipherdesk::kernel::ReadFull(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size());
}

// What the setup code of the program does (open, else create, then make each
// missing pair), followed by a probe: a key derived from "probe", exported
// under each pair and written to `out`.
[[noreturn]] void SetUpLikeTheProgramAndExit(int start, int out) {
  char go = 0;
  if (::read(start, &go, 1) < 0) ::_exit(2);
  HCRYPTPROV provider = 0;
  if (!CryptAcquireContextA(&provider, "shared", nullptr, PROV_RSA_FULL, 0) &&
      !CryptAcquireContextA(&provider, "shared", nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET) &&
      !CryptAcquireContextA(&provider, "shared", nullptr, PROV_RSA_FULL, 0)) {
    ::_exit(3);
  }
  HCRYPTKEY pairs[2] = {};
  const DWORD pairTypes[2] = {AT_SIGNATURE, AT_KEYEXCHANGE};
  for (int i = 0; i < 2; ++i) {
    if (!CryptGetUserKey(provider, pairTypes[i], &pairs[i]) &&
        (GetLastError() != NTE_NO_KEY || !CryptGenKey(provider, pairTypes[i], 0, &pairs[i]))) {
      ::_exit(4);
    }
  }
  HCRYPTHASH hash = 0;
  HCRYPTKEY probe = 0;
  const BYTE text[] = {'p', 'r', 'o', 'b', 'e'};
  if (!CryptCreateHash(provider, CALG_MD5, 0, 0, &hash) || !CryptHashData(hash, text, 5, 0) ||
      !CryptDeriveKey(provider, CALG_RC4, hash, CRYPT_EXPORTABLE, &probe)) {
    ::_exit(5);
  }
  for (HCRYPTKEY pair : pairs) {
    BYTE blob[testing::kBlobLength];
    DWORD length = sizeof blob;
    if (!CryptExportKey(probe, pair, SIMPLEBLOB, 0, blob, &length) ||
        ::write(out, blob, length) != static_cast<ssize_t>(testing::kBlobLength))
      ::_exit(6);
  }
  ::_exit(0);
}

TEST_F(KeyStoreTest, TwoProcessesSettingUpOneContainerEndWithOnePairOfEachKind) {
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  struct Child {
    pid_t pid;
    int out;
  };
  std::vector<Child> children;
  for (int i = 0; i < 2; ++i) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(start[1]);
      ::close(out[0]);
      SetUpLikeTheProgramAndExit(start[0], out[1]);
    }
    ::close(out[1]);
    children.push_back({pid, out[0]});
  }
  ::close(start[0]);
  ::close(start[1]);  // both children start now

  std::vector<Bytes> blobs;
  for (const Child& child : children) {
    for (int i = 0; i < 2; ++i) {
      Bytes blob(testing::kBlobLength);
      EXPECT_TRUE(ReadExactly(child.out, blob));
      blobs.push_back(blob);
    }
    ::close(child.out);
    int status = 0;
    ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  }

  ASSERT_EQ(NamesIn(Container("shared")), (std::set<std::string>{"exchange.pem", "signature.pem"}));
  const auto stored = [&](const char* file) {
    auto pair = RsaKeyPair::FromPem(testing::ReadFile(Container("shared") / file));
    EXPECT_TRUE(pair) << file;
    return *pair;
  };
  const RsaKeyPair pairs[2] = {stored("signature.pem"), stored("exchange.pem")};
  // Each child's probe key, unwrapped with the stored pairs, is MD5("probe")
  // as md5sum gives it.
  for (std::size_t i = 0; i < blobs.size(); ++i) {
    const auto unwrapped = pairs[i % 2].DecryptPkcs1(Bytes(blobs[i].rbegin(), blobs[i].rend() - 12));
    ASSERT_TRUE(unwrapped) << "blob " << i << " was not made with the stored pair";
    EXPECT_EQ(ToHex(Bytes(unwrapped->begin(), unwrapped->end())), "8da843ff65205a61374b09b81ed0fa35");
  }
}

}  // namespace
}  // namespace cipherdesk::cryptoapi::test
