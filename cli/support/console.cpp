#include "cli/support/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "cli/support/escaped.h"
#include "cli/support/language.h"
#include "cli/support/progress_line.h"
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

// A destination refused by the program's own rule: why, in the run's language.
std::optional<std::string> RefusalReason(StreamRefusal refusal) {
  switch (refusal) {
    case StreamRefusal::kForeignEntryInSharedFolder:
      return Text(CatalogId::kForeignEntryInSharedFolder, RunLanguage());
    case StreamRefusal::kChangedSinceChecked:
      return Text(CatalogId::kChangedSinceChecked, RunLanguage());
    case StreamRefusal::kChangedWhileRead:
      return Text(CatalogId::kChangedWhileRead, RunLanguage());
    case StreamRefusal::kNone:
      break;
  }
  return std::nullopt;
}

// A file stream's failure about the file it concerns, or nothing when the
// run's files are not known.
std::optional<std::string> StreamFailureLine(const toolkit::RaisedError& raised, const MessageRoles* roles) {
  using Stream = toolkit::RaisedError::Stream;
  if (roles == nullptr || raised.stream == Stream::kNone) return std::nullopt;
  const Language language = RunLanguage();
  const auto withReason = [&](std::string line) {
    if (const std::optional<std::string> reason = RefusalReason(raised.refusal)) {
      return Text(CatalogId::kWithReason, language, {line, *reason});
    }
    if (raised.systemError == 0) return line;
    return Text(CatalogId::kWithReason, language, {line, SystemReason(raised.systemError)});
  };
  switch (raised.stream) {
    case Stream::kOpen:
      // The reading side refuses a source its encryption could not hold.
      if (raised.systemError == EFBIG) return Text(CatalogId::kSourceTooLarge, language, {roles->source});
      return withReason(Text(CatalogId::kCannotOpenFile, language, {roles->source}));
    case Stream::kCreate:
      return withReason(Text(CatalogId::kCannotCreateFile, language, {roles->destination}));
    case Stream::kWrite:
      return withReason(Text(CatalogId::kStreamWriteError, language, {roles->destination}));
    case Stream::kNone:
      break;
  }
  return std::nullopt;
}

void PrintRaisedError(const toolkit::RaisedError& raised, const MessageRoles* roles) {
  using Kind = toolkit::RaisedError::Kind;
  switch (raised.kind) {
    case Kind::kSilent:
      return;  // the command did not complete, by the user's wish
    case Kind::kToolkit: {
      if (const std::optional<std::string> line = StreamFailureLine(raised, roles)) {
        PrintError(*line);
        return;
      }
      // A stream error's text is ASCII around a path, and the command
      // line's paths are the file system's bytes: shown as they are.
      std::string line = raised.streamError ? raised.message : cp950::ToUtf8(raised.message);
      // The toolkit's text is the system's own in both languages; the
      // reason after it is said in the run's.
      if (const std::optional<std::string> reason = RefusalReason(raised.refusal)) {
        line = Text(CatalogId::kWithReason, RunLanguage(), {line, *reason});
      } else if (raised.systemError != 0) {
        line = Text(CatalogId::kWithReason, RunLanguage(), {line, SystemReason(raised.systemError)});
      }
      PrintError(line);
      return;
    }
    case Kind::kOutOfMemory:
      PrintMessage(CatalogId::kOutOfMemory);
      return;
    case Kind::kInternal:
      PrintMessage(CatalogId::kInternalError, {raised.detail});
      return;
    case Kind::kUnknown:
      PrintMessage(CatalogId::kUnknownError);
      return;
  }
}

}  // namespace

ConsoleMessageBox::~ConsoleMessageBox() {
  try {
    Settle(false);
  } catch (...) {
    // Nothing more can be said.
  }
}

void ConsoleMessageBox::Settle(bool succeeded) {
  for (const std::string& line : heldFailures_) {
    PrintError(succeeded ? Text(CatalogId::kWarning, RunLanguage(), {line}) : line);
  }
  heldFailures_.clear();
}

void ConsoleMessageBox::Show(const messages::Message& message) {
  const MessageKind kind = KindOf(message.id);
  if (kind == MessageKind::kFailure && manner_.destination != nullptr &&
      manner_.destination->CommitOutcome() == toolkit::DestinationCheck::Outcome::kPlacedNotSynced) {
    return;
  }
  Settle(kind == MessageKind::kCompletion);
  if (kind == MessageKind::kFailure) {
    heldFailures_.push_back(ProcedureLine(message, RunLanguage(), roles_));
    return;
  }
  // Keys made are always said, -q or not: the user must know to back them up.
  if (kind == MessageKind::kCompletion && manner_.quiet) return;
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

void PrintCurrentException(const MessageRoles* roles) noexcept {
  try {
    PrintRaisedError(toolkit::DescribeCurrentException(), roles);
  } catch (...) {
    // Making the line needed memory there was none of: the catalog's form
    // as it stands, written in three pieces.
    const std::string_view text = Format(CatalogId::kOutOfMemory, RunLanguage());
    EraseProgressLine();
    (void)!::write(STDERR_FILENO, kPrefix.data(), kPrefix.size());
    (void)!::write(STDERR_FILENO, text.data(), text.size());
    (void)!::write(STDERR_FILENO, "\n", 1);
  }
}

void PrintError(std::string_view utf8) {
  std::string line(kPrefix);
  // The catalog's own texts hold no control character: whatever is escaped
  // here came with a name or a fragment from outside.
  line += Escaped(utf8);
  line += '\n';
  WriteToStandardError(line);
}

void PrintMessage(CatalogId what, std::initializer_list<std::string_view> args) {
  PrintError(Text(what, RunLanguage(), args));
}

}  // namespace cipherdesk::cli
