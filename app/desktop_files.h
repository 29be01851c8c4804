#pragma once
// Files opened from the desktop (the file manager's "加密" / "解密", a double
// click on an encrypted file) run the window's file procedures with the
// window's message boxes, progress box and Cancel, but no window.
//
// Each file gets its outcome: the procedure's own messages, or the error
// display for an error it raises. An output that exists already is replaced
// only when the user says so; the question offers a new name beside it, and
// skipping the file. Cancel ends the run: the file being worked on is left as
// it was and the rest are not started. When there was more than one file, a
// summary box closes the run with each file's outcome.

#include <string>
#include <vector>

#include "crypto/output_names.h"

namespace cipherdesk {

enum class FileOutcome { kDone, kFailed, kSkipped, kCancelled };

struct FileResult {
  std::string source;
  std::string output;  // where it went or would have gone
  FileOutcome outcome;
};

// Runs `action` on each of `files` (file system names). Needs the
// application object; returns what happened to each file, in order.
[[nodiscard]] std::vector<FileResult> RunFileAction(FileAction action, const std::vector<std::string>& files);

// The program's exit status after such a run: 0 when every file was done or
// skipped, 1 when one failed or the run was cancelled.
[[nodiscard]] int ExitStatus(const std::vector<FileResult>& results);

}  // namespace cipherdesk
