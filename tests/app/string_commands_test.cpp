// "字串加密" puts Memo1's text into Memo2 as hex text, "字串解密" brings Memo2's
// hex text back into Memo3. A failure leaves the target box as it was, so the
// user keeps what was there.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/kernel/codepage950.h"
#include "platform/keys/key_store.h"
#include "tests/app/command_fixture.h"
#include "tests/crypto/openssl_reference.h"
#include "tests/support/key_container.h"
#include "tests/support/vectors.h"

namespace cipherdesk::testing {
namespace {

using ::testing::ElementsAre;

const std::string kEncrypted = "檔案加密作業完成！\n";
const std::string kDecrypted = "檔案解密作業完成！\n";
const std::string kUntouched = "what the user had here";
// The most the output buffer holds before its NUL, as an even hex text.
constexpr std::size_t kMostHexDigits = 65534;
constexpr std::size_t kMostPlainBytes = kMostHexDigits / 2 - 4 - kBlobLength;  // 32,763 - N

bool IsCapitalHex(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'); });
}

class StringCommandTest : public CommandTest {
 protected:
  // Encrypts Memo1 with "字串加密" and returns Memo2's hex text.
  std::string EncryptMemo1() {
    form_->Button4->Click();
    return form_->Memo2->Text();
  }
};

TEST_F(StringCommandTest, InitialTextGoesToHexTextAndBack) {
  const std::string hex = EncryptMemo1();
  ASSERT_EQ(hex.size(), 2 * (4 + kBlobLength + kInitialMemo1.size()));
  EXPECT_TRUE(IsCapitalHex(hex)) << hex;
  EXPECT_EQ(hex.substr(0, 8), "8C010000");
  EXPECT_EQ(openssl::DecryptKeyHeaderData(openssl::FromHex(hex), ExchangePem()), kInitialMemo1);

  form_->Button5->Click();
  EXPECT_EQ(form_->Memo3->Text(), kInitialMemo1);
  EXPECT_THAT(MessageTexts(), ElementsAre(kEncrypted, kDecrypted));
  EXPECT_TRUE(presenter_.Errors().empty());
  EXPECT_TRUE(AllCaptionsAreTheTitle());
}

// The hex text that the platform's own window left in its second box
// (tests/vectors/legacy-platform) opens here once the platform's exchange key
// is kept as a decrypt-only key; nothing else changes.
TEST_F(StringCommandTest, ThePlatformsHexTextDecryptsOnceItsKeyIsKept) {
  const std::filesystem::path legacy = VectorsDir() / "legacy-platform";
  form_->Memo2->SetText(ReadFile(legacy / "text36_kh.hex"));
  form_->Memo3->SetText(kUntouched);
  form_->Button5->Click();
  EXPECT_THAT(MessageTexts(), ElementsAre("從 blob 中取得鍵值時發生錯誤！\n"));
  EXPECT_EQ(form_->Memo3->Text(), kUntouched);

  const std::optional<cryptoapi::RsaKeyPair> key = cryptoapi::RsaKeyPair::FromPem(
      ReadFile(legacy / "exchange.pkcs8.pem"), nullptr, cryptoapi::RsaKeyPair::kMinDecryptOnlyBits);
  ASSERT_TRUE(key);
  ASSERT_EQ(cryptoapi::AddDecryptOnlyKey({home_.DataHome().string(), LoginName()}, *key), 0u);
  form_->Button5->Click();
  EXPECT_EQ(form_->Memo3->Text(), ReadFile(legacy / "text36.txt"));
  EXPECT_THAT(MessageTexts(), ElementsAre("從 blob 中取得鍵值時發生錯誤！\n", kDecrypted));
  EXPECT_TRUE(presenter_.Errors().empty());
}

TEST_F(StringCommandTest, EveryEncryptionUsesANewSessionKey) {
  const std::string first = EncryptMemo1();
  const std::string second = EncryptMemo1();
  EXPECT_EQ(second.size(), first.size());
  EXPECT_NE(second, first);
}

TEST_F(StringCommandTest, ChineseTextComesBackByteForByte) {
  const std::string text = cp950::Fixed("字串加密：許功蓋\r\n第二行");
  form_->Memo1->SetText(text);
  const std::string hex = EncryptMemo1();
  EXPECT_EQ(hex.size(), 2 * (4 + kBlobLength + text.size()));
  form_->Button5->Click();
  EXPECT_EQ(form_->Memo3->Text(), text);
}

// What a user may do to the hex text before decrypting it, and still get the
// text back.
struct HexEdit {
  const char* name;
  std::string (*edit)(std::string hex);
};

class AcceptedHexEditTest : public StringCommandTest, public ::testing::WithParamInterface<HexEdit> {};

TEST_P(AcceptedHexEditTest, StillDecrypts) {
  form_->Memo2->SetText(GetParam().edit(EncryptMemo1()));
  form_->Button5->Click();
  EXPECT_EQ(form_->Memo3->Text(), kInitialMemo1);
  EXPECT_TRUE(presenter_.Errors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Edits, AcceptedHexEditTest,
    ::testing::Values(HexEdit{"SmallLetters",
                              [](std::string hex) {
                                for (char& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                                return hex;
                              }},
                      HexEdit{"OneExtraCharacterAtTheEnd", [](std::string hex) { return hex + "Z"; }}),
    [](const auto& info) { return std::string(info.param.name); });

// A line break typed into the hex text: the pair that holds it is named.
struct LineBreak {
  const char* name;
  std::size_t at;    // offset in the hex text
  std::string pair;  // the pair that the break ends up in, hex digit or not
};

class LineBreakInHexTest : public StringCommandTest, public ::testing::WithParamInterface<LineBreak> {};

TEST_P(LineBreakInHexTest, IsAConversionErrorAndMemo3KeepsItsText) {
  std::string hex = EncryptMemo1();
  const std::size_t at = GetParam().at == std::string::npos ? hex.size() : GetParam().at;
  hex.insert(at, "\r\n");
  form_->Memo2->SetText(hex);
  form_->Memo3->SetText(kUntouched);
  presenter_.shown.clear();

  form_->Button5->Click();
  EXPECT_THAT(ErrorTexts(), ElementsAre("'0x" + GetParam().pair + "' is not a valid integer value."));
  EXPECT_TRUE(presenter_.Messages().empty()) << "the text is converted before anything else";
  EXPECT_EQ(form_->Memo3->Text(), kUntouched);
}

INSTANTIATE_TEST_SUITE_P(Breaks, LineBreakInHexTest,
                         ::testing::Values(LineBreak{"AtTheEnd", std::string::npos, "\r\n"},
                                           LineBreak{"BetweenPairs", 8, "\r\n"}, LineBreak{"InsideAPair", 9, "0\r"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StringCommandTest, EmptyHexTextCannotBeReadAndMemo3KeepsItsText) {
  form_->Memo3->SetText(kUntouched);
  form_->Button5->Click();
  EXPECT_THAT(MessageTexts(), ElementsAre("無法讀取檔頭！\n"));
  EXPECT_EQ(form_->Memo3->Text(), kUntouched);
}

TEST_F(StringCommandTest, EmptyTextCannotBeReadAndMemo2KeepsItsText) {
  form_->Memo1->SetText("");
  form_->Memo2->SetText(kUntouched);
  form_->Button4->Click();
  EXPECT_THAT(MessageTexts(), ElementsAre("無法開啟原始檔！!\n"));
  EXPECT_EQ(form_->Memo2->Text(), kUntouched);
}

TEST_F(StringCommandTest, LongestTextFillsTheOutputBufferExactly) {
  const std::string text(kMostPlainBytes, 'L');
  form_->Memo1->SetText(text);
  const std::string hex = EncryptMemo1();
  EXPECT_EQ(hex.size(), kMostHexDigits);
  EXPECT_THAT(MessageTexts(), ElementsAre(kEncrypted));
  EXPECT_EQ(openssl::DecryptKeyHeaderData(openssl::FromHex(hex), ExchangePem()), text);
}

TEST_F(StringCommandTest, OneByteMoreIsRefusedAndMemo2KeepsItsText) {
  form_->Memo1->SetText(std::string(kMostPlainBytes + 1, 'L'));
  form_->Memo2->SetText(kUntouched);
  form_->Button4->Click();
  EXPECT_THAT(MessageTexts(), ElementsAre("加密結果超過輸出緩衝區的容量！\n"));
  EXPECT_EQ(form_->Memo2->Text(), kUntouched);
}

// Hex text made with the openssl command alone: the window must decrypt what
// the format describes, up to what its buffer holds.
struct DecryptedSize {
  const char* name;
  std::size_t bytes;
  bool fits;
};

class OpensslHexTextTest : public StringCommandTest, public ::testing::WithParamInterface<DecryptedSize> {};

TEST_P(OpensslHexTextTest, DecryptsWhenTheResultFitsTheBuffer) {
  const std::string plain(GetParam().bytes, 'P');
  const std::string sessionKey = openssl::FromHex("00112233445566778899aabbccddeeff");
  form_->Memo2->SetText(openssl::UpperHex(openssl::MakeKeyHeaderData(plain, sessionKey, ExchangePem())));
  form_->Memo3->SetText(kUntouched);
  form_->Button5->Click();
  if (GetParam().fits) {
    EXPECT_THAT(MessageTexts(), ElementsAre(kDecrypted));
    EXPECT_EQ(form_->Memo3->Text(), plain);
  } else {
    EXPECT_THAT(MessageTexts(), ElementsAre("解密結果超過輸出緩衝區的容量！\n"));
    EXPECT_EQ(form_->Memo3->Text(), kUntouched);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, OpensslHexTextTest,
                         ::testing::Values(DecryptedSize{"Short", 36, true}, DecryptedSize{"Longest", 65535, true},
                                           DecryptedSize{"OneByteTooLong", 65536, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StringCommandTest, HexTextOfAnotherUsersContainerIsRefusedAndMemo3KeepsItsText) {
  EncryptMemo1();
  form_->Memo3->SetText(kUntouched);
  presenter_.shown.clear();
  {
    TempHome otherUser;
    cipherdesk::testing::PlantKeyContainer(otherUser.KeyStore(), LoginName(), 1);
    form_->Button5->Click();
  }
  EXPECT_THAT(MessageTexts(), ElementsAre("從 blob 中取得鍵值時發生錯誤！\n"));
  EXPECT_EQ(form_->Memo3->Text(), kUntouched);
}

}  // namespace
}  // namespace cipherdesk::testing
