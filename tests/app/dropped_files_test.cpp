// Files dropped onto the main window run the any-file command on each, just as
// a file picked in its dialog: F.EnCrypt (checked with the openssl command)
// and F.DeCrypt next to F, the same messages in the same order, one file
// after the other; nothing else of the window changes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/command_fixture.h"
#include "tests/crypto/openssl_reference.h"
#include "tests/support/synthetic_drop.h"

namespace cipherdesk::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Kind = RecordingPresenter::Kind;
using Shown = RecordingPresenter::Shown;
namespace fs = std::filesystem;

const std::string kEncrypted = "檔案加密作業完成！\n";
const std::string kDecrypted = "檔案解密作業完成！\n";

class DroppedFilesTest : public CommandTest {
 protected:
  DroppedFilesTest() { ShowAndActivate(); }

  [[nodiscard]] fs::path Document(const std::string& name, const std::string& content) const {
    const fs::path folder = home_.Root() / "documents";
    fs::create_directories(folder);
    WriteFile(folder / name, content);
    return folder / name;
  }

  // The window as the user sees it: texts, enabled states, the focus.
  [[nodiscard]] std::vector<std::string> WindowState() const {
    return {form_->Memo1->Editor()->toPlainText().toStdString(), form_->Memo2->Editor()->toPlainText().toStdString(),
            form_->Memo3->Editor()->toPlainText().toStdString(), form_->Button2->Enabled() ? "enabled" : "disabled",
            QApplication::focusWidget() != nullptr ? QApplication::focusWidget()->objectName().toStdString() : ""};
  }

  void ExpectRestored(const fs::path& file, const std::string& content) const {
    const std::string encrypted = ReadFile(file.string() + ".EnCrypt");
    EXPECT_EQ(encrypted.substr(0, 4), kBlobLengthBytes);
    EXPECT_EQ(openssl::DecryptKeyHeaderData(encrypted, ExchangePem()), content);
    EXPECT_EQ(ReadFile(file.string() + ".DeCrypt"), content);
    EXPECT_EQ(ReadFile(file), content) << "the dropped file itself is left alone";
  }
};

struct Place {
  const char* name;
  QWidget* (*of)(TForm1& form);
};

void PrintTo(const Place& place, std::ostream* out) { *out << place.name; }

class DropPlaceTest : public DroppedFilesTest, public ::testing::WithParamInterface<Place> {};

TEST_P(DropPlaceTest, RunsTheAnyFileCommandAsTheDialogWould) {
  std::string content = "binary\0data\r\n";
  content += std::string(3000, '\xa4');
  const fs::path file = Document("報告 許功蓋.doc", content);
  const std::vector<std::string> before = WindowState();

  const DropAnswer answer = DropOnto(GetParam().of(*form_), *FileDrag({file.string()}));

  EXPECT_EQ(answer.action, Qt::CopyAction);
  ExpectRestored(file, content);
  EXPECT_THAT(MessageTexts(), ElementsAre(kEncrypted, kDecrypted, file.string() + ".DeCrypt 檔案還原產生"));
  EXPECT_THAT(presenter_.Errors(), IsEmpty());
  EXPECT_TRUE(AllCaptionsAreTheTitle());
  EXPECT_THAT(presenter_.initialPaths, IsEmpty()) << "no dialog is opened";
  EXPECT_EQ(WindowState(), before) << "nothing else of the window changes";
}

INSTANTIATE_TEST_SUITE_P(
    Places, DropPlaceTest,
    ::testing::Values(Place{"Window", [](TForm1& form) -> QWidget* { return &form; }},
                      Place{"AnyFileButton", [](TForm1& form) -> QWidget* { return form.Button3->Button(); }},
                      Place{"DisabledButton", [](TForm1& form) -> QWidget* { return form.Button2->Button(); }},
                      Place{"TextBox", [](TForm1& form) -> QWidget* { return form.Memo1->Editor(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Each file gets the whole command; a file that cannot be opened ends its
// own command in the error display, as a typed name in the dialog does, and
// the next file goes on.
TEST_F(DroppedFilesTest, SeveralFilesRunOneAfterTheOther) {
  const fs::path first = Document("first.txt", "first");
  const fs::path missing = first.parent_path() / "gone.txt";
  const fs::path third = Document("third.bin", std::string(2500, '\0'));

  (void)DropOnto(form_.get(), *FileDrag({first.string(), missing.string(), third.string()}));

  ExpectRestored(first, "first");
  ExpectRestored(third, std::string(2500, '\0'));
  EXPECT_FALSE(fs::exists(missing.string() + ".EnCrypt"));
  const std::string title = TitleText();
  EXPECT_THAT(presenter_.shown,
              ElementsAre(Shown{Kind::Message, title, kEncrypted}, Shown{Kind::Message, title, kDecrypted},
                          Shown{Kind::Message, title, first.string() + ".DeCrypt 檔案還原產生"},
                          Shown{Kind::Error, title, "Cannot open file " + missing.string() + "."},
                          Shown{Kind::Message, title, kEncrypted}, Shown{Kind::Message, title, kDecrypted},
                          Shown{Kind::Message, title, third.string() + ".DeCrypt 檔案還原產生"}));
}

TEST_F(DroppedFilesTest, AFolderIsRefusedAndNothingIsWritten) {
  const fs::path file = Document("a.txt", "a");
  const fs::path folder = file.parent_path() / "photos";
  fs::create_directory(folder);

  (void)DropOnto(form_.get(), *FileDrag({file.string(), folder.string()}));

  EXPECT_THAT(MessageTexts(), ElementsAre("「" + folder.string() + "」是資料夾，只能拖放檔案。"));
  EXPECT_FALSE(fs::exists(file.string() + ".EnCrypt"));
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(DroppedFilesTest, TextDroppedIntoABoxIsStillInsertedThere) {
  form_->Memo2->SetText("");
  (void)DropOnto(form_->Memo2->Editor(), *TextDrag("dragged"));
  EXPECT_EQ(form_->Memo2->Text(), "dragged");
  EXPECT_THAT(presenter_.shown, IsEmpty());
}

}  // namespace
}  // namespace cipherdesk::testing
