#include "app/desktop_files.h"

#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "crypto/cipher_procedures.h"
#include "crypto/procedure_messages.h"
#include "platform/toolkit/destination_check.h"
#include "platform/toolkit/errors.h"
#include "platform/toolkit/source_check.h"
#include "platform/widgets/application.h"
#include "platform/widgets/message_dialog.h"
#include "platform/widgets/override_cursor.h"
#include "platform/widgets/presenter.h"
#include "platform/widgets/qt_text.h"
#include "platform/widgets/transfer_progress.h"

namespace cipherdesk {
namespace {

namespace fs = std::filesystem;
using widgets::TransferKind;
using widgets::TransferProgress;

enum Answer { kReplace = 0, kNewName = 1, kSkip = 2 };

[[nodiscard]] QString Utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

[[nodiscard]] QString Caption() {
  return widgets::ToQString(Application != nullptr ? Application->Title() : ByteString());
}

// Anything under that name counts, a dangling link too; a name that cannot
// even be looked at is taken as there, so that nothing is replaced unasked.
[[nodiscard]] bool Exists(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (error) return error != std::errc::no_such_file_or_directory;
  return status.type() != fs::file_type::not_found;
}

[[nodiscard]] bool IsFolder(const std::string& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// The window's paths are code page 950 text: a name that it cannot hold is
// refused (raised) as the file dialog refuses it.
[[nodiscard]] ByteString WindowPath(const std::string& path) { return widgets::ToByteString(Utf8(path), "檔名"); }

// An output name and what was there when the user was asked about it: the
// run replaces only the file the user saw, and makes a name that was free
// only while it stays free (toolkit/destination_check.h).
struct CheckedOutput {
  explicit CheckedOutput(std::string outputName)
      : name(std::move(outputName)), path(WindowPath(name)), check(std::make_unique<toolkit::DestinationCheck>(path)) {}

  std::string name;
  ByteString path;
  std::unique_ptr<toolkit::DestinationCheck> check;
};

// Where the output goes after asking, or nothing when the file is skipped.
// Each name is looked at before the question is put.
[[nodiscard]] std::optional<CheckedOutput> ChosenOutput(const std::string& output) {
  CheckedOutput asIs(output);
  if (!asIs.check->Exists()) return asIs;
  std::optional<CheckedOutput> free;
  if (const std::optional<std::string> name = FreeName(output, Exists)) {
    free.emplace(*name);
    if (free->check->Exists()) free.reset();  // taken between the two looks
  }
  QString text = QString::fromUtf8("「%1」已經存在。\n").arg(Utf8(output));
  QStringList answers{QString::fromUtf8("取代")};
  if (free) {
    text += QString::fromUtf8("要取代它、另存為「%1」，還是略過這個檔案？").arg(Utf8(free->name));
    answers << QString::fromUtf8("另存新名");
  } else {
    text += QString::fromUtf8("要取代它，還是略過這個檔案？");
  }
  answers << QString::fromUtf8("略過");
  const int skip = static_cast<int>(answers.size()) - 1;
  // Enter and Esc both skip: a stray key replaces nothing.
  const int answer = widgets::CurrentPresenter().Ask(Caption(), text, answers, skip, skip);
  if (answer == kReplace) return asIs;
  if (free && answer == kNewName) return free;
  return std::nullopt;
}

class DesktopFiles {
 public:
  explicit DesktopFiles(FileAction action) : action_(action) {}

  // The procedures' messages, the error display, a question: each the
  // file's outcome as the window would give it.
  FileResult Run(const std::string& source) {
    FileResult result{source, OutputName(action_, source), FileOutcome::kFailed};
    try {
      if (IsFolder(source)) {
        messageDialog_.Show(
            widgets::ToByteString(QString::fromUtf8("「%1」是資料夾，只能加解密檔案。").arg(Utf8(source)), "檔名"));
        return result;
      }
      const ByteString sourcePath = WindowPath(source);
      // Opened before the question, and read as it was then.
      const toolkit::SourceCheck opened(sourcePath);
      const std::optional<CheckedOutput> output = ChosenOutput(result.output);
      if (!output) {
        result.outcome = FileOutcome::kSkipped;
        return result;
      }
      result.output = output->name;
      bool done = false;
      {
        const widgets::OverrideCursor busy(Qt::WaitCursor);
        if (action_ == FileAction::kEncrypt) {
          const TransferProgress progress(nullptr, TransferKind::kEncrypting);
          done = procedures_.FileEncrypt(sourcePath.c_str(), output->path.c_str(), nullptr);
        } else {
          const TransferProgress progress(nullptr, TransferKind::kDecrypting);
          done = procedures_.FileDecrypt(sourcePath.c_str(), output->path.c_str(), nullptr);
        }
      }
      result.outcome = done ? FileOutcome::kDone : FileOutcome::kFailed;
    } catch (const EAbort&) {
      result.outcome = FileOutcome::kCancelled;
    } catch (...) {
      if (Application != nullptr) Application->HandleCurrentException();
    }
    return result;
  }

 private:
  FileAction action_;
  MessageDialog messageDialog_;
  SystemTextMessages procedureMessages_{messageDialog_};
  CipherProcedures procedures_{procedureMessages_};
};

[[nodiscard]] QString SummaryText(FileAction action, const std::vector<FileResult>& results) {
  int done = 0, failed = 0, skipped = 0, cancelled = 0;
  QString lines;
  for (const FileResult& result : results) {
    switch (result.outcome) {
      case FileOutcome::kDone:
        ++done;
        lines += QString::fromUtf8("\n完成：%1 → %2").arg(Utf8(result.source), Utf8(result.output));
        break;
      case FileOutcome::kFailed:
        ++failed;
        lines += QString::fromUtf8("\n失敗：%1").arg(Utf8(result.source));
        break;
      case FileOutcome::kSkipped:
        ++skipped;
        lines += QString::fromUtf8("\n略過：%1").arg(Utf8(result.source));
        break;
      case FileOutcome::kCancelled:
        ++cancelled;
        lines += QString::fromUtf8("\n取消：%1").arg(Utf8(result.source));
        break;
    }
  }
  QString head = QString::fromUtf8(action == FileAction::kEncrypt ? "檔案加密" : "檔案解密");
  head += QString::fromUtf8("：共 %1 個檔案，%2 個完成，%3 個失敗，%4 個略過")
              .arg(results.size())
              .arg(done)
              .arg(failed)
              .arg(skipped);
  if (cancelled > 0) head += QString::fromUtf8("，%1 個因取消而未完成").arg(cancelled);
  return head + QString::fromUtf8("。\n") + lines;
}

}  // namespace

std::vector<FileResult> RunFileAction(FileAction action, const std::vector<std::string>& files) {
  // Files of the desktop are read as the command line reads them, beside
  // whoever else reads them (source_check.h); the window's own commands
  // keep their sources to themselves.
  toolkit::SetSourceSharing(toolkit::SourceSharing::kShared);
  DesktopFiles desktop(action);
  std::vector<FileResult> results;
  bool cancelled = false;
  for (const std::string& file : files) {
    if (cancelled) {
      results.push_back({file, OutputName(action, file), FileOutcome::kCancelled});
      continue;
    }
    results.push_back(desktop.Run(file));
    cancelled = results.back().outcome == FileOutcome::kCancelled;
  }
  if (results.size() > 1) widgets::CurrentPresenter().ShowMessage(Caption(), SummaryText(action, results));
  return results;
}

int ExitStatus(const std::vector<FileResult>& results) {
  for (const FileResult& result : results) {
    if (result.outcome == FileOutcome::kFailed || result.outcome == FileOutcome::kCancelled) return 1;
  }
  return 0;
}

}  // namespace cipherdesk
