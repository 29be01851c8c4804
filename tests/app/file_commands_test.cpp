// "檔案加密" and "檔案解密" carry Memo1 through the fixed files on drive C and
// back into Memo3; "任何檔案加解密 , 巡迴測試" does the same for a picked file,
// next to it. The encrypted files are checked with the openssl command, not
// only by our own decryption.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/codepage950.h"
#include "tests/app/command_fixture.h"
#include "tests/crypto/openssl_reference.h"

namespace cipherdesk::testing {
namespace {

using ::testing::ElementsAre;
namespace fs = std::filesystem;

const std::string kEncrypted = "檔案加密作業完成！\n";
const std::string kDecrypted = "檔案解密作業完成！\n";
const std::string kCannotOpenSource = "無法開啟原始檔！!\n";

using FixedFilesTest = CommandTest;

TEST_F(FixedFilesTest, InitialTextGoesThroughTheThreeFilesAndBack) {
  ASSERT_FALSE(form_->Button2->Enabled());
  form_->Button1->Click();

  EXPECT_EQ(ReadFile(DriveC() / "1.txt"), kInitialMemo1);
  EXPECT_EQ(fs::status(DriveC()).permissions(), fs::perms::owner_all) << "drive C is the user's own";
  const std::string encrypted = ReadFile(DriveC() / "2.txt");
  ASSERT_EQ(encrypted.size(), 4 + kBlobLength + kInitialMemo1.size());
  EXPECT_EQ(encrypted.substr(0, 4), kBlobLengthBytes);
  EXPECT_EQ(openssl::DecryptKeyHeaderData(encrypted, ExchangePem()), kInitialMemo1);
  // The box stops at the first zero byte of the length: 8C 01 leave it at
  // most two characters, nothing of the blob or the ciphertext.
  EXPECT_LE(form_->Memo2->Editor()->toPlainText().size(), 2) << form_->Memo2->Editor()->toPlainText().toStdString();
  EXPECT_TRUE(form_->Button2->Enabled());
  EXPECT_THAT(MessageTexts(), ElementsAre(kEncrypted));

  form_->Button2->Click();
  EXPECT_EQ(ReadFile(DriveC() / "3.txt"), kInitialMemo1);
  EXPECT_EQ(form_->Memo3->Text(), kInitialMemo1);
  EXPECT_THAT(MessageTexts(), ElementsAre(kEncrypted, kDecrypted));
  EXPECT_TRUE(presenter_.Errors().empty());
  EXPECT_TRUE(AllCaptionsAreTheTitle());
}

TEST_F(FixedFilesTest, EachEncryptionReplacesTheFileWithANewSessionKey) {
  form_->Button1->Click();
  const std::string first = ReadFile(DriveC() / "2.txt");
  form_->Button1->Click();
  const std::string second = ReadFile(DriveC() / "2.txt");
  EXPECT_EQ(second.size(), first.size());
  EXPECT_NE(second, first);
  EXPECT_EQ(openssl::DecryptKeyHeaderData(second, ExchangePem()), kInitialMemo1);
}

// A failed encryption writes no "c:\\2.txt": loading it then raises into the
// error display, and the click ends before it enables "檔案解密".
TEST_F(FixedFilesTest, EmptyTextFailsTheEncryptionAndNoEncryptedFileAppears) {
  form_->Memo1->SetText("");
  form_->Button1->Click();

  EXPECT_EQ(ReadFile(DriveC() / "1.txt"), "");
  EXPECT_FALSE(fs::exists(DriveC() / "2.txt"));
  EXPECT_THAT(MessageTexts(), ElementsAre(kCannotOpenSource));
  EXPECT_THAT(ErrorTexts(), ElementsAre("Cannot open file c:\\2.txt."));
  EXPECT_FALSE(form_->Button2->Enabled());
}

// After a good run, a failed one leaves the previous "c:\\2.txt" whole: the box
// shows it and "檔案解密" restores the text it was made from.
TEST_F(FixedFilesTest, AFailedEncryptionKeepsThePreviousEncryptedFile) {
  form_->Button1->Click();
  const std::string previous = ReadFile(DriveC() / "2.txt");
  form_->Memo1->SetText("");
  form_->Button1->Click();

  EXPECT_TRUE(ErrorTexts().empty());
  EXPECT_EQ(ReadFile(DriveC() / "2.txt"), previous);
  EXPECT_TRUE(form_->Button2->Enabled());
  form_->Button2->Click();
  EXPECT_THAT(MessageTexts(), ElementsAre(kEncrypted, kCannotOpenSource, kDecrypted));
  EXPECT_EQ(ReadFile(DriveC() / "3.txt"), kInitialMemo1);
}

struct TypedText {
  const char* name;
  std::string bytes;  // code page 950
};

class TypedTextTest : public CommandTest, public ::testing::WithParamInterface<TypedText> {};

TEST_P(TypedTextTest, ComesBackByteForByte) {
  const std::string& text = GetParam().bytes;
  form_->Memo1->SetText(text);
  form_->Button1->Click();
  form_->Button2->Click();

  EXPECT_EQ(ReadFile(DriveC() / "1.txt"), text);
  EXPECT_EQ(openssl::DecryptKeyHeaderData(ReadFile(DriveC() / "2.txt"), ExchangePem()), text);
  EXPECT_EQ(ReadFile(DriveC() / "3.txt"), text);
  EXPECT_EQ(form_->Memo3->Text(), text);
  EXPECT_THAT(MessageTexts(), ElementsAre(kEncrypted, kDecrypted));
}

INSTANTIATE_TEST_SUITE_P(Texts, TypedTextTest,
                         ::testing::Values(TypedText{"LastLineWithoutLineBreak", "first line\r\nlast line"},
                                           TypedText{"SingleLine", "x"},
                                           // 許 and 功 end in the byte of "\", which is no separator here.
                                           TypedText{"Chinese", cp950::Fixed("加密的中文\r\n許功蓋\r\n")}),
                         [](const auto& info) { return std::string(info.param.name); });

// The any-file command, with the dialog answered by the recording presenter.
class AnyFileTest : public CommandTest {
 protected:
  [[nodiscard]] fs::path Folder() const {
    fs::path folder = home_.Root() / "documents";
    fs::create_directories(folder);
    return folder;
  }
  [[nodiscard]] static std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

struct PickedName {
  const char* name;
  std::string file;  // UTF-8
};

class PickedFileTest : public AnyFileTest, public ::testing::WithParamInterface<PickedName> {};

TEST_P(PickedFileTest, EncryptsNextToItAndRestoresIt) {
  const fs::path picked = Folder() / GetParam().file;
  std::string content = "binary\0data\r\nand a lone \n line feed";
  content += std::string(5000, '\xa4');
  WriteFile(picked, content);
  presenter_.pickAnswers.push_back(picked.string());

  form_->Button3->Click();

  const fs::path encrypted = picked.string() + ".EnCrypt";
  const fs::path decrypted = picked.string() + ".DeCrypt";
  const std::string data = ReadFile(encrypted);
  EXPECT_EQ(data.substr(0, 4), kBlobLengthBytes);
  EXPECT_EQ(openssl::DecryptKeyHeaderData(data, ExchangePem()), content);
  EXPECT_EQ(ReadFile(decrypted), content);
  EXPECT_EQ(ReadFile(picked), content) << "the picked file itself is left alone";
  EXPECT_THAT(MessageTexts(), ElementsAre(kEncrypted, kDecrypted, decrypted.string() + " 檔案還原產生"));
  EXPECT_TRUE(presenter_.Errors().empty());
  EXPECT_TRUE(AllCaptionsAreTheTitle());
}

INSTANTIATE_TEST_SUITE_P(Names, PickedFileTest,
                         ::testing::Values(PickedName{"WithExtension", "report.doc"},
                                           PickedName{"Chinese", "報告 許功蓋.txt"},
                                           PickedName{"EarlierEncryptedFile", "old.EnCrypt"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnyFileTest, CancelledDialogShowsAndWritesNothing) {
  const fs::path folder = Folder();
  presenter_.pickAnswers.push_back(std::nullopt);
  form_->Button3->Click();
  EXPECT_TRUE(presenter_.shown.empty());
  EXPECT_TRUE(Names(folder).empty());
  EXPECT_FALSE(fs::exists(DriveC() / "2.txt"));
}

TEST_F(AnyFileTest, MissingFileIsAnErrorAndNothingIsCreated) {
  const fs::path folder = Folder();
  const std::string missing = (folder / "typed name.txt").string();
  presenter_.pickAnswers.push_back(missing);
  form_->Button3->Click();
  EXPECT_THAT(ErrorTexts(), ElementsAre("Cannot open file " + missing + "."));
  EXPECT_TRUE(presenter_.Messages().empty());
  EXPECT_TRUE(Names(folder).empty());
}

// A failed first half writes no E: the second half's open error ends the
// command in the error display, before its final message.
TEST_F(AnyFileTest, EmptyFileFailsTheEncryptionAndTheDecryptionFindsNoFile) {
  const fs::path picked = Folder() / "empty";
  WriteFile(picked, "");
  presenter_.pickAnswers.push_back(picked.string());
  form_->Button3->Click();

  const std::string encrypted = picked.string() + ".EnCrypt";
  EXPECT_THAT(MessageTexts(), ElementsAre(kCannotOpenSource));
  EXPECT_THAT(ErrorTexts(), ElementsAre("Cannot open file " + encrypted + "."));
  EXPECT_THAT(Names(Folder()), ElementsAre("empty"));
}

TEST_F(AnyFileTest, PathThatCodePage950CannotHoldIsRefusedBeforeAnythingIsWritten) {
  const fs::path folder = Folder();
  const fs::path picked = folder / "photo \xF0\x9F\x93\xB7.txt";  // a camera emoji
  WriteFile(picked, "content");
  presenter_.pickAnswers.push_back(picked.string());
  form_->Button3->Click();
  ASSERT_EQ(presenter_.Errors().size(), 1U);
  EXPECT_FALSE(presenter_.Errors()[0].text.empty());
  EXPECT_TRUE(presenter_.Messages().empty());
  EXPECT_THAT(Names(folder), ElementsAre(picked.filename().string()));
}

TEST_F(AnyFileTest, ExistingOutputsAreReplaced) {
  const fs::path picked = Folder() / "a.txt";
  WriteFile(picked, "new content");
  WriteFile(picked.string() + ".EnCrypt", std::string(10000, 'e'));
  WriteFile(picked.string() + ".DeCrypt", std::string(10000, 'd'));
  presenter_.pickAnswers.push_back(picked.string());
  form_->Button3->Click();
  EXPECT_EQ(ReadFile(picked.string() + ".DeCrypt"), "new content");
  EXPECT_EQ(ReadFile(picked.string() + ".EnCrypt").size(), 4 + kBlobLength + 11);
}

TEST_F(AnyFileTest, DialogOffersTheLastPickedPathNextTime) {
  const fs::path first = Folder() / "first.txt";
  WriteFile(first, "1");
  presenter_.pickAnswers = {first.string(), std::nullopt};
  form_->Button3->Click();
  form_->Button3->Click();
  ASSERT_EQ(presenter_.initialPaths.size(), 2U);
  EXPECT_EQ(presenter_.initialPaths[1], first.string());
}

}  // namespace
}  // namespace cipherdesk::testing
