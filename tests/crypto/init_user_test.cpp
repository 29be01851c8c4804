// Key container setup: it creates exactly what is missing, says so in the
// right order, and a failing step leaves the rest for the next call.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "crypto/cipher_procedures.h"
#include "crypto/procedure_messages.h"
#include "platform/cryptoapi/cryptoapi.h"
#include "platform/kernel/codepage950.h"
#include "platform/keys/pairs_ahead.h"
#include "tests/crypto/openssl_reference.h"
#include "tests/crypto/procedure_fixture.h"
#include "tests/support/key_cache.h"

namespace cipherdesk::testing {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr const char* kCreateSignature = "Create signature key pair\n";
constexpr const char* kCreateExchange = "Create key exchange key pair\n";

std::string CreateContainerMessage() { return "Create key container '" + LoginName() + "'\n"; }

// Where the store stands before the call.
enum class Store { kFresh, kEmptyContainer, kSignatureOnly, kComplete };

class InitUserTest : public ProcedureTest {
 protected:
  void Prepare(Store store) const {
    if (store == Store::kEmptyContainer) {
      HCRYPTPROV provider = 0;
      ASSERT_TRUE(CryptAcquireContextA(&provider, nullptr, MS_DEF_PROV_A, PROV_RSA_FULL, CRYPT_NEWKEYSET));
      CryptReleaseContext(provider, 0);
    }
    if (store == Store::kSignatureOnly || store == Store::kComplete) {
      PlantPair(home_.KeyStore(), LoginName(), KeyKind::Signature);
    }
    if (store == Store::kComplete) PlantPair(home_.KeyStore(), LoginName(), KeyKind::Exchange);
  }

  // Every file of the store with its content.
  [[nodiscard]] std::map<std::string, std::string> StoreContent() const {
    std::map<std::string, std::string> content;
    if (!std::filesystem::exists(home_.KeyStore())) return content;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.KeyStore())) {
      const std::string relative = std::filesystem::relative(entry.path(), home_.KeyStore()).string();
      content[relative] = entry.is_regular_file() ? ReadFile(entry.path()) : "<folder>";
    }
    return content;
  }

  // Runs InitUser and hands back what it showed.
  std::vector<std::string> RunInitUser() {
    ForgetMessages();
    procedures_.InitUser();
    return box_.messages;
  }
};

TEST_F(InitUserTest, FreshStoreGetsContainerAndBothPairsInThreeMessagesThenStaysSilent) {
  EXPECT_THAT(RunInitUser(), ElementsAreArray({CreateContainerMessage(), std::string(kCreateSignature),
                                               std::string(kCreateExchange)}));
  EXPECT_TRUE(KeyContainerReady());
  EXPECT_TRUE(std::filesystem::is_regular_file(SignaturePem()));
  EXPECT_TRUE(std::filesystem::is_regular_file(ExchangePem()));

  // Everything there: nothing shown, nothing on disk changed or replaced.
  const auto before = StoreContent();
  EXPECT_THAT(RunInitUser(), IsEmpty());
  EXPECT_EQ(StoreContent(), before);
}

TEST_F(InitUserTest, FirstUseThroughAProcedureSetsUpBeforeItsOwnMessage) {
  const std::string plain = SampleText(2500);
  WriteFile(PathOf("plain"), plain);
  EXPECT_TRUE(procedures_.FileEncrypt(PathOf("plain").c_str(), PathOf("enc").c_str(), nullptr));
  EXPECT_THAT(box_.messages, ElementsAreArray({CreateContainerMessage(), std::string(kCreateSignature),
                                               std::string(kCreateExchange), std::string("檔案加密作業完成！\n")}));
  // Each went out as its id, so that every surface can say it in its words.
  using messages::Id;
  EXPECT_THAT(box_.ids, ElementsAreArray({Id::kSetupContainerCreated, Id::kSetupSignatureCreating,
                                          Id::kSetupExchangeCreating, Id::kEncryptDone}));
  // The pairs are distinct keys, and the data was wrapped under the one
  // stored as exchange.pem: openssl alone recovers the plaintext with it.
  EXPECT_NE(ReadFile(SignaturePem()), ReadFile(ExchangePem()));
  EXPECT_EQ(openssl::DecryptKeyHeaderData(ReadFile(PathOf("enc")), ExchangePem()), plain);
}

struct SetupCase {
  const char* name;
  Store store;
  Seam seam;
  // "NAME" stands for the container's name.
  std::vector<std::string> shown;
  bool signatureAfter;
  bool exchangeAfter;
  // What the call after it shows, with no fault armed.
  std::vector<std::string> shownNext;
};

void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> WithName(std::vector<std::string> messages) {
  for (std::string& message : messages) {
    const std::string::size_type at = message.find("NAME");
    if (at != std::string::npos) message.replace(at, 4, LoginName());
  }
  return messages;
}

class InitUserSetupTest : public InitUserTest, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(InitUserSetupTest, ShowsExactlyWhatItDoesAndTheNextCallFinishesTheJob) {
  const SetupCase& c = GetParam();
  Prepare(c.store);
  Arm(c.seam);

  EXPECT_THAT(RunInitUser(), ElementsAreArray(WithName(c.shown)));
  DisarmAllSeams();
  EXPECT_EQ(std::filesystem::exists(SignaturePem()), c.signatureAfter);
  EXPECT_EQ(std::filesystem::exists(ExchangePem()), c.exchangeAfter);

  EXPECT_THAT(RunInitUser(), ElementsAreArray(WithName(c.shownNext)));
  EXPECT_TRUE(KeyContainerReady());
}

// The %x numbers: lower-case hexadecimal, no prefix, no leading zeros.
const SetupCase kSetupCases[] = {
    {"EmptyContainer", Store::kEmptyContainer, NoSeam(), {kCreateSignature, kCreateExchange}, true, true, {}},
    {"SignatureOnly", Store::kSignatureOnly, NoSeam(), {kCreateExchange}, true, true, {}},
    {"Complete", Store::kComplete, NoSeam(), {}, true, true, {}},
    {"NameUnreadable",
     Store::kFresh,
     ProviderFails("CryptGetProvParam", NTE_FAIL),
     {"Create key container ''\n", kCreateSignature, kCreateExchange},
     true,
     true,
     {}},
    // Every acquisition fails: the only message, and nothing looked up or made.
    {"ContainerCannotBeCreated",
     Store::kFresh,
     ProviderAlwaysFails("CryptAcquireContextA", NTE_FAIL),
     {"Error creating key container!\n"},
     false,
     false,
     {"Create key container 'NAME'\n", kCreateSignature, kCreateExchange}},
    // The first open finds no container, and by the time it is to be made
    // another process has made it: no error, on with the pairs.
    {"ContainerMadeMeanwhileElsewhere",
     Store::kComplete,
     ProviderFails("CryptAcquireContextA", NTE_BAD_KEYSET),
     {},
     true,
     true,
     {}},
    {"EmptyContainerMadeMeanwhileElsewhere",
     Store::kEmptyContainer,
     ProviderFails("CryptAcquireContextA", NTE_BAD_KEYSET),
     {kCreateSignature, kCreateExchange},
     true,
     true,
     {}},
    {"SignatureLookupFailsOnFreshStore",
     Store::kFresh,
     ProviderFails("CryptGetUserKey", NTE_FAIL),
     {"Create key container 'NAME'\n", "Error 80090020 during CryptGetUserKey (1)!\n"},
     false,
     false,
     {kCreateSignature, kCreateExchange}},
    {"SignatureLookupFailsInEmptyContainer",
     Store::kEmptyContainer,
     ProviderFails("CryptGetUserKey", NTE_BAD_KEYSET),
     {"Error 80090016 during CryptGetUserKey (1)!\n"},
     false,
     false,
     {kCreateSignature, kCreateExchange}},
    // The two pairs of a container that had neither are one unit: a setup
    // that ends after the first leaves it on disk but not in use, and the
    // next call makes both.
    {"ExchangeLookupFails",
     Store::kEmptyContainer,
     ProviderFails("CryptGetUserKey", NTE_NO_MEMORY, 1),
     {kCreateSignature, "Error 8009000e during CryptGetUserKey (2)!\n"},
     true,
     false,
     {kCreateSignature, kCreateExchange}},
    {"ExchangeLookupFailsWithBothPairsThere",
     Store::kComplete,
     ProviderFails("CryptGetUserKey", NTE_FAIL, 1),
     {"Error 80090020 during CryptGetUserKey (2)!\n"},
     true,
     true,
     {}},
    {"SignatureGenerationFails",
     Store::kEmptyContainer,
     ProviderFails("CryptGenKey", NTE_NO_MEMORY),
     {kCreateSignature, "Error 8009000e during CryptGenKey (1)!\n"},
     false,
     false,
     {kCreateSignature, kCreateExchange}},
    {"ExchangeGenerationFails",
     Store::kEmptyContainer,
     ProviderFails("CryptGenKey", ERROR_INVALID_HANDLE, 1),
     {kCreateSignature, kCreateExchange, "Error 6 during CryptGenKey (2)!\n"},
     true,
     false,
     {kCreateSignature, kCreateExchange}},
};

INSTANTIATE_TEST_SUITE_P(Stores, InitUserSetupTest, ::testing::ValuesIn(kSetupCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The threads of this process, as the kernel lists them.
std::size_t ThreadCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// What the store and the process look like at each message.
class WatchingMessageBox final : public ProcedureMessages {
 public:
  struct Moment {
    std::string message;
    std::size_t threads;
    bool signatureStored;
    bool exchangeStored;
  };

  WatchingMessageBox(std::filesystem::path signature, std::filesystem::path exchange)
      : signature_(std::move(signature)), exchange_(std::move(exchange)) {}

  void Show(const messages::Message& message) override {
    moments.push_back({cp950::ToUtf8(messages::Render(message)), ThreadCount(), std::filesystem::exists(signature_),
                       std::filesystem::exists(exchange_)});
  }

  std::vector<Moment> moments;

 private:
  std::filesystem::path signature_;
  std::filesystem::path exchange_;
};

// From the moment the container is made both pairs are being made, side by
// side (each by as many makers as the machine's cores allow), while its
// message is read; each is stored only after its own
// message, and nothing is left running.
TEST_F(InitUserTest, BothPairsAreMadeAtOnceWhileTheFirstMessageIsReadAndStoredAfterTheirOwn) {
  for (const Store store : {Store::kFresh, Store::kEmptyContainer}) {
    SCOPED_TRACE(store == Store::kFresh ? "fresh store" : "empty container");
    Prepare(store);
    WatchingMessageBox box(SignaturePem(), ExchangePem());
    CipherProcedures procedures(box);
    const std::size_t before = ThreadCount();
    procedures.InitUser();
    ASSERT_EQ(box.moments.size(), store == Store::kFresh ? 3u : 2u);
    const std::size_t first = store == Store::kFresh ? 1 : 0;
    if (store == Store::kFresh) {
      EXPECT_EQ(box.moments[0].message, CreateContainerMessage());
      EXPECT_EQ(box.moments[0].threads, before + 2 * cryptoapi::PairsAhead::MakersPerPair())
          << "both pairs in the making";
      EXPECT_FALSE(box.moments[0].signatureStored || box.moments[0].exchangeStored);
    }
    EXPECT_EQ(box.moments[first].message, kCreateSignature);
    EXPECT_FALSE(box.moments[first].signatureStored);
    EXPECT_FALSE(box.moments[first].exchangeStored);
    EXPECT_GE(box.moments[first].threads, before + 1) << "the exchange pair in the making";
    EXPECT_EQ(box.moments[first + 1].message, kCreateExchange);
    EXPECT_TRUE(box.moments[first + 1].signatureStored);
    EXPECT_FALSE(box.moments[first + 1].exchangeStored);
    EXPECT_EQ(ThreadCount(), before);
    EXPECT_TRUE(KeyContainerReady());
    EXPECT_NE(ReadFile(SignaturePem()), ReadFile(ExchangePem()));
    std::filesystem::remove_all(home_.KeyStore());
  }
}

// A setup that ends early stops the pairs it was making and stores none.
TEST_F(InitUserTest, ASetupThatEndsEarlyLeavesNothingRunningAndNoPairStored) {
  const std::size_t before = ThreadCount();
  Arm(ProviderFails("CryptGetUserKey", NTE_FAIL));
  EXPECT_THAT(RunInitUser(), ElementsAreArray({CreateContainerMessage(),
                                               std::string("Error 80090020 during CryptGetUserKey (1)!\n")}));
  EXPECT_EQ(ThreadCount(), before);
  EXPECT_FALSE(std::filesystem::exists(SignaturePem()));
  EXPECT_FALSE(std::filesystem::exists(ExchangePem()));
}

TEST_F(InitUserTest, ContainerThatCannotBeCreatedLeavesNoStoreBehind) {
  Arm(ProviderAlwaysFails("CryptAcquireContextA", NTE_FAIL));
  procedures_.InitUser();
  EXPECT_FALSE(StoreTouched());
}

}  // namespace
}  // namespace cipherdesk::testing
