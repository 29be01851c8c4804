// The run's language and the catalog: which locale gives which language,
// and every message of the procedures has an English form that keeps its
// error number and names its files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cli/catalog.h"
#include "cli/language.h"
#include "crypto/messages.h"
#include "platform/kernel/codepage950.h"

namespace cipherdesk::testing {
namespace {

using cli::Language;
using ::testing::HasSubstr;
using ::testing::Not;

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

TEST(CatalogTest, EveryProcedureMessageHasAnEnglishFormWithItsNumber) {
  const cli::MessageRoles roles{"in.txt", "out.enc", false};
  for (std::size_t i = 0; i < static_cast<std::size_t>(messages::Id::kCount); ++i) {
    const auto id = static_cast<messages::Id>(i);
    const ByteString shown = messages::Render(id, 0x80090010);
    const std::string english = cli::ProcedureLine(shown, Language::kEnglish, roles);
    SCOPED_TRACE(cp950::ToUtf8(shown));
    EXPECT_FALSE(HoldsHan(english)) << english;
    EXPECT_FALSE(english.empty());
    EXPECT_THAT(english, Not(HasSubstr("%")));
    EXPECT_THAT(english, Not(HasSubstr("{")));
    const bool numbered = messages::Text(id).find("%x") != std::string::npos;
    EXPECT_EQ(english.find("80090010") != std::string::npos, numbered) << english;
    // The Chinese form is the procedure's text itself.
    EXPECT_EQ(cli::ProcedureLine(shown, Language::kTraditionalChinese, roles) + "\n", cp950::ToUtf8(shown));
  }
}

TEST(CatalogTest, EnglishFormsNameTheFilesAndTheRunningProcedure) {
  const cli::MessageRoles encrypting{"in.txt", "out.enc", false};
  const cli::MessageRoles decrypting{"in.enc", "out.txt", true};
  EXPECT_EQ(cli::ProcedureLine(messages::Text(messages::Id::kEncryptDone), Language::kEnglish, encrypting),
            "encrypted in.txt into out.enc");
  EXPECT_EQ(cli::ProcedureLine(messages::Text(messages::Id::kEncryptRead), Language::kEnglish, encrypting),
            "in.txt: nothing could be read (it is empty, or the read failed)");
  EXPECT_EQ(cli::ProcedureLine(messages::Text(messages::Id::kDecryptWrite), Language::kEnglish, decrypting),
            "out.txt: cannot write the data");
  // "記憶體不足！" is the encryption's chunk buffer and the decryption's key
  // blob: each side reads it as its own.
  ASSERT_EQ(messages::Text(messages::Id::kEncryptChunkMemory), messages::Text(messages::Id::kDecryptBlobMemory));
  EXPECT_EQ(cli::ProcedureLine(messages::Text(messages::Id::kDecryptBlobMemory), Language::kEnglish, decrypting),
            "in.enc: out of memory for the key blob whose length the key header gives");
  EXPECT_EQ(cli::ProcedureLine(messages::Text(messages::Id::kEncryptChunkMemory), Language::kEnglish, encrypting),
            "out of memory");
}

TEST(CatalogTest, KeyContainerSetupMessagesInEnglishKeepTheirNumbersAndNames) {
  const cli::MessageRoles none;
  EXPECT_EQ(cli::ProcedureLine("Create key container 'alice'\n", Language::kEnglish, none),
            "created key container 'alice'");
  EXPECT_EQ(cli::ProcedureLine("Error 80090010 during CryptGetUserKey (2)!\n", Language::kEnglish, none),
            "error 80090010 while looking up the key-exchange key pair");
  EXPECT_EQ(cli::ProcedureLine("Error 8 during CryptGenKey (1)!\n", Language::kEnglish, none),
            "error 8 while generating the signature key pair");
  EXPECT_EQ(cli::ProcedureLine("Error 8 during CryptGenKey (1)!\n", Language::kTraditionalChinese, none),
            "Error 8 during CryptGenKey (1)!");
  EXPECT_EQ(cli::KindOf("Create signature key pair\n"), cli::MessageKind::kNotice);
  EXPECT_EQ(cli::KindOf("Error creating key container!\n"), cli::MessageKind::kFailure);
  EXPECT_EQ(cli::KindOf(messages::Text(messages::Id::kDecryptDone)), cli::MessageKind::kCompletion);
  EXPECT_EQ(cli::KindOf(messages::Text(messages::Id::kDecryptRead)), cli::MessageKind::kFailure);
}

TEST(CatalogTest, OwnMessagesExistInBothLanguages) {
  for (std::size_t i = 0; i < static_cast<std::size_t>(cli::Say::kCount); ++i) {
    const auto what = static_cast<cli::Say>(i);
    const std::string english = cli::Text(what, Language::kEnglish, {"A", "B"});
    const std::string chinese = cli::Text(what, Language::kTraditionalChinese, {"A", "B"});
    EXPECT_FALSE(english.empty()) << i;
    EXPECT_FALSE(HoldsHan(english)) << english;
    EXPECT_TRUE(HoldsHan(chinese)) << chinese;
    EXPECT_EQ(english.find("{}"), std::string::npos) << english;
    EXPECT_EQ(chinese.find("{}"), std::string::npos) << chinese;
    // The same number of arguments in both.
    const auto countArguments = [what](Language language) {
      const std::string text = cli::Text(what, language, {"\x01", "\x01", "\x01"});
      return std::count(text.begin(), text.end(), '\x01');
    };
    EXPECT_EQ(countArguments(Language::kEnglish), countArguments(Language::kTraditionalChinese)) << english;
  }
}

}  // namespace
}  // namespace cipherdesk::testing
