// The run's language and the catalog: which locale gives which language,
// and every message of the procedures has an English form that keeps its
// error number and names its files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/support/catalog.h"
#include "cli/support/language.h"
#include "crypto/messages.h"
#include "platform/kernel/codepage950.h"
#include "tests/cli/cli_fixture.h"

namespace cipherdesk::testing {
namespace {

using cli::Language;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

TEST(LanguageTest, LocaleVariablesChooseInPosixOrder) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    Language expected;
  };
  const Language zh = Language::kTraditionalChinese;
  const Language en = Language::kEnglish;
  const Case cases[] = {
      {nullptr, nullptr, nullptr, en},
      {nullptr, nullptr, "zh_TW.UTF-8", zh},
      {nullptr, nullptr, "zh_HK.UTF-8", zh},
      {nullptr, nullptr, "zh_TW", zh},
      {nullptr, nullptr, "zh_TW.Big5@stroke", zh},
      {nullptr, nullptr, "zh_Hant", zh},
      {nullptr, nullptr, "zh_Hant_TW.UTF-8", zh},
      {nullptr, nullptr, "zh-Hant-HK", zh},
      {nullptr, nullptr, "zh_CN.UTF-8", en},
      {nullptr, nullptr, "zh_Hans", en},
      {nullptr, nullptr, "zh_SG.UTF-8", en},
      {nullptr, nullptr, "zh", en},
      {nullptr, nullptr, "zh_Hantx", en},
      {nullptr, nullptr, "C", en},
      {nullptr, nullptr, "POSIX", en},
      {nullptr, nullptr, "C.UTF-8", en},
      {nullptr, nullptr, "en_US.UTF-8", en},
      {nullptr, nullptr, "", en},
      // LC_ALL over LC_MESSAGES over LANG; an empty one counts as unset.
      {"C", "zh_TW.UTF-8", "zh_TW.UTF-8", en},
      {"zh_TW.UTF-8", "C", "C", zh},
      {"", "zh_HK.UTF-8", "C", zh},
      {nullptr, "C", "zh_TW.UTF-8", en},
      {"", "", "zh_TW.UTF-8", zh},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cli::ChooseLanguage(c.lcAll, c.lcMessages, c.lang), c.expected)
        << (c.lcAll ? c.lcAll : "-") << " / " << (c.lcMessages ? c.lcMessages : "-") << " / "
        << (c.lang ? c.lang : "-");
  }
}

bool HoldsHan(const std::string& utf8) {
  // Every CJK ideograph and full-width sign is three or more bytes in UTF-8,
  // led by 0xE3 to 0xEF.
  for (const char c : utf8) {
    if (static_cast<unsigned char>(c) >= 0xE3) return true;
  }
  return false;
}

// Whether English words are left in a Chinese message, once the program's
// prefix, paths, option names, quoted names and commands and upper-case names (SRC,
// RSA, XDG_DATA_HOME, MiB) are set aside.
bool HoldsEnglishWords(const std::string& text) {
  static const std::regex setAside(
      "cipherdesk-cli: |/[^\\s」'）：，；]*|'[^']*'|「[^」]*」|`[^`]*`|--?[A-Za-z][-A-Za-z]*");
  static const std::regex word("[a-z]{3,}");
  return std::regex_search(std::regex_replace(text, setAside, " "), word);
}

// A Chinese message that is really Chinese.
void ExpectChinese(const std::string& text) {
  EXPECT_TRUE(HoldsHan(text)) << text;
  EXPECT_FALSE(HoldsEnglishWords(text)) << text;
}

// A message as a procedure shows it, with a value of each kind.
messages::Message Shown(messages::Id id) {
  if (id == messages::Id::kSetupContainerCreated) return {id, ByteString("alice")};
  return {id, 0x80090010};
}

bool IsSetupMessage(messages::Id id) { return id <= messages::Id::kSetupExchangeGenerate; }

TEST(CatalogTest, EveryProcedureMessageHasBothFormsWithItsValue) {
  const cli::MessageRoles roles{"in.txt", "out.enc"};
  for (std::size_t i = 0; i < static_cast<std::size_t>(messages::Id::kCount); ++i) {
    const auto id = static_cast<messages::Id>(i);
    const messages::Message message = Shown(id);
    const std::string system = cp950::ToUtf8(messages::Render(message));
    SCOPED_TRACE(system);
    const std::string english = cli::ProcedureLine(message, Language::kEnglish, roles);
    EXPECT_FALSE(HoldsHan(english)) << english;
    EXPECT_FALSE(english.empty());
    EXPECT_THAT(english, Not(HasSubstr("%")));
    EXPECT_THAT(english, Not(HasSubstr("{")));
    const bool numbered = messages::Text(id).find("%x") != std::string::npos;
    EXPECT_EQ(english.find("80090010") != std::string::npos, numbered) << english;
    const std::string chinese = cli::ProcedureLine(message, Language::kTraditionalChinese, roles);
    if (id == messages::Id::kDecryptBlobTooLong) {
      // The system's words would call damage a lack of memory.
      EXPECT_THAT(chinese, ::testing::StartsWith("in.txt："));
      EXPECT_THAT(chinese, Not(HasSubstr("記憶體")));
    } else if (IsSetupMessage(id)) {
      // The system says these in English; the run's language is Chinese.
      ExpectChinese(chinese);
      EXPECT_EQ(chinese.find("80090010") != std::string::npos, numbered) << chinese;
    } else {
      // The procedure's text itself, after the file it concerns, if any.
      EXPECT_THAT(chinese + "\n", ::testing::EndsWith(system));
    }
  }
}

TEST(CatalogTest, MessagesNameTheFilesTheyConcern) {
  using messages::Id;
  const cli::MessageRoles encrypting{"in.txt", "out.enc"};
  const cli::MessageRoles decrypting{"in.enc", "out.txt"};
  struct Row {
    Id id;
    const cli::MessageRoles& roles;
    std::string english;
    std::string chinese;
  };
  const Row rows[] = {
      {Id::kEncryptDone, encrypting, "encrypted in.txt into out.enc", "檔案加密作業完成！"},
      {Id::kEncryptRead, encrypting, "in.txt: nothing could be read (it is empty, or the read failed)",
       "in.txt：無法開啟原始檔！!"},
      {Id::kDecryptWrite, decrypting, "out.txt: cannot write the data", "out.txt：無法寫入目的檔！"},
      // "記憶體不足！" is the encryption's chunk buffer and the decryption's
      // key blob: the ids tell them apart.
      {Id::kDecryptBlobMemory, decrypting, "in.enc: out of memory for the key blob whose length the key header gives",
       "in.enc：記憶體不足！"},
      {Id::kDecryptBlobTooLong, decrypting,
       "in.enc: the key header gives a key blob of more than 1 MiB, longer than any key's: the data is damaged, or is "
       "not key-header data",
       "in.enc：檔頭金鑰所給的金鑰區塊長度超過 1 MiB，比任何金鑰都長：資料已損壞，或不是帶檔頭金鑰的資料"},
      {Id::kEncryptChunkMemory, encrypting, "out of memory", "記憶體不足！"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(cli::ProcedureLine(row.id, Language::kEnglish, row.roles), row.english);
    EXPECT_EQ(cli::ProcedureLine(row.id, Language::kTraditionalChinese, row.roles), row.chinese);
  }
}

TEST(CatalogTest, KeyContainerSetupMessagesKeepTheirNumbersAndNamesInBothLanguages) {
  using messages::Id;
  const cli::MessageRoles none;
  const struct {
    messages::Message message;
    std::string english;
    std::string chinese;
  } rows[] = {
      {{Id::kSetupContainerCreated, ByteString("alice")}, "created key container 'alice'", "已建立金鑰容器「alice」"},
      {{Id::kSetupExchangeLookup, 0x80090010},
       "error 80090010 while looking up the key-exchange key pair",
       "查詢交換金鑰對時發生錯誤 80090010"},
      {{Id::kSetupSignatureGenerate, 8},
       "error 8 while generating the signature key pair",
       "產生簽章金鑰對時發生錯誤 8"},
      {{Id::kSetupSignatureCreating}, "creating the signature key pair", "正在建立簽章金鑰對"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(cli::ProcedureLine(row.message, Language::kEnglish, none), row.english);
    EXPECT_EQ(cli::ProcedureLine(row.message, Language::kTraditionalChinese, none), row.chinese);
  }
  EXPECT_EQ(cli::KindOf(Id::kSetupSignatureCreating), cli::MessageKind::kNotice);
  EXPECT_EQ(cli::KindOf(Id::kSetupContainerCreated), cli::MessageKind::kNotice);
  EXPECT_EQ(cli::KindOf(Id::kSetupContainerFailed), cli::MessageKind::kFailure);
  EXPECT_EQ(cli::KindOf(Id::kDecryptDone), cli::MessageKind::kCompletion);
  EXPECT_EQ(cli::KindOf(Id::kDecryptRead), cli::MessageKind::kFailure);
}

TEST(CatalogTest, OwnMessagesExistInBothLanguages) {
  for (std::size_t i = 0; i < static_cast<std::size_t>(cli::CatalogId::kCount); ++i) {
    const auto what = static_cast<cli::CatalogId>(i);
    const std::string english = cli::Text(what, Language::kEnglish, {"A", "B", "C", "D"});
    const std::string chinese = cli::Text(what, Language::kTraditionalChinese, {"A", "B", "C", "D"});
    EXPECT_FALSE(english.empty()) << i;
    EXPECT_FALSE(HoldsHan(english)) << english;
    EXPECT_TRUE(HoldsHan(chinese)) << chinese;
    EXPECT_EQ(english.find('{'), std::string::npos) << english;
    EXPECT_EQ(chinese.find('{'), std::string::npos) << chinese;
    // The same number of arguments in both.
    const auto countArguments = [what](Language language) {
      const std::string text = cli::Text(what, language, {"\x01", "\x01", "\x01", "\x01", "\x01"});
      return std::count(text.begin(), text.end(), '\x01');
    };
    EXPECT_EQ(countArguments(Language::kEnglish), countArguments(Language::kTraditionalChinese)) << english;
  }
}

TEST(CatalogTest, SystemReasonsAreTheSystemsInEnglishAndTranslatedInChinese) {
  for (const int error :
       {ENOENT, EACCES, EPERM,  EEXIST, EISDIR, ENOTDIR, ELOOP,  ENOSPC,       EDQUOT, EROFS, EIO,    ENXIO,
        ENOTTY, EBADF,  EINVAL, ENOMEM, EFBIG,  EMFILE,  ENFILE, ENAMETOOLONG, EPIPE,  EBUSY, EAGAIN, EHOSTDOWN}) {
    SCOPED_TRACE(error);
    EXPECT_EQ(cli::SystemReason(error, Language::kEnglish), std::strerror(error));
    ExpectChinese(cli::SystemReason(error, Language::kTraditionalChinese));
  }
  EXPECT_EQ(cli::SystemReason(EHOSTDOWN, Language::kTraditionalChinese), "系統錯誤 " + std::to_string(EHOSTDOWN));
  // The check itself sees English where there is some.
  EXPECT_TRUE(HoldsEnglishWords("cipherdesk-cli: 無法開啟「/x」：No such file or directory"));
  EXPECT_FALSE(
      HoldsEnglishWords("cipherdesk-cli: 無法開啟「/tmp/x/plain」：沒有此一檔案或目錄；請見 'cipherdesk-cli help'"));
}

TEST(CatalogTest, FolderRefusalsNameTheFolderAndTheReasonInBothLanguages) {
  using Reason = kernel::FolderRefusal::Reason;
  struct Case {
    kernel::FolderRefusal refusal;
    std::string english;
    std::string number;  // what the Chinese form shows of the owner or mode
  };
  // Built by a function rather than as nested braces: GCC 12 at -O3 reports
  // a false -Wmaybe-uninitialized on the nested strings of such a table.
  const auto refusal = [](Reason reason, std::string path, unsigned owner, unsigned mode) {
    kernel::FolderRefusal made;
    made.reason = reason;
    made.path = std::move(path);
    made.owner = owner;
    made.mode = mode;
    return made;
  };
  const Case cases[] = {
      {refusal(Reason::kNotAFolder, "/h/data", 1000, 0644), "/h/data is not a folder", "/h/data"},
      {refusal(Reason::kOwnedByAnotherUser, "/h/a", 65534, 0755), "/h/a is owned by another user (uid 65534)", "65534"},
      {refusal(Reason::kWritableByOthers, "/h/a", 1000, 0777), "/h/a is writable by others (mode 0777)", "0777"},
      {refusal(Reason::kWritableByOthers, "/h/a", 1000, 01770), "/h/a is writable by others (mode 1770)", "1770"},
      {refusal(Reason::kSymbolicLink, "/h/link", 1000, 0777), "/h/link is a symbolic link", "/h/link"},
      {refusal(Reason::kOpenToOthers, "/h/keys", 1000, 0755), "/h/keys is open to others (mode 0755; it must be 0700)",
       "0755"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cli::FolderRefusalText(c.refusal, Language::kEnglish), c.english);
    const std::string chinese = cli::FolderRefusalText(c.refusal, Language::kTraditionalChinese);
    ExpectChinese(chinese);
    EXPECT_THAT(chinese, AllOf(HasSubstr(c.refusal.path), HasSubstr(c.number)));
  }
}

TEST(CatalogTest, KeyRefusalsNameTheFileAndTheKeyInBothLanguages) {
  const struct {
    cryptoapi::UnusableKey key;
    std::string english;
  } cases[] = {
      {{"RSA", 1024}, "an RSA key of 1024 bits, too weak: at least 2048 bits are required"},
      {{"RSA", 20000}, "an RSA key of 20000 bits, more than the 16384 supported"},
      {{"EC", 256}, "an EC key; only RSA keys of 2048 to 16384 bits are used"},
  };
  for (const auto& [key, english] : cases) {
    const cryptoapi::KeyRefusal refusal{"/h/keys/alice/exchange.pem", key};
    EXPECT_EQ(cli::KeyRefusalText(refusal, Language::kEnglish),
              "the key pair file '/h/keys/alice/exchange.pem' holds " + english);
    const std::string chinese = cli::KeyRefusalText(refusal, Language::kTraditionalChinese);
    ExpectChinese(chinese);
    EXPECT_THAT(chinese, AllOf(HasSubstr(refusal.file), HasSubstr(key.algorithm)));
    if (key.algorithm == "RSA") {
      EXPECT_THAT(chinese, HasSubstr(std::to_string(key.bits)));
    }
  }
}

TEST(CatalogTest, KeyBackupProblemsInBothLanguages) {
  using What = cryptoapi::BackupProblem::What;
  const auto problem = [](What what, std::string path, cryptoapi::PairKind kind = cryptoapi::PairKind::Signature) {
    cryptoapi::BackupProblem made;
    made.what = what;
    made.path = std::move(path);
    made.kind = kind;
    made.file = "/k/alice/exchange.pem";
    made.systemError = ENOENT;
    made.storeError = 0x80090020;
    made.count = 1;
    made.refusal = {"/k/alice/exchange.pem", {"RSA", 1024}};
    return made;
  };
  const cryptoapi::PairKind exchange = cryptoapi::PairKind::Exchange;
  const std::string weak = "an RSA key of 1024 bits, too weak: at least 2048 bits are required";
  const auto costly = [&problem](cryptoapi::PairKind kind, cryptoapi::KeyDerivationCost derivation) {
    cryptoapi::BackupProblem made = problem(What::kBackupPairTooCostly, "/b", kind);
    made.derivation = derivation;
    return made;
  };
  // A store error whose system error was kept, or none.
  const auto unreadable = [&problem](int systemError) {
    cryptoapi::BackupProblem made = problem(What::kStoreUnreadable, "/k/alice");
    made.systemError = systemError;
    return made;
  };
  using Cost = cryptoapi::KeyDerivationCost::Kind;
  const struct {
    cryptoapi::BackupProblem problem;
    std::string english;
  } cases[] = {
      {problem(What::kNoContainer, "/k/alice"), "there is no key container at '/k/alice'"},
      {problem(What::kPairMissing, "/k/alice", exchange),
       "the key container at '/k/alice' holds no exchange pair ('/k/alice/exchange.pem' is missing)"},
      {problem(What::kStoreRefused, "/k/alice"),
       "the key store refuses '/k/alice': it, a folder above it or its pair file is open to other users, not yours, "
       "or a symbolic link"},
      {problem(What::kPairDamaged, "/k/alice"),
       "'/k/alice/exchange.pem' is not a readable RSA private key; the file is damaged"},
      {problem(What::kPairRefused, "/k/alice"), "the key pair file '/k/alice/exchange.pem' holds " + weak},
      {problem(What::kPairUnused, "/k/alice"), "'/k/alice/exchange.pem' holds a key that is not used"},
      {unreadable(0), "cannot read the key container at '/k/alice' (error 80090020)"},
      {unreadable(EMFILE), "cannot read the key container at '/k/alice': Too many open files"},
      {problem(What::kEmptyPassphrase, ""), "an empty passphrase would leave the backup unprotected"},
      {problem(What::kCannotEncryptPair, "", exchange), "cannot encrypt the exchange pair for the backup"},
      {problem(What::kBackupExists, "/b"), "'/b' already exists; a key backup never replaces a file"},
      {problem(What::kCannotWriteBackup, "/b"), "cannot write the key backup '/b': No such file or directory"},
      {problem(What::kCannotOpenBackup, "/b"), "cannot open the key backup '/b': No such file or directory"},
      {problem(What::kCannotReadBackup, "/b"), "cannot read the key backup '/b': No such file or directory"},
      {problem(What::kBackupTooLarge, "/b"), "'/b' is not a key backup: it is larger than 256 KiB"},
      {problem(What::kWrongBlockCount, "/b"),
       "'/b' is not a key backup: it holds 1 encrypted private keys, not the two (signature and exchange) of a "
       "backup"},
      {problem(What::kCannotDecryptPair, "/b", exchange),
       "cannot decrypt the second key (the exchange pair) of '/b': wrong passphrase, or the file is damaged"},
      {problem(What::kBackupPairUnusable, "/b"), "the first key (the signature pair) of '/b' is " + weak},
      {costly(cryptoapi::PairKind::Signature, {Cost::kIterations, 2147483647}),
       "the key derivation of the first key (the signature pair) of '/b' is too costly (2147483647 iterations); the "
       "backup is damaged or not ours"},
      {costly(exchange, {Cost::kScrypt, 0, 1048576, 8, 16}),
       "the key derivation of the second key (the exchange pair) of '/b' is too costly (scrypt N=1048576, r=8, "
       "p=16); the backup is damaged or not ours"},
      {problem(What::kSameKeyTwice, "/b"), "'/b' holds the same key twice; a backup holds two different pairs"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cli::BackupProblemText(c.problem, Language::kEnglish), c.english);
    const std::string chinese = cli::BackupProblemText(c.problem, Language::kTraditionalChinese);
    ExpectChinese(chinese);
    if (!c.problem.path.empty()) {
      EXPECT_THAT(chinese, HasSubstr(c.problem.path));
    }
  }
}

TEST(CatalogTest, UsageErrorsEndWithTheCommandsHelpInBothLanguages) {
  using Kind = cli::UsageError::Kind;
  const struct {
    cli::UsageError error;
    std::string english;
  } cases[] = {
      {{Kind::kUnknownOption, {"--bogus", "encrypt"}, {}, "encrypt"},
       "'--bogus' is not an option of 'encrypt'; see 'cipherdesk-cli encrypt --help'"},
      {{Kind::kUnknownOption, {"--verison", "cipherdesk-cli", "--version"}, {}, ""},
       "'--verison' is not an option of 'cipherdesk-cli'; did you mean '--version'?; see 'cipherdesk-cli --help'"},
      {{Kind::kUnknownAction, {"shwo", "key", "show"}, {"show", "export", "import"}, "key"},
       "'key shwo' is not a command; did you mean 'key show'?; see 'cipherdesk-cli key --help'"},
      {{Kind::kUnknownAction, {"frob", "key"}, {"show", "export", "import"}, "key"},
       "'key frob' is not a command; 'key' takes 'show', 'export', 'import'; see 'cipherdesk-cli key --help'"},
      {{Kind::kMissingAction, {"key"}, {"show", "export", "import"}, "key"},
       "'key' needs one of 'show', 'export', 'import'; see 'cipherdesk-cli key --help'"},
      {{Kind::kMissingCommand, {}, {}, ""}, "no command given; see 'cipherdesk-cli --help'"},
      {{Kind::kMissingArgument, {"DST"}, {}, "encrypt"}, "DST is missing; see 'cipherdesk-cli encrypt --help'"},
      {{Kind::kMissingValue, {"--password-file", "FILE"}, {}, "decrypt"},
       "--password-file needs a value (FILE); see 'cipherdesk-cli decrypt --help'"},
      {{Kind::kFlagWithValue, {"--force"}, {}, "encrypt"},
       "--force takes no value; see 'cipherdesk-cli encrypt --help'"},
      {{Kind::kUnexpectedArgument, {"c"}, {}, "encrypt"},
       "unexpected argument 'c'; see 'cipherdesk-cli encrypt --help'"},
      {{Kind::kExcludes, {"--password", "--password-file"}, {}, "key export"},
       "--password and --password-file cannot be given together; see 'cipherdesk-cli key export --help'"},
      {{Kind::kStandardInputTwice, {"--password-stdin"}, {}, "decrypt"},
       "--password-stdin and '-' as SRC both read standard input; give the password with -p or --password-file; "
       "see 'cipherdesk-cli decrypt --help'"},
      {{Kind::kUnreadable, {}, {}, "init"}, "the command line cannot be read; see 'cipherdesk-cli init --help'"},
  };
  for (const auto& [error, english] : cases) {
    EXPECT_EQ(cli::UsageErrorText(error, Language::kEnglish), english);
    const std::string chinese = cli::UsageErrorText(error, Language::kTraditionalChinese);
    ExpectChinese(chinese);
    for (const std::string& subject : error.subjects) EXPECT_THAT(chinese, HasSubstr(subject));
    EXPECT_THAT(chinese,
                HasSubstr("'cipherdesk-cli" + (error.command.empty() ? "" : " " + error.command) + " --help'"));
  }
}

// Every help in Chinese is Chinese: no line but the command lines of the
// examples and the option names is the English help's.
TEST_F(CliTest, EveryHelpIsInTheRunsLanguage) {
  const std::vector<std::vector<std::string>> topics = {{},
                                                        {"init"},
                                                        {"encrypt"},
                                                        {"decrypt"},
                                                        {"encrypt-text"},
                                                        {"decrypt-text"},
                                                        {"key"},
                                                        {"key", "show"},
                                                        {"key", "export"},
                                                        {"key", "import"},
                                                        {"inspect"},
                                                        {"recrypt"},
                                                        {"encrypt-files"},
                                                        {"decrypt-files"}};
  for (const std::vector<std::string>& topic : topics) {
    std::vector<std::string> args = {"help"};
    args.insert(args.end(), topic.begin(), topic.end());
    locale_ = kEnglishLocale;
    const std::string english = Run(args).out;
    locale_ = kChineseLocale;
    const std::string chinese = Run(args).out;
    SCOPED_TRACE(chinese);
    EXPECT_TRUE(HoldsHan(chinese));
    std::istringstream lines(chinese);
    for (std::string line; std::getline(lines, line);) {
      const bool example = line.starts_with("  ") && line.find("cipherdesk-cli ") != std::string::npos;
      static const std::regex optionAlone("  -[-a-z]+( [A-Z]+)?");
      if (line.empty() || example || std::regex_match(line, optionAlone)) continue;
      EXPECT_EQ(english.find(line + "\n"), std::string::npos) << "untranslated: " << line;
    }
  }
}

// What the file streams raise is said in the run's language too, about the
// file it concerns.
TEST_F(CliTest, FileStreamFailuresSpeakTheRunsLanguage) {
  PlantKeyContainer();
  WriteFile(PathOf("plain"), "text");
  const std::string nowhere = PathOf("no/such/folder/out");
  const CliResult english = Run({"encrypt", PathOf("plain"), nowhere});
  EXPECT_EQ(english.exitCode, 1);
  EXPECT_EQ(english.err, "cipherdesk-cli: Cannot create file " + nowhere + ": No such file or directory\n");
  locale_ = kChineseLocale;
  const CliResult chinese = Run({"encrypt", PathOf("plain"), nowhere});
  EXPECT_EQ(chinese.exitCode, 1);
  EXPECT_EQ(chinese.err, "cipherdesk-cli: 無法建立檔案「" + nowhere + "」：沒有此一檔案或目錄\n");
}

// Each kind of refusal the command line prints by itself, run as a user
// would: in English exactly as before, in Chinese with no English left.
class CliLanguageTest : public CliTest {
 protected:
  void SetUp() override {
    PlantKeyContainer();
    std::ofstream(PathOf("plain")) << "text\n";
    std::ofstream(PathOf("backup")) << "# cipherdesk key backup, cut short\n";
    std::ofstream(PathOf("zero"), std::ios::binary) << std::string("a\0b\n", 4);
    std::ofstream(PathOf("long")) << std::string(64 * 1024 + 1, 'x');
  }
};

TEST_F(CliLanguageTest, EveryRefusalSpeaksTheRunsLanguage) {
  struct Row {
    std::vector<std::string> args;
    int exitCode;
    std::string english;
  };
  const std::string missing = PathOf("missing");
  const std::string zero = PathOf("zero");
  const std::string plain = PathOf("plain");
  const std::string out = PathOf("out");
  const Row rows[] = {
      {{"encrypt", "--bogus", plain, out},
       2,
       "'--bogus' is not an option of 'encrypt'; see 'cipherdesk-cli encrypt --help'"},
      {{"encrypt", plain}, 2, "DST is missing; see 'cipherdesk-cli encrypt --help'"},
      {{"encrypt", "--password-file"}, 2, "--password-file needs a value (FILE); see 'cipherdesk-cli encrypt --help'"},
      {{"encrypt", "-p", "--password-file", zero, plain, out},
       2,
       "--password and --password-file cannot be given together; see 'cipherdesk-cli encrypt --help'"},
      {{}, 2, "no command given; see 'cipherdesk-cli --help'"},
      {{"key"}, 2, "'key' needs one of 'show', 'export', 'import'; see 'cipherdesk-cli key --help'"},
      {{"encrypt", "--password-file", missing, plain, out},
       1,
       "cannot open the password file '" + missing + "': No such file or directory"},
      {{"encrypt", "--password-file", zero, plain, out},
       1,
       "the password in '" + zero + "' holds a zero byte, which a password cannot contain"},
      {{"encrypt", "--password-file", PathOf("long"), plain, out},
       1,
       "the password in '" + PathOf("long") + "' is longer than 64 KiB"},
      {{"encrypt", "-p", plain, out},
       2,
       "-p/--password asks on the terminal, and there is none (no terminal to ask on: No such device or address); "
       "use --password-file or --password-stdin"},
      {{"key", "export", "--out", out, "--passphrase-file", zero},
       1,
       "the passphrase in '" + zero + "' holds a zero byte, which a passphrase cannot contain"},
      {{"key", "import", PathOf("backup"), "--passphrase-file", missing},
       1,
       "cannot open the passphrase file '" + missing + "': No such file or directory"},
      {{"key", "export", "--out", out},
       1,
       "no terminal to ask on: No such device or address (give --passphrase-file or --passphrase-stdin instead)"},
      {{"key", "export", "--out", plain, "--passphrase-file", zero},
       1,
       "'" + plain + "' already exists; a key backup never replaces a file"},
      {{"key", "import", missing, "--passphrase-file", plain},
       1,
       "cannot open the key backup '" + missing + "': No such file or directory; nothing changed"},
      {{"key", "import", PathOf("backup"), "--passphrase-file", plain},
       1,
       "'" + PathOf("backup") +
           "' is not a key backup: it holds 0 encrypted private keys, not the two (signature and exchange) of a "
           "backup; nothing changed"},
      {{"key", "import", plain},
       1,
       "'" + plain +
           "' is neither a key backup nor a private key this program reads (a PRIVATEKEYBLOB, a PVK file, or PEM "
           "or DER PKCS #8 or PKCS #1); nothing changed"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.english);
    locale_ = kEnglishLocale;
    const CliResult english = Run(row.args);
    EXPECT_EQ(english.exitCode, row.exitCode);
    EXPECT_EQ(english.err, "cipherdesk-cli: " + row.english + "\n");
    locale_ = kChineseLocale;
    const CliResult chinese = Run(row.args);
    EXPECT_EQ(chinese.exitCode, row.exitCode);
    EXPECT_THAT(chinese.err, StartsWith("cipherdesk-cli: "));
    ExpectChinese(chinese.err);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

}  // namespace
}  // namespace cipherdesk::testing
