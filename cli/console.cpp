#include "cli/console.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/language.h"
#include "cli/progress_line.h"
#include "platform/kernel/codepage950.h"

namespace cipherdesk::cli {
namespace {

void WriteToStandardError(std::string_view utf8) {
  EraseProgressLine();
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void ConsoleMessageBox::Show(const ByteString& message) {
  const MessageKind kind = KindOf(message);
  if (kind != MessageKind::kFailure && manner_.quiet) return;
  if (kind == MessageKind::kCompletion && !manner_.announceCompletion && RunLanguage() == Language::kEnglish) return;
  PrintError(ProcedureLine(message, RunLanguage(), roles_));
}

void PrintRaisedError(const Exception& error) {
  const auto* stream = dynamic_cast<const EStreamError*>(&error);
  // A stream error's text is ASCII around a path, and the command line's
  // paths are the file system's bytes: shown as they are.
  std::string line = stream != nullptr ? error.Message() : cp950::ToUtf8(error.Message());
  if (stream != nullptr && stream->SystemError() != 0) {
    line += ": ";
    line += std::strerror(stream->SystemError());
  }
  PrintError(line);
}

void PrintError(std::string_view utf8) {
  std::string line = "cipherdesk-cli: ";
  line += utf8;
  line += '\n';
  WriteToStandardError(line);
}

void Tell(Say what, std::initializer_list<std::string_view> args) { PrintError(Text(what, RunLanguage(), args)); }

}  // namespace cipherdesk::cli
