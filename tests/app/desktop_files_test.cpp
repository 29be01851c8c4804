// Files opened from the desktop, without the window: F to F.EnCrypt (checked
// with the openssl command) and X.EnCrypt back to X, each with the window's
// messages; an existing output replaced only when the user says so, or a new
// name beside it, or the file skipped; a failing file does not stop the rest,
// Cancel does; one summary box when there was more than one file.

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "app/desktop_files.h"
#include "platform/widgets/progress_box.h"
#include "platform/widgets/transfer_progress.h"
#include "tests/app/command_fixture.h"
#include "tests/crypto/openssl_reference.h"

namespace cipherdesk::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Kind = RecordingPresenter::Kind;
namespace fs = std::filesystem;

const std::string kEncrypted = "檔案加密作業完成！\n";
const std::string kDecrypted = "檔案解密作業完成！\n";

// A file in `folder` of as many bytes as a progress box is shown for, zeros
// that take no room on disk.
[[nodiscard]] fs::path LargeFile(const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path large = folder / "large.bin";
  const int fd = ::open(large.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::ftruncate(fd, widgets::TransferProgress::kShownFrom), 0);
  ::close(fd);
  return large;
}

class DesktopFilesTest : public CommandTest {
 protected:
  [[nodiscard]] fs::path Document(const std::string& name, const std::string& content) const {
    const fs::path folder = home_.Root() / "documents";
    fs::create_directories(folder);
    WriteFile(folder / name, content);
    return folder / name;
  }

  [[nodiscard]] static std::vector<FileOutcome> Outcomes(const std::vector<FileResult>& results) {
    std::vector<FileOutcome> outcomes;
    for (const FileResult& result : results) outcomes.push_back(result.outcome);
    return outcomes;
  }

  [[nodiscard]] std::vector<std::string> QuestionTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : presenter_.shown) {
      if (box.kind == Kind::Question) texts.push_back(box.text);
    }
    return texts;
  }
};

TEST_F(DesktopFilesTest, EncryptsEachFileNextToItAndDecryptsItBack) {
  const std::string first = "first\r\n", second = std::string(2500, '\xa4');
  const fs::path a = Document("a.txt", first), b = Document("報告 許功蓋.doc", second);

  const auto encrypted = RunFileAction(FileAction::kEncrypt, {a.string(), b.string()});

  EXPECT_THAT(Outcomes(encrypted), ElementsAre(FileOutcome::kDone, FileOutcome::kDone));
  EXPECT_EQ(ExitStatus(encrypted), 0);
  EXPECT_EQ(openssl::DecryptKeyHeaderData(ReadFile(a.string() + ".EnCrypt"), ExchangePem()), first);
  EXPECT_EQ(openssl::DecryptKeyHeaderData(ReadFile(b.string() + ".EnCrypt"), ExchangePem()), second);
  ASSERT_EQ(MessageTexts().size(), 3U);
  EXPECT_EQ(MessageTexts()[0], kEncrypted);
  EXPECT_EQ(MessageTexts()[1], kEncrypted);
  EXPECT_EQ(MessageTexts()[2], "檔案加密：共 2 個檔案，2 個完成，0 個失敗，0 個略過。\n\n完成：" + a.string() + " → " +
                                   a.string() + ".EnCrypt\n完成：" + b.string() + " → " + b.string() + ".EnCrypt");
  EXPECT_TRUE(AllCaptionsAreTheTitle());

  fs::remove(a);
  fs::remove(b);
  presenter_.shown.clear();
  const auto decrypted = RunFileAction(FileAction::kDecrypt, {a.string() + ".EnCrypt", b.string() + ".EnCrypt"});
  EXPECT_EQ(ExitStatus(decrypted), 0);
  EXPECT_EQ(ReadFile(a), first);
  EXPECT_EQ(ReadFile(b), second);
  EXPECT_EQ(MessageTexts()[0], kDecrypted);
  EXPECT_THAT(ErrorTexts(), IsEmpty());
}

TEST_F(DesktopFilesTest, OneFileGetsItsOutcomeAndNoSummary) {
  const fs::path a = Document("a.txt", "content");
  (void)RunFileAction(FileAction::kEncrypt, {a.string()});
  fs::rename(a.string() + ".EnCrypt", a.string() + ".renamed");
  const auto results = RunFileAction(FileAction::kDecrypt, {a.string() + ".renamed"});
  EXPECT_THAT(Outcomes(results), ElementsAre(FileOutcome::kDone));
  EXPECT_EQ(ReadFile(a.string() + ".renamed.DeCrypt"), "content");
  EXPECT_THAT(MessageTexts(), ElementsAre(kEncrypted, kDecrypted));
}

struct ExistingOutput {
  const char* name;
  int answer;  // 0 replace, 1 new name, 2 skip
  FileOutcome outcome;
  bool replaced;
  bool newName;
};

void PrintTo(const ExistingOutput& c, std::ostream* out) { *out << c.name; }

class ExistingOutputTest : public DesktopFilesTest, public ::testing::WithParamInterface<ExistingOutput> {};

TEST_P(ExistingOutputTest, IsReplacedOnlyWhenTheUserSaysSo) {
  const fs::path a = Document("a.txt", "new content");
  const std::string output = a.string() + ".EnCrypt";
  WriteFile(output, "earlier output");
  WriteFile(a.parent_path() / "a.txt (2).EnCrypt", "another earlier output");
  presenter_.askAnswers.push_back(GetParam().answer);

  const auto results = RunFileAction(FileAction::kEncrypt, {a.string()});

  EXPECT_THAT(Outcomes(results), ElementsAre(GetParam().outcome));
  EXPECT_EQ(ExitStatus(results), 0);
  const std::string freeName = (a.parent_path() / "a.txt (3).EnCrypt").string();
  EXPECT_THAT(QuestionTexts(),
              ElementsAre("「" + output + "」已經存在。\n要取代它、另存為「" + freeName + "」，還是略過這個檔案？"));
  ASSERT_EQ(presenter_.questions.size(), 1U);
  EXPECT_THAT(presenter_.questions[0].answers, ElementsAre("取代", "另存新名", "略過"));
  EXPECT_EQ(presenter_.questions[0].defaultAnswer, 2) << "Enter skips";
  EXPECT_EQ(presenter_.questions[0].escapeAnswer, 2) << "Esc skips";
  const std::string kept = ReadFile(output);
  EXPECT_EQ(kept == "earlier output", !GetParam().replaced);
  if (GetParam().replaced) {
    EXPECT_EQ(openssl::DecryptKeyHeaderData(kept, ExchangePem()), "new content");
  }
  EXPECT_EQ(ReadFile(a.parent_path() / "a.txt (2).EnCrypt"), "another earlier output");
  EXPECT_EQ(fs::exists(freeName), GetParam().newName);
  if (GetParam().newName) {
    EXPECT_EQ(openssl::DecryptKeyHeaderData(ReadFile(freeName), ExchangePem()), "new content");
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, ExistingOutputTest,
                         ::testing::Values(ExistingOutput{"Replace", 0, FileOutcome::kDone, true, false},
                                           ExistingOutput{"NewName", 1, FileOutcome::kDone, false, true},
                                           ExistingOutput{"Skip", 2, FileOutcome::kSkipped, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the user answered about is what the run holds to: a file that took
// the output's name while the question was open is never replaced, nor one
// that took the free name offered; the run fails as the window says a file
// it cannot create.
class ChangedWhileAskingTest : public DesktopFilesTest, public ::testing::WithParamInterface<ExistingOutput> {};

TEST_P(ChangedWhileAskingTest, LeavesTheNewcomerAsItIs) {
  const fs::path a = Document("a.txt", "new content");
  const std::string output = a.string() + ".EnCrypt";
  const std::string freeName = (a.parent_path() / "a.txt (2).EnCrypt").string();
  WriteFile(output, "earlier output");
  const std::string meanwhile = GetParam().newName ? freeName : output;
  presenter_.whileAsking = [&] {
    const std::string other = meanwhile + ".other";
    WriteFile(other, "another program's file");
    fs::rename(other, meanwhile);
  };
  presenter_.askAnswers.push_back(GetParam().answer);

  const auto results = RunFileAction(FileAction::kEncrypt, {a.string()});

  EXPECT_THAT(Outcomes(results), ElementsAre(GetParam().outcome));
  EXPECT_EQ(ExitStatus(results), 1);
  EXPECT_EQ(ReadFile(meanwhile), "another program's file");
  if (GetParam().newName) {
    EXPECT_EQ(ReadFile(output), "earlier output");
  }
  EXPECT_THAT(ErrorTexts(), ElementsAre("Cannot create file " + meanwhile + "."));
  EXPECT_EQ(std::distance(fs::directory_iterator(a.parent_path()), fs::directory_iterator()),
            GetParam().newName ? 3 : 2)
      << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(Answers, ChangedWhileAskingTest,
                         ::testing::Values(ExistingOutput{"Replace", 0, FileOutcome::kFailed, false, false},
                                           ExistingOutput{"NewName", 1, FileOutcome::kFailed, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopFilesTest, ADanglingLinkCountsAsAnExistingOutput) {
  const fs::path a = Document("a.txt", "x");
  fs::create_symlink(a.parent_path() / "nowhere", a.string() + ".EnCrypt");
  presenter_.askAnswers.push_back(2);
  const auto results = RunFileAction(FileAction::kEncrypt, {a.string()});
  EXPECT_THAT(Outcomes(results), ElementsAre(FileOutcome::kSkipped));
  EXPECT_TRUE(fs::is_symlink(a.string() + ".EnCrypt"));
  EXPECT_FALSE(fs::exists(a.parent_path() / "nowhere"));
}

// A file that cannot be opened, a folder and a name code page 950 cannot
// hold each fail on their own; the files around them are done.
TEST_F(DesktopFilesTest, FailingFilesDoNotStopTheOthers) {
  const fs::path a = Document("a.txt", "a"), z = Document("z.txt", "z");
  const std::string missing = (a.parent_path() / "gone.txt").string();
  const fs::path folder = a.parent_path() / "folder";
  fs::create_directory(folder);
  const fs::path camera = Document("photo \xF0\x9F\x93\xB7.txt", "c");

  const auto results =
      RunFileAction(FileAction::kEncrypt, {a.string(), missing, folder.string(), camera.string(), z.string()});

  EXPECT_THAT(Outcomes(results), ElementsAre(FileOutcome::kDone, FileOutcome::kFailed, FileOutcome::kFailed,
                                             FileOutcome::kFailed, FileOutcome::kDone));
  EXPECT_EQ(ExitStatus(results), 1);
  EXPECT_TRUE(fs::exists(z.string() + ".EnCrypt"));
  EXPECT_FALSE(fs::exists(missing + ".EnCrypt"));
  EXPECT_FALSE(fs::exists(camera.string() + ".EnCrypt"));
  EXPECT_FALSE(fs::exists(folder.string() + ".EnCrypt"));
  ASSERT_EQ(ErrorTexts().size(), 2U);
  EXPECT_EQ(ErrorTexts()[0], "Cannot open file " + missing + ".");
  EXPECT_THAT(ErrorTexts()[1], HasSubstr("U+1F4F7"));
  const std::vector<std::string> messages = MessageTexts();
  ASSERT_EQ(messages.size(), 4U);
  EXPECT_EQ(messages[1], "「" + folder.string() + "」是資料夾，只能加解密檔案。");
  EXPECT_THAT(messages[3], HasSubstr("共 5 個檔案，2 個完成，3 個失敗，0 個略過。"));
  EXPECT_THAT(messages[3], HasSubstr("\n失敗：" + missing + "\n"));
}

// The first run on a fresh home creates the key pairs: their boxes come
// before the progress box, not over it, and the work's own message after.
class FirstUseDesktopTest : public MainWindowTest {};

TEST_F(FirstUseDesktopTest, TheKeySetupsBoxesComeBeforeTheProgressBox) {
  const fs::path large = LargeFile(home_.Root() / "documents");
  std::vector<bool> overAProgressBox;
  presenter_.whileShowing = [&] {
    overAProgressBox.push_back(dynamic_cast<widgets::ProgressBox*>(QApplication::activeModalWidget()) != nullptr);
  };

  const auto results = RunFileAction(FileAction::kEncrypt, {large.string()});

  ASSERT_EQ(results.size(), 1U);
  EXPECT_EQ(results[0].outcome, FileOutcome::kDone);
  std::vector<std::string> texts;
  for (const auto& box : presenter_.shown) texts.push_back(box.text);
  EXPECT_THAT(texts, ElementsAre("Create key container '" + LoginName() + "'\n", "Create signature key pair\n",
                                 "Create key exchange key pair\n", kEncrypted));
  EXPECT_THAT(overAProgressBox, ElementsAre(false, false, false, true));
}

TEST_F(DesktopFilesTest, CancelLeavesTheFileAsItWasAndStopsTheRest) {
  const fs::path large = LargeFile(home_.Root() / "documents");
  const fs::path after = Document("after.txt", "after");
  // The box's Cancel, pressed from inside the loop the box keeps going.
  QTimer press;
  press.setInterval(5);
  QObject::connect(&press, &QTimer::timeout, [] {
    if (auto* box = dynamic_cast<widgets::ProgressBox*>(QApplication::activeModalWidget())) {
      box->findChild<QPushButton*>("progressCancel")->click();
    }
  });
  press.start();

  const auto results = RunFileAction(FileAction::kEncrypt, {large.string(), after.string()});

  EXPECT_THAT(Outcomes(results), ElementsAre(FileOutcome::kCancelled, FileOutcome::kCancelled));
  EXPECT_EQ(ExitStatus(results), 1);
  EXPECT_FALSE(fs::exists(large.string() + ".EnCrypt"));
  EXPECT_FALSE(fs::exists(after.string() + ".EnCrypt"));
  EXPECT_THAT(MessageTexts(),
              ElementsAre(HasSubstr("共 2 個檔案，0 個完成，0 個失敗，0 個略過，2 個因取消而未完成。")));
}

}  // namespace
}  // namespace cipherdesk::testing
