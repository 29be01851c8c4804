/*
 * Draws and removes a single progress line from the events of file reads. SourceOpened decides
 * whether the first source is large enough to watch, BytesRead limits the redraws, and Draw writes
 * what FormatProgress returns. The constructor registers the object in `activeLine`, through which
 * EraseProgressLine reaches it from elsewhere. Nothing here locks, so these calls must not run at
 * the same time on different threads.
 */
#include "cli/support/progress_line.h"

#include <cstdio>

#include "cli/support/catalog.h"
#include "platform/kernel/fd_io.h"

namespace cipherdesk::cli {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr double kMebibyte = 1024.0 * 1024.0;
// "\r" back to the line's start, ESC [K clears to its end.
constexpr std::string_view kEraseLine = "\r\x1b[K";

// A progress line is not worth failing a command for: what cannot be
// written is let go.
void WriteText(int fd, std::string_view text) { (void)kernel::WriteAll(fd, text.data(), text.size()); }

// Not owned: it points to the live ProgressLine, or is null when there is none. A second object
// would take the first one's place here.
ProgressLine* activeLine = nullptr;

}  // namespace

void EraseProgressLine() {
  if (activeLine != nullptr) activeLine->Erase();
}

std::string FormatProgress(std::int64_t position, std::int64_t size, double elapsedSeconds, Language language) {
  // An empty source counts as finished, which also avoids a division by zero. The division rounds
  // down, so 100 appears only once the position reaches the size.
  const int percent = size > 0 ? static_cast<int>(position * 100 / size) : 100;
  char percentText[8];
  char doneText[32];
  char sizeText[32];
  std::snprintf(percentText, sizeof percentText, "%4d", percent);
  std::snprintf(doneText, sizeof doneText, "%.1f", static_cast<double>(position) / kMebibyte);
  std::snprintf(sizeText, sizeof sizeText, "%.1f", static_cast<double>(size) / kMebibyte);
  std::string line = Text(CatalogId::kProgress, language, {percentText, doneText, sizeText});
  // A very short time gives a wild rate, and a position of 0 would give a rate of 0 to divide by
  // below.
  if (elapsedSeconds >= 0.2 && position > 0) {
    const double rate = static_cast<double>(position) / elapsedSeconds;
    // Adding 0.5 rounds to the nearest second. At 16 of 64 MiB after 2 seconds the rate is 8
    // MiB/s, and the remaining 48 MiB take 6 seconds, shown as 0:06.
    const auto left = static_cast<long long>(static_cast<double>(size - position) / rate + 0.5);
    char rateText[32];
    char leftText[32];
    std::snprintf(rateText, sizeof rateText, "%.1f", rate / kMebibyte);
    std::snprintf(leftText, sizeof leftText, "%lld:%02lld", left / 60, left % 60);
    line += Text(CatalogId::kProgressRate, language, {rateText, leftText});
  }
  return line;
}

ProgressLine::ProgressLine(int fd) : fd_(fd) { activeLine = this; }

ProgressLine::~ProgressLine() {
  Erase();
  activeLine = nullptr;
}

void ProgressLine::Erase() {
  // The escape sequence goes out only when a line is on screen, so repeated calls write nothing
  // more.
  if (drawn_) WriteText(fd_, kEraseLine);
  drawn_ = false;
}

void ProgressLine::SourceOpened(const ByteString& /*path*/, std::int64_t size) {
  if (sawSource_) return;
  // Set before the size is judged, so a small first source also keeps later ones from being
  // watched.
  sawSource_ = true;
  size_ = size;
  watching_ = size >= toolkit::kLongTransferBytes;
  if (!watching_) return;
  start_ = Clock::now();
  Draw(0, start_);
}

void ProgressLine::BytesRead(std::int64_t position) {
  if (!watching_) return;
  if (position >= size_) {
    // All read: what follows is the procedure's last word, not more progress.
    watching_ = false;
    Erase();
    return;
  }
  const Clock::time_point now = Clock::now();
  if (now - lastDraw_ >= kRedrawInterval) Draw(position, now);
}

void ProgressLine::Draw(std::int64_t position, Clock::time_point now) {
  lastDraw_ = now;
  drawn_ = true;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // Erasing and drawing go out as one text, so a shorter line leaves no remains of a longer one.
  std::string text(kEraseLine);
  text += FormatProgress(position, size_, elapsed, RunLanguage());
  WriteText(fd_, text);
}

}  // namespace cipherdesk::cli
