// Files dropped onto a window: each is handed over in turn as the dialog
// would hand it (code page 950 bytes); one file's error does not stop the
// next, Cancel stops the rest; a folder or a drop of anything but files is
// refused before any of it runs; text dragged into a text box stays the
// box's own; the drop is only ever taken as a copy.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/codepage950.h"
#include "platform/toolkit/errors.h"
#include "platform/widgets/file_drop.h"
#include "tests/support/recording_presenter.h"
#include "tests/support/synthetic_drop.h"
#include "tests/support/temp_home.h"

namespace cipherdesk::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Kind = RecordingPresenter::Kind;
using Shown = RecordingPresenter::Shown;
namespace fs = std::filesystem;

class FileDropTest : public ::testing::Test {
 protected:
  FileDropTest() {
    window.resize(400, 300);
    box->setGeometry(10, 10, 150, 100);
    button->setGeometry(200, 10, 80, 25);
    window.show();
  }

  [[nodiscard]] fs::path File(const std::string& name) const {
    const fs::path path = home.Root() / name;
    WriteFile(path, "x");
    return path;
  }

  TempHome home;
  RecordingPresenter presenter;
  QWidget window;
  QPlainTextEdit* box = new QPlainTextEdit(&window);
  QPushButton* button = new QPushButton(&window);
  // Each file handed over, as UTF-8; `onFile` may add to what it does.
  std::vector<std::string> handed;
  std::function<void(const std::string&)> onFile;
  widgets::FileDrop drop{&window, {box}, [this](const ByteString& path) {
                           handed.push_back(cp950::ToUtf8(path));
                           if (onFile) onFile(handed.back());
                         }};
};

TEST_F(FileDropTest, FilesAreHandedOverInTurnAsCopies) {
  const std::string a = File("報告 許功蓋.doc").string();
  const std::string b = File("b.txt").string();
  // On the window's background, on a push button, on the text box; with
  // Shift held the user asks for a move, which is answered as a copy too.
  const std::vector<QWidget*> places = {&window, button, box};
  for (QWidget* place : places) {
    for (const Qt::KeyboardModifier modifier : {Qt::NoModifier, Qt::ShiftModifier}) {
      handed.clear();
      const DropAnswer answer = DropOnto(place, *FileDrag({a, b}), Qt::CopyAction | Qt::MoveAction, modifier);
      EXPECT_TRUE(answer.entered);
      EXPECT_TRUE(answer.dropped);
      EXPECT_EQ(answer.action, Qt::CopyAction) << "a move would let the source delete the files";
      EXPECT_THAT(handed, ElementsAre(a, b));
    }
  }
  EXPECT_THAT(presenter.shown, IsEmpty());
  EXPECT_TRUE(box->toPlainText().isEmpty()) << "a file drop puts nothing into the text box";
  EXPECT_FALSE(drop.Running());
}

TEST_F(FileDropTest, AFileThatFailsGoesToTheErrorDisplayAndTheNextOneRuns) {
  const std::string a = File("a").string(), b = File("b").string(), c = File("c").string();
  onFile = [&](const std::string& path) {
    if (path == b) throw EFOpenError("Cannot open file " + b);
  };
  (void)DropOnto(&window, *FileDrag({a, b, c}));
  EXPECT_THAT(handed, ElementsAre(a, b, c));
  EXPECT_THAT(presenter.shown, ElementsAre(Shown{Kind::Error, "Encrypt", "Cannot open file " + b + "."}));
}

TEST_F(FileDropTest, CancelEndsTheWholeDropSilently) {
  const std::string a = File("a").string(), b = File("b").string(), c = File("c").string();
  onFile = [&](const std::string& path) {
    if (path == b) throw EAbort("Operation aborted");
  };
  (void)DropOnto(&window, *FileDrag({a, b, c}));
  EXPECT_THAT(handed, ElementsAre(a, b));
  EXPECT_THAT(presenter.shown, IsEmpty());
  EXPECT_FALSE(drop.Running());
}

struct Refused {
  const char* name;
  std::function<std::unique_ptr<QMimeData>(const fs::path& file, const fs::path& folder)> drag;
  std::function<std::string(const fs::path& folder)> message;
};

void PrintTo(const Refused& c, std::ostream* out) { *out << c.name; }

class RefusedDropTest : public FileDropTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedDropTest, IsRefusedWithAMessageAndNothingRuns) {
  const fs::path file = File("a.txt");
  const fs::path folder = home.Root() / "folder";
  fs::create_directory(folder);
  const DropAnswer answer = DropOnto(&window, *GetParam().drag(file, folder));
  EXPECT_TRUE(answer.dropped) << "the drop is taken, so that it can be answered";
  EXPECT_THAT(handed, IsEmpty());
  EXPECT_THAT(presenter.shown, ElementsAre(Shown{Kind::Message, "Encrypt", GetParam().message(folder)}));
  EXPECT_FALSE(drop.Running());
}

const std::string kNotAFile = "拖放的內容不是檔案，只能拖放檔案。";

INSTANTIATE_TEST_SUITE_P(
    Drops, RefusedDropTest,
    ::testing::Values(
        Refused{"Folder", [](const fs::path&, const fs::path& folder) { return FileDrag({folder.string()}); },
                [](const fs::path& folder) { return "「" + folder.string() + "」是資料夾，只能拖放檔案。"; }},
        // One folder among files: not even the files run.
        Refused{"FilesAndAFolder",
                [](const fs::path& file, const fs::path& folder) {
                  return FileDrag({file.string(), folder.string()});
                },
                [](const fs::path& folder) { return "「" + folder.string() + "」是資料夾，只能拖放檔案。"; }},
        Refused{"Text", [](const fs::path&, const fs::path&) { return TextDrag("some words"); },
                [](const fs::path&) { return kNotAFile; }},
        Refused{"WebAddress",
                [](const fs::path& file, const fs::path&) {
                  auto data = FileDrag({file.string()});
                  data->setUrls(
                      {QUrl::fromLocalFile(QString::fromStdString(file.string())), QUrl("https://example.org/a.txt")});
                  return data;
                },
                [](const fs::path&) { return kNotAFile; }},
        Refused{"NoData", [](const fs::path&, const fs::path&) { return std::make_unique<QMimeData>(); },
                [](const fs::path&) { return kNotAFile; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileDropTest, ANameThatCodePage950CannotHoldStopsTheDropBeforeAnyFile) {
  const std::string ok = File("ok.txt").string();
  const std::string camera = File("photo \xF0\x9F\x93\xB7.txt").string();
  (void)DropOnto(&window, *FileDrag({ok, camera}));
  EXPECT_THAT(handed, IsEmpty());
  ASSERT_EQ(presenter.Errors().size(), 1U);
  EXPECT_NE(presenter.Errors()[0].text.find("U+1F4F7"), std::string::npos) << presenter.Errors()[0].text;
}

TEST_F(FileDropTest, TextDraggedIntoTheTextBoxIsTheBoxsOwn) {
  const DropAnswer answer = DropOnto(box, *TextDrag("dragged words"));
  EXPECT_TRUE(answer.dropped);
  EXPECT_EQ(box->toPlainText().toStdString(), "dragged words");
  EXPECT_THAT(handed, IsEmpty());
  EXPECT_THAT(presenter.shown, IsEmpty());
}

TEST_F(FileDropTest, ADragThatOffersNoCopyIsNotLetIn) {
  const DropAnswer answer = DropOnto(&window, *FileDrag({File("a").string()}), Qt::MoveAction);
  EXPECT_FALSE(answer.entered);
  EXPECT_THAT(handed, IsEmpty());
  EXPECT_THAT(presenter.shown, IsEmpty());
}

TEST_F(FileDropTest, NoSecondDropComesInWhileOneRuns) {
  const std::string a = File("a").string(), b = File("b").string();
  std::optional<DropAnswer> second;
  onFile = [&](const std::string& path) {
    if (path == a) second = DropOnto(&window, *FileDrag({b}));
  };
  (void)DropOnto(&window, *FileDrag({a}));
  ASSERT_TRUE(second.has_value());
  EXPECT_FALSE(second->entered);
  EXPECT_THAT(handed, ElementsAre(a));
  // Once it is over, drops come in again.
  (void)DropOnto(&window, *FileDrag({b}));
  EXPECT_THAT(handed, ElementsAre(a, b));
}

}  // namespace
}  // namespace cipherdesk::testing
