#include "cli/console.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "cli/language.h"
#include "cli/progress_line.h"
#include "platform/kernel/codepage950.h"
#include "platform/toolkit/raised_error.h"

namespace cipherdesk::cli {
namespace {

constexpr std::string_view kPrefix = "cipherdesk-cli: ";

void WriteToStandardError(std::string_view utf8) {
  EraseProgressLine();
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

void PrintRaisedError(const toolkit::RaisedError& raised) {
  using Kind = toolkit::RaisedError::Kind;
  switch (raised.kind) {
    case Kind::kSilent:
      return;  // the command did not complete, by the user's wish
    case Kind::kToolkit: {
      // A stream error's text is ASCII around a path, and the command
      // line's paths are the file system's bytes: shown as they are.
      std::string line = raised.streamError ? raised.message : cp950::ToUtf8(raised.message);
      // The toolkit's text is the system's own in both languages; the
      // reason after it is said in the run's.
      if (raised.systemError != 0) line = Text(Say::kWithReason, RunLanguage(), {line, SystemReason(raised.systemError)});
      PrintError(line);
      return;
    }
    case Kind::kOutOfMemory:
      Tell(Say::kOutOfMemory);
      return;
    case Kind::kInternal:
      Tell(Say::kInternalError, {raised.detail});
      return;
    case Kind::kUnknown:
      Tell(Say::kUnknownError);
      return;
  }
}

}  // namespace

void ConsoleMessageBox::Show(const messages::Message& message) {
  const MessageKind kind = KindOf(message.id);
  if (kind != MessageKind::kFailure && manner_.quiet) return;
  if (kind == MessageKind::kCompletion && !manner_.announceCompletion && RunLanguage() == Language::kEnglish) return;
  if (kind == MessageKind::kCompletion && manner_.holdCompletion) {
    heldCompletion_ = ProcedureLine(message, RunLanguage(), roles_);
    return;
  }
  PrintError(ProcedureLine(message, RunLanguage(), roles_));
}

void ConsoleMessageBox::ReleaseCompletion() {
  if (heldCompletion_) PrintError(*heldCompletion_);
  heldCompletion_.reset();
}

void PrintCurrentException() noexcept {
  try {
    PrintRaisedError(toolkit::DescribeCurrentException());
  } catch (...) {
    // Making the line needed memory there was none of: the catalog's form
    // as it stands, written in three pieces.
    const std::string_view text = Format(Say::kOutOfMemory, RunLanguage());
    EraseProgressLine();
    (void)!::write(STDERR_FILENO, kPrefix.data(), kPrefix.size());
    (void)!::write(STDERR_FILENO, text.data(), text.size());
    (void)!::write(STDERR_FILENO, "\n", 1);
  }
}

void PrintError(std::string_view utf8) {
  std::string line(kPrefix);
  line += utf8;
  line += '\n';
  WriteToStandardError(line);
}

void Tell(Say what, std::initializer_list<std::string_view> args) { PrintError(Text(what, RunLanguage(), args)); }

}  // namespace cipherdesk::cli
