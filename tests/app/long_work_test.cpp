// A file command on a large file: a progress box stands over the window
// while it works; Cancel, or closing the window, ends the command silently,
// with every file and handle released and no second half started.

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/widgets/progress_box.h"
#include "platform/widgets/transfer_progress.h"
#include "tests/app/command_fixture.h"

namespace cipherdesk::testing {
namespace {

using ::testing::ElementsAre;
using widgets::ProgressBox;
using widgets::TransferProgress;
namespace fs = std::filesystem;

const std::string kEncrypted = "檔案加密作業完成！\n";
const std::string kDecrypted = "檔案解密作業完成！\n";

// The files under `folder` that this process holds open.
[[nodiscard]] std::vector<std::string> OpenFilesUnder(const fs::path& folder) {
  std::vector<std::string> open;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (!error && target.string().rfind(folder.string(), 0) == 0) open.push_back(target.string());
  }
  return open;
}

// What the test saw of a progress box while the command ran.
struct SeenBox {
  std::string action;
  std::string file;
  bool modal = false;
  bool overTheWindow = false;
};

class LongWorkTest : public CommandTest {
 protected:
  // A file of `size` bytes of zeros that takes no room on disk.
  [[nodiscard]] fs::path SparseFile(const std::string& name, off_t size) const {
    const fs::path folder = home_.Root() / "documents";
    fs::create_directories(folder);
    const fs::path path = folder / name;
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    return path;
  }

  // Watches for progress boxes while the command runs, from inside the
  // event loop the box keeps going; `act` runs once on each box seen (the
  // last one seen is passed) and may cancel it.
  void WatchBoxes(std::function<void(ProgressBox&)> act) {
    act_ = std::move(act);
    watch_.setInterval(5);
    QObject::connect(&watch_, &QTimer::timeout, [this] {
      auto* box = dynamic_cast<ProgressBox*>(QApplication::activeModalWidget());
      if (box == nullptr || box == last_) return;
      last_ = box;
      SeenBox seen;
      seen.action = box->findChild<QLabel*>("progressAction")->text().toStdString();
      seen.file = box->findChild<QLabel*>("progressFile")->text().toStdString();
      seen.modal = box->windowModality() == Qt::ApplicationModal;
      seen.overTheWindow = box->parentWidget() == form_.get();
      boxes.push_back(seen);
      if (act_) act_(*box);
    });
    watch_.start();
  }

  static void Cancel(ProgressBox& box) { box.findChild<QPushButton*>("progressCancel")->click(); }

  void RunAnyFile(const fs::path& picked) {
    presenter_.pickAnswers.push_back(picked.string());
    form_->Button3->Click();
    watch_.stop();
  }

  std::vector<SeenBox> boxes;

 private:
  QTimer watch_;
  // Cleared when the box goes, so a later box at the same address counts.
  QPointer<ProgressBox> last_;
  std::function<void(ProgressBox&)> act_;
};

TEST_F(LongWorkTest, ASourceBelowTheThresholdShowsNoBox) {
  // Its encrypted form, with the key header in front, is still below it.
  const fs::path picked = SparseFile("below.bin", TransferProgress::kShownFrom - 4096);
  WatchBoxes(nullptr);
  RunAnyFile(picked);
  EXPECT_TRUE(boxes.empty());
  EXPECT_THAT(MessageTexts(), ElementsAre(kEncrypted, kDecrypted, picked.string() + ".DeCrypt 檔案還原產生"));
}

TEST_F(LongWorkTest, EachHalfOfTheAnyFileCommandShowsItsBoxAndTheCommandEndsAsUsual) {
  const fs::path picked = SparseFile("large.bin", TransferProgress::kShownFrom);
  ShowAndActivate();
  WatchBoxes(nullptr);
  RunAnyFile(picked);
  ASSERT_EQ(boxes.size(), 2U);
  EXPECT_EQ(boxes[0].action, "檔案加密中…");
  EXPECT_EQ(boxes[0].file, picked.string());
  EXPECT_EQ(boxes[1].action, "檔案解密中…");
  EXPECT_EQ(boxes[1].file, picked.string() + ".EnCrypt");
  for (const SeenBox& box : boxes) {
    EXPECT_TRUE(box.modal);
    EXPECT_TRUE(box.overTheWindow);
  }
  EXPECT_EQ(fs::file_size(picked.string() + ".DeCrypt"), fs::file_size(picked));
  EXPECT_THAT(MessageTexts(), ElementsAre(kEncrypted, kDecrypted, picked.string() + ".DeCrypt 檔案還原產生"));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a box outlived the command";
}

// Cancel in either half ends the whole command without a word: no message,
// no error, no second half, nothing left open.
struct CancelCase {
  const char* label;
  std::size_t box;  // 0: the encryption's, 1: the decryption's
  std::vector<std::string> messages;
};

class LongWorkCancel : public LongWorkTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(LongWorkCancel, EndsTheCommandSilentlyAndReleasesEverything) {
  const fs::path picked = SparseFile("large.bin", TransferProgress::kShownFrom + 12345);
  WatchBoxes([this](ProgressBox& box) {
    if (boxes.size() == GetParam().box + 1) Cancel(box);
  });
  RunAnyFile(picked);
  ASSERT_EQ(boxes.size(), GetParam().box + 1);
  EXPECT_EQ(MessageTexts(), GetParam().messages);
  EXPECT_TRUE(presenter_.Errors().empty());
  if (GetParam().box == 0) {
    EXPECT_FALSE(fs::exists(picked.string() + ".DeCrypt")) << "the decryption ran after the encryption was cancelled";
  }
  EXPECT_THAT(OpenFilesUnder(picked.parent_path()), ::testing::IsEmpty());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(form_->Button3->Enabled());
}

INSTANTIATE_TEST_SUITE_P(Halves, LongWorkCancel,
                         ::testing::Values(CancelCase{"InTheEncryption", 0, {}},
                                           CancelCase{"InTheDecryption", 1, {kEncrypted}}),
                         [](const auto& info) { return std::string(info.param.label); });

// A cancelled run leaves the destination as it was: no new file, an old one
// unchanged.
TEST_F(LongWorkTest, CancelLeavesNoEnCryptAndTheDestinationUnchanged) {
  const fs::path fresh = SparseFile("fresh.bin", TransferProgress::kShownFrom);
  WatchBoxes(Cancel);
  RunAnyFile(fresh);
  EXPECT_FALSE(fs::exists(fresh.string() + ".EnCrypt"));

  const fs::path again = SparseFile("again.bin", TransferProgress::kShownFrom);
  WriteFile(again.string() + ".EnCrypt", "an earlier encryption");
  WatchBoxes(Cancel);
  RunAnyFile(again);
  // Compared whole but not printed: a failure would show 64 MiB.
  EXPECT_TRUE(ReadFile(again.string() + ".EnCrypt") == "an earlier encryption");
}

TEST_F(LongWorkTest, ClosingTheWindowWhileTheBoxIsOpenEndsTheCommandSilently) {
  const fs::path picked = SparseFile("large.bin", TransferProgress::kShownFrom);
  ShowAndActivate();
  WatchBoxes([this](ProgressBox&) { form_->close(); });
  RunAnyFile(picked);
  EXPECT_EQ(boxes.size(), 1U);
  EXPECT_TRUE(presenter_.shown.empty());
  EXPECT_FALSE(fs::exists(picked.string() + ".DeCrypt"));
  EXPECT_FALSE(form_->isVisible());
  EXPECT_THAT(OpenFilesUnder(picked.parent_path()), ::testing::IsEmpty());
}

}  // namespace
}  // namespace cipherdesk::testing
